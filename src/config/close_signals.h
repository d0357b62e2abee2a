#pragma once
// Turns the system's polite requests to end the program (SIGTERM, SIGHUP,
// SIGINT on Unix) into a Qt signal on the GUI thread, where the program can
// save its configuration before it ends. Such a request must end the program:
// at a shutdown nobody answers a question and a refusal only earns a SIGKILL.

#include <QObject>

class QSocketNotifier;

class CloseSignals : public QObject {
    Q_OBJECT
public:
    // One instance per program; installs the handlers. Elsewhere than Unix it
    // does nothing.
    explicit CloseSignals(QObject* parent = nullptr);
    ~CloseSignals() override;

Q_SIGNALS:
    void closeRequested();

private:
    void readSignal();
    QSocketNotifier* m_notifier = nullptr;
};
