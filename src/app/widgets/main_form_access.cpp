// Access levels in the main window: the level and options dialogs, and
// NivelNuevo, which shows, hides, enables and disables what each level may
// reach across the windows.
#include "app/widgets/main_form.h"

#include "app/widgets/conf_opciones.h"
#include "app/widgets/forma_com.h"
#include "app/widgets/niveldeacceso1.h"
#include "instruments/widgets/form_prop_inst.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/inst_form.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>

void TMainForm::createAccessDialogs() {
    if (!Niveldeacceso1) Niveldeacceso1 = new TNiveldeacceso1(m_model, this);
    if (!Conf_Opciones) Conf_Opciones = new TConf_Opciones(m_model, this);
}

void TMainForm::Nivel1Execute() {
    createAccessDialogs();
    Niveldeacceso1->exec();
    NivelNuevo(); // whatever the dialog's result
}

void TMainForm::OpcionesExecute() {
    createAccessDialogs();
    if (Conf_Opciones->exec() != QDialog::Accepted) return;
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
