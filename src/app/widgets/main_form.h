#pragma once
// TMainForm: the multiple-document main window. It owns the serial-link
// component, the database connection, the recorder, the acquisition session,
// the one-second timer, the status bar and the instrument model.
//
// Handlers are grouped by area in separate files:
//   main_form.cpp              creation, menus, toolbar, status bar, clock, exit
//   main_form_acquisition.cpp  ComenzarExecute, TerminarExecute, the session's signals
//   main_form_database.cpp     opening the database, CargarBaseExecute
//   main_form_instruments.cpp  ToolButton6Click, ToolButton7Click
//   main_form_access.cpp       access levels: Nivel1Execute, OpcionesExecute, NivelNuevo
//   main_form_tables.cpp       the data windows: instrument tables, EventosExecute, TablaMultipleExecute,
//                              the windows the command line opens
//   main_form_layout.cpp       the window's geometry rules (main_form_layout.h): status
//                              panel widths, tiling, the clock text, ToolButton8's width

#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"
#include "storage/journal_event.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QTimer;
class QToolBar;
class QToolButton;
class QLocalServer;
class QMenu;
class TMoviraCommLamps;
class TFormaEleccInst;
class TFormaCom;
class TFormaInicio;
class TInstForm;
class TNiveldeacceso1;
class TConf_Opciones;
class AcquisitionSession;
class EventJournal;
class RecordingWatcher;
class EventWatcher;
class MqttPublisher;
class TDatabase;
class TRecorder;

// What the command line asks of a start.
struct StartOptions {
    QString programDir;    // program folder (executable's folder or --home)
    QString databasePath;  // --database: open this database without the chooser
    bool acquire = false;  // --acquire: start acquisition as soon as the program is up
    bool noSplash = false; // --no-splash: skip the three-second splash (tests, unattended PCs)
    QList<int> tables;     // --table N: open instrument N's table window once up
    QList<int> charts;     // --chart N: open instrument N's table and chart windows once up
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(const StartOptions& options, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Start-up steps that follow the creation of the window (splash, database,
    // long-lived windows, access level). Returns false when the program must end.
    bool StartUp();
    // The table and chart windows the command line asked for (a wall display
    // on a plant PC shows its line's chart from the boot on). An instrument
    // that does not exist is reported on standard error and skipped.
    void openStartWindows();
    // A panel's table button: instrument n's table window, titled after the panel.
    void openTableWindow(int n, const QString& title);

    InstrumentModel& model() { return m_model; }
    // What the windows this one opens may reach.
    const AppContext& context() const { return *m_context; }
    AcquisitionSession& session() { return *m_session; }
    WindowRegistry& windows() { return m_windows; }
    const StartOptions& options() const { return m_options; }
    QString programDir() const { return m_options.programDir; }

    // Closes the window at the system's request (SIGTERM, SIGHUP, SIGINT at a
    // shutdown): nobody is there to answer, so acquisition ends without the
    // exit question, and a configuration that cannot be saved does not keep
    // the window open. Returns why the save failed, empty when it was saved.
    QString closeAtSystemRequest();

    // Text of status panel 0, 1 or 2.
    void setStatusText(int panel, const QString& text);
    QString statusText(int panel) const;

    // ---- actions shared by menu items and toolbar buttons ----
    QAction* Comenzar = nullptr;
    QAction* Terminar = nullptr;
    QAction* Configurar = nullptr;
    QAction* Salir = nullptr;
    QAction* TablaMultiple = nullptr;
    QAction* Eventos = nullptr; // "Eventos": the journal's window
    QAction* CargarBase = nullptr;
    QAction* Opciones = nullptr;
    QAction* Nivel1 = nullptr;
    QAction* SaveSettings = nullptr;
    // ToolButton6 and ToolButton7 show these actions: enable or disable the
    // action, not the button (the button follows its action).
    QAction* NewInstrument = nullptr;    // ToolButton6
    QAction* RemoveInstrument = nullptr; // ToolButton7

    // ---- toolbar ----
    QToolBar* Herramientas = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton3 = nullptr;
    QToolButton* ToolButton5 = nullptr;
    QToolButton* ToolButton6 = nullptr;
    QToolButton* ToolButton7 = nullptr;
    QWidget* ToolButton4 = nullptr; // fixed 131-pixel separator
    QWidget* ToolButton8 = nullptr; // separator that fills the bar
    QLabel* Image1 = nullptr;
    TMoviraCommLamps* ModComm1Lamps = nullptr; // paints ModComm1's lamps

    // ---- owned parts ----
    TMoviraComm ModComm1;
    QMdiArea* mdiArea = nullptr;
    QTimer* Timer1 = nullptr;
    TInstForm* InstrumentsWindow = nullptr;
    TFormaInicio* SplashWindow = nullptr;      // splash, created by StartUp (or "Acerca de...")
    TFormaEleccInst* FormaEleccInst = nullptr; // chooser of the combined table, made at first use
    TFormaCom* FormaCom = nullptr; // communication parameters, made at first use and reused
    std::unique_ptr<TDatabase> ADOConnection1;
    std::unique_ptr<TRecorder> Datos;
    std::unique_ptr<EventJournal> m_journal; // the station's journal of events
    // Deletes the recorded rows of instrument N ("Delete * FROM INSTRUMENTO" + N); set by
    // the database code while a database is open, empty otherwise.
    std::function<void(int)> DeleteInstrumentValues;

    // ---- access levels (main_form_access.cpp) ----
    TNiveldeacceso1* Niveldeacceso1 = nullptr; // level dialog, made at start-up
    TConf_Opciones* Conf_Opciones = nullptr;   // options dialog, made at start-up
    // Shows, hides, enables and disables what the current level may reach.
    void NivelNuevo();
    // The level's part of the communication dialog ("Puerto PC"); also called
    // by that dialog's creation, since it may be made after the level is set.
    void applyLevelToComDialog();

public Q_SLOTS:
    // main_form.cpp
    void SaveSettingsExecute();
    void ConfigurarExecute();
    void OpcionesExecute();
    void Nivel1Execute();
    void TablaMultipleExecute();
    void EventosExecute();
    void AboutExecute();
    void HelpExecute();
    void Timer1Timer();
    // main_form_acquisition.cpp
    void ComenzarExecute();
    void TerminarExecute();
    // main_form_database.cpp
    void CargarBaseExecute();
    // main_form_instruments.cpp
    void ToolButton6Click();
    void ToolButton7Click();
    // (OpcionesExecute and Nivel1Execute are in main_form_access.cpp)

protected:
    void closeEvent(QCloseEvent* event) override; // FormCloseQuery + exit sequence
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildActions();
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void HerramientasResize();
    void startMessageServer();
    void message1400(); // restores a minimised window, else brings it to the front
    void updateWindowList();
    // main_form_database.cpp: choosing and opening the database at start-up; false when
    // the program must end.
    bool openDatabaseAtStartUp();
    // main_form_acquisition.cpp: the window's part of the session's signals.
    void connectSession();
    // main_form_instruments.cpp: creates the instruments window and its panels.
    void createInstrumentsWindow();
    // main_form.cpp: the exit sequence's end of acquisition, without asking.
    void stopAcquisitionForExit();
    // main_form_access.cpp: the level and options dialogs, once.
    void createAccessDialogs();
    // main_form_database.cpp: a database made from the template and opened, journaled.
    void journalOpened(bool created);
    void showDatabaseAccess();
    // The window's caption; a database that can only be looked at adds a mark.
    static inline const QString MainTitle =
        QStringLiteral("Sistema de adquisición de datos para instrumentos MOVIRA");
    // main_form_access.cpp: an event of the station for the journal, at the level in force.
    void journal(EventKind kind, const QString& text, const QString& before = {},
                 const QString& after = {});

    StartOptions m_options;
    InstrumentModel m_model;
    std::unique_ptr<AcquisitionSession> m_session;
    std::unique_ptr<EventWatcher> m_watcher; // the session's events into m_journal
    // Another program's recording, followed while the database is watched:
    // its rows and events reach the windows through the session's and the
    // journal's signals.
    std::unique_ptr<RecordingWatcher> m_recordingWatcher;
    void followRecording();
    // Readings, rows and events on the plant's MQTT broker ([MQTT] Habilitado=1).
    std::unique_ptr<MqttPublisher> m_mqtt;
    QLabel* m_mqttStatus = nullptr; // the publisher's problem, in the status bar
    void startMqtt();
    QPointer<QWidget> m_eventsWindow;
    // Recording after a fault: a poll failed since the last row stored, and
    // when rows were stored again (said on the status line for a minute).
    static constexpr qint64 ResumedNoticeMs = 60000;
    bool m_pollFailed = false;
    QElapsedTimer m_recordingResumed;
    QString m_recordingResumedAt;
    WindowRegistry m_windows; // the open data windows
    std::unique_ptr<AppContext> m_context;
    QLabel* m_statusPanels[3] = {nullptr, nullptr, nullptr};
    QLocalServer* m_messageServer = nullptr;
    QMenu* m_windowsMenu = nullptr;
    QList<QAction*> m_windowActions;       // the open-window entries at the end of "Ventanas"
    QWidget* m_lamps = nullptr;            // ModComm1Lamps as placed in the bar
    bool m_closingAtSystemRequest = false; // the exit sequence has run; closeEvent accepts

public:
    // The MQTT publisher; null when publishing is off.
    const MqttPublisher* mqtt() const { return m_mqtt.get(); }
    // Name of the local channel that carries message 1400: "movira-" + user name.
    static QString messageServerName();
};
