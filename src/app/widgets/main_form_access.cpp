// Access levels in the main window: the level and options dialogs, and
// NivelNuevo, which shows, hides, enables and disables what each level may
// reach across the windows.
#include "app/widgets/main_form.h"

#include "acquisition/acquisition_session.h"

#include "app/widgets/conf_opciones.h"
#include "app/widgets/forma_com.h"
#include "app/widgets/niveldeacceso1.h"
#include "storage/event_journal.h"
#include "instruments/widgets/form_prop_inst.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/inst_form.h"

#include <QAction>
#include <QDateTime>
#include <QPushButton>
#include <QToolButton>

#include <vector>

namespace {

QString levelName(quint8 level) {
    switch (level) {
    case AdvancedLevel:
        return QStringLiteral("Avanzado");
    case EngineeringLevel:
        return QStringLiteral("Ingeniería");
    default:
        return QStringLiteral("Operador");
    }
}

} // namespace

void TMainForm::journal(EventKind kind, const QString& text, const QString& before,
                        const QString& after) {
    m_journal->append({QDateTime::currentDateTime(), kind, 0, int(m_model.Config.Nivel), text,
                       before, after});
}

void TMainForm::createAccessDialogs() {
    if (!Niveldeacceso1) {
        Niveldeacceso1 = new TNiveldeacceso1(m_model, this);
        connect(Niveldeacceso1, &TNiveldeacceso1::passwordRefused, this, [this](const QString& l) {
            journal(EventKind::WrongPassword, QStringLiteral("Contraseña incorrecta para %1").arg(l));
        });
        connect(Niveldeacceso1, &TNiveldeacceso1::passwordChanged, this, [this](const QString& l) {
            journal(EventKind::PasswordChanged, QStringLiteral("Contraseña de %1 cambiada").arg(l));
        });
    }
    if (!Conf_Opciones) Conf_Opciones = new TConf_Opciones(m_model, this);
}

void TMainForm::Nivel1Execute() {
    createAccessDialogs();
    const quint8 before = m_model.Config.Nivel;
    Niveldeacceso1->exec();
    if (m_model.Config.Nivel != before)
        journal(EventKind::AccessLevelChanged, QStringLiteral("Nivel de acceso cambiado"),
                levelName(before), levelName(m_model.Config.Nivel));
    NivelNuevo(); // whatever the dialog's result
}

void TMainForm::OpcionesExecute() {
    createAccessDialogs();
    std::vector<int> recording;
    for (int n = 1; n < m_model.CantidadAparatos.load(); ++n)
        if (m_model.ArrayConfig[std::size_t(n)].SalvarTabla) recording.push_back(n);
    if (Conf_Opciones->exec() != QDialog::Accepted) return;
    // A run going on tries its latched instruments from now on as the option says.
    m_session->setReprobeInterval(m_model.Config.Reintentar_Falla);
    journal(EventKind::ConfigurationSaved, QStringLiteral("Opciones aceptadas"));
    for (const int n : recording)
        m_journal->append({QDateTime::currentDateTime(), EventKind::RecordingOff, n,
                           int(m_model.Config.Nivel),
                           QStringLiteral("Grabación desactivada por Opciones"), {}, {}});
    // The dialog switched every instrument's recording off; the panels say so.
    if (!InstrumentsWindow) return;
    for (int n = 1; n < m_model.CantidadAparatos.load(); ++n)
        if (TFormaInstP* panel = InstrumentsWindow->panel(n))
            panel->Adquirir->setText(QStringLiteral("Adquirir"));
}

void TMainForm::applyLevelToComDialog() {
    const quint8 level = m_model.Config.Nivel;
    // Operador leaves the page as it was. The dialog is made at its first use
    // and then calls this itself.
    if (level == OperatorLevel || !FormaCom) return;
    FormaCom->TabSheet1->setEnabled(level == EngineeringLevel);
}

void TMainForm::NivelNuevo() {
    const quint8 level = m_model.Config.Nivel;
    const bool aboveOperator = level != OperatorLevel;
    const bool engineering = level == EngineeringLevel;

    // The menu items "Configurar adquisición" and "Opciones" are these actions.
    Configurar->setVisible(aboveOperator);
    Opciones->setVisible(aboveOperator);
    ToolButton2->setVisible(aboveOperator);
    // Adding and removing instruments is Ingenieria's alone.
    ToolButton6->setVisible(engineering);
    ToolButton7->setVisible(engineering);

    applyLevelToComDialog();
    // The properties dialog applies the level again each time a panel opens it.
    if (InstrumentsWindow)
        if (auto* properties = InstrumentsWindow->findChild<TFormPropInst*>())
            properties->applyAccessLevel(level);

    HerramientasResize();
}
