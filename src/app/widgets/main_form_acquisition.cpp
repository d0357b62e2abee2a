// Acquisition commands of the main window: its buttons, lamps and messages
// around the acquisition session, which runs the port, the worker and the polls.
#include "app/widgets/main_form.h"

#include "acquisition/acquisition_session.h"
#include "app/widgets/movira_application.h"
#include "gui/message_box.h"
#include "gui/repeated_error_box.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/inst_form.h"

#include <QAction>
#include <QMetaObject>

void TMainForm::connectSession() {
    AcquisitionSession& s = *m_session;
    // A fault that recurs on every poll shows one box; the status line counts.
    auto* errors =
        new RepeatedErrorBox([](const QString& text) { MoviraApplication::showError(text); }, this);
    connect(&s, &AcquisitionSession::statusText, this, [this, errors](const QString& text) {
        if (errors->recurring())
            setStatusText(
                0,
                text + QStringLiteral("  (el error se repitió %1 veces)").arg(errors->repeats()));
        else
            setStatusText(0, text);
    });
    connect(errors, &RepeatedErrorBox::repeated, this, [this](const QString&, int count) {
        setStatusText(0, QStringLiteral("El error se repitió %1 veces").arg(count));
    });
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
    connect(&s, &AcquisitionSession::pollFailed, errors, &RepeatedErrorBox::report);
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
