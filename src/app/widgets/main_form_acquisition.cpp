// Acquisition commands of the main window: its buttons, lamps and messages
// around the acquisition session, which runs the port, the worker and the polls.
#include "app/widgets/main_form.h"

#include "acquisition/acquisition_session.h"
#include "app/widgets/movira_application.h"
#include "gui/message_box.h"
#include "gui/repeated_error_box.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/inst_form.h"
#include "storage/database.h"

#include <QAction>
#include <QMetaObject>
#include <QTime>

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
        else if (m_recordingResumed.isValid() && m_recordingResumed.elapsed() < ResumedNoticeMs)
            setStatusText(0, text + QStringLiteral("  (grabación reanudada a las %1)")
                                        .arg(m_recordingResumedAt));
        else
            setStatusText(0, text);
    });
    // A row stored after a failed poll: the fault is over, and the status line says so
    // for a minute (the error's box may still be open).
    connect(&s, &AcquisitionSession::pollFailed, this, [this] { m_pollFailed = true; });
    connect(&s, &AcquisitionSession::recorded, this, [this, errors] {
        if (!m_pollFailed) return;
        m_pollFailed = false;
        errors->settle();
        m_recordingResumed.start();
        m_recordingResumedAt = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
        setStatusText(0, QStringLiteral("Grabación reanudada a las %1: las lecturas se guardan "
                                        "de nuevo")
                             .arg(m_recordingResumedAt));
    });
    connect(errors, &RepeatedErrorBox::repeated, this, [this](const QString&, int count) {
        setStatusText(0, QStringLiteral("El error se repitió %1 veces").arg(count));
    });
    connect(&s, &AcquisitionSession::reading, this, [this](const PanelReading& reading) {
        if (InstrumentsWindow)
            if (TFormaInstP* panel = InstrumentsWindow->panel(reading.Instrument))
                panel->showReading(reading);
    });
    // An instrument that answered its try: its panel back to normal.
    connect(&s, &AcquisitionSession::latchCleared, this, [this](int n) {
        if (InstrumentsWindow)
            if (TFormaInstP* panel = InstrumentsWindow->panel(n)) panel->showLatchCleared();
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
    if (ADOConnection1->isWatching()) {
        // Another program records into it: a second writer would fight it.
        const QString holder = ADOConnection1->writerHolder();
        showMessage(this, QMessageBox::Warning, QuestionTitle,
                    QStringLiteral("La base de datos %1 la está grabando otro programa%2: se abrió "
                                   "solo para consultarla y no se pueden grabar lecturas en ella. "
                                   "Detenga ese programa o elija otra base con \"Cargar base\".")
                        .arg(ADOConnection1->path(),
                             holder.isEmpty() ? QString()
                                              : QStringLiteral(" (") + holder + QLatin1Char(')')));
        return;
    }
    if (ADOConnection1->isReadOnly()) {
        // Nothing read could be kept: say so instead of polling to no end.
        showMessage(this, QMessageBox::Warning, QuestionTitle,
                    QStringLiteral("La base de datos %1 es de solo lectura: se abrió solo para "
                                   "consultarla y no se pueden grabar lecturas. Elija otra con "
                                   "\"Cargar base\".")
                        .arg(ADOConnection1->path()));
        return;
    }
    Comenzar->setEnabled(false);
    Terminar->setEnabled(true);
    QString failure;
    const auto connection = connect(m_session.get(), &AcquisitionSession::portOpenFailed, this,
                                    [&failure](const QString& text) { failure = text; });
    m_session->setReprobeInterval(m_model.Config.Reintentar_Falla);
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
