#pragma once
// AcquisitionSession: one run of acquisition, from opening the port to closing
// it, for whoever drives it (the main window, the command-line tool, a
// recorder without windows). It owns the worker HiloAdquisicion and runs the
// one-second recording schedule; the caller keeps only its own buttons, lamps
// and messages, and hears what happens through the signals below.
//
// Everything here runs on the thread that created the session (the GUI thread
// in the program); the worker hands each poll back to it. Signals are emitted
// synchronously from inside a poll or a command, so a direct connection sees
// the state exactly as it is at that moment.

#include "acquisition/poll.h"
#include "instruments/instrument_model.h"

#include <QObject>
#include <QString>

#include <memory>

class QTimer;
class TAdquirirThread;
class TMoviraComm;
class TRecorder;

class AcquisitionSession : public QObject {
    Q_OBJECT
public:
    AcquisitionSession(InstrumentModel& model, TMoviraComm& link, QObject* parent = nullptr);
    // Ends a running worker and closes a port left open.
    ~AcquisitionSession() override;

    // Where due records go. Without a recorder nothing is stored and the
    // schedule does not run.
    void setRecorder(TRecorder* recorder) { m_recorder = recorder; }
    TRecorder* recorder() const { return m_recorder; }

    // Starts a run: one attempt per exchange, the configured speed, the port
    // opened, the modem lines set, the run state reset, the worker started.
    // Does nothing and returns false while a run is on or ending. When the
    // port does not open, emits portOpenFailed and returns false with the run
    // still marked as on (Adquiriendo): the caller ends it with stop(), which
    // puts everything back as after any run.
    bool start();
    // Ends the run: no further poll starts, a 500 ms wait in which timers,
    // painting and queued polls go on but user input is held back, the worker
    // joined, the port closed. Does nothing when no run is on or one is ending.
    void stop();
    bool running() const;
    // stop() is under way (its wait runs an event loop, so code may call in).
    bool stopping() const { return m_stopping; }

    // ---- the steps of a run, also for tools and tests ----
    // Opens the line as a run opens it; port overrides the configured one.
    // The result is also the model's EstadoPuerto.
    bool openLine(const QString& port = QString());
    void closeLine();
    // The run state a start resets: the synchronised counter, one more scan
    // for every instrument's interval, a new first step.
    void prepareRun();
    // One poll of instrument N on the open line, as the worker has it run.
    PanelReading poll(int n);
    // The record step of a poll of instrument N (the readings already set).
    void recordIfDue(int n);
    // The recording schedule: run once a second, by the owner's clock or by
    // startClock().
    void tick();
    // A clock of the session's own that runs tick() every second, for
    // drivers without one (tools, a recorder without windows).
    void startClock();
    void stopClock();

Q_SIGNALS:
    // Text for the status line ("Sistema en linea", "Consultando en linea: N" ...).
    void statusText(const QString& text);
    // What a poll read, for the instrument's panel; before its record.
    void reading(const PanelReading& reading);
    // start() opened the port; the run is on.
    void started();
    // stop() has joined the worker and is about to close the port.
    void stopped();
    // The port did not open; text is the message for the user.
    void portOpenFailed(const QString& text);
    // A poll ended with an error (a database error while recording); the run goes on.
    void pollFailed(const QString& text);

private:
    PollHooks hooks();
    void refreshTableWindow(int n);

    InstrumentModel& m_model;
    TMoviraComm& m_link;
    TRecorder* m_recorder = nullptr;
    std::unique_ptr<TAdquirirThread> HiloAdquisicion;
    QTimer* m_clock = nullptr;
    bool m_stopping = false;
};
