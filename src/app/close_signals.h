#pragma once
// Turns the system's polite requests to end the program (SIGTERM, SIGHUP,
// SIGINT on Unix) into a Qt signal on the GUI thread, so that the main window
// closes through its normal exit sequence and the configuration is saved.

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
