// Acquisition commands of the main window: its buttons, lamps and messages
// around the acquisition session, which runs the port, the worker and the polls.
#include "app/widgets/main_form.h"

#include "acquisition/acquisition_session.h"
#include "app/widgets/movira_application.h"
#include "gui/message_box.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/inst_form.h"

#include <QAction>
#include <QMetaObject>

void TMainForm::connectSession() {
    AcquisitionSession& s = *m_session;
    connect(&s, &AcquisitionSession::statusText, this,
            [this](const QString& text) { setStatusText(0, text); });
    connect(&s, &AcquisitionSession::reading, this, [this](const PanelReading& reading) {
        if (InstrumentsWindow)
            if (TFormaInstP* panel = InstrumentsWindow->panel(reading.Instrument))
                panel->showReading(reading);
    });
    connect(&s, &AcquisitionSession::started, this, [this] {
        HerramientasResize();
        Salir->setEnabled(false);
    });
    connect(&s, &AcquisitionSession::stopped, this, [this] {
        Salir->setEnabled(true);
        HerramientasResize();
    });
    // Shown by the general error handler once the hand-over has returned, so
    // that the worker does not wait for the message box.
    connect(&s, &AcquisitionSession::pollFailed, this, [](const QString& text) {
        QMetaObject::invokeMethod(
            qApp, [text] { MoviraApplication::showError(text); }, Qt::QueuedConnection);
    });
}

void TMainForm::ComenzarExecute() {
    if (m_session->running() || m_session->stopping()) return;
    Comenzar->setEnabled(false);
    Terminar->setEnabled(true);
    QString failure;
    const auto connection = connect(m_session.get(), &AcquisitionSession::portOpenFailed, this,
                                    [&failure](const QString& text) { failure = text; });
    const bool online = m_session->start();
    disconnect(connection);
    if (!online) {
        // OpenPort's own warning ("Atención") is shown by ModComm1Lamps first.
        showMessage(this, QMessageBox::Critical, QuestionTitle, failure);
        TerminarExecute();
    }
}

void TMainForm::TerminarExecute() {
    if (!m_session->running() || m_session->stopping()) return;
    Comenzar->setEnabled(true);
    Terminar->setEnabled(false);
    m_session->stop();
}
