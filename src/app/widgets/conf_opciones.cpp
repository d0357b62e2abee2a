/*
 * A modal-style options dialog over the configuration part of an InstrumentModel. Each showing
 * copies the settings from the model into the controls, and Aceptar copies them back, so cancelled
 * edits vanish at the next showing. Accepting also switches off recording for every instrument,
 * which is why a confirmation comes first if one is recording. Changes reach only the model in
 * memory; nothing here writes them to a file.
 */
#include "app/widgets/conf_opciones.h"

#include "gui/message_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The interval the box offers when the option is first turned on, and its range.
constexpr int DefaultReprobeSeconds = 30;
// The minimum must stay above 0, because a stored interval of 0 means that the option is off.
constexpr int MinReprobeSeconds = 1;
constexpr int MaxReprobeSeconds = 86400;
} // namespace

TConf_Opciones::TConf_Opciones(InstrumentModel& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    setObjectName(QStringLiteral("Conf_Opciones"));
    setWindowTitle(QStringLiteral("Opciones"));
    // A dialog border with a close box.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    CheckBox1 = new QCheckBox(QStringLiteral("Pedir nombre de partida"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setToolTip(
        QStringLiteral("Pedir código de partida al presionar el botón \"Adquirir\""));
    CheckBox2 = new QCheckBox(QStringLiteral("Mantener nivel de acceso"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setToolTip(QStringLiteral("Mantener el nivel de acceso al reiniciar el programa"));
    CheckBox3 = new QCheckBox(QStringLiteral("Reintentar instrumentos en falla cada"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox3->setToolTip(QStringLiteral("Consultar con una lectura, cada tantos segundos, los "
                                         "instrumentos en falla; el que responde vuelve a "
                                         "consultarse y a grabar"));
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(MinReprobeSeconds, MaxReprobeSeconds);
    SpinEdit1->setMinimumHeight(28);
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3})
        box->setMinimumHeight(28); // a finger's height on a touch screen
    connect(CheckBox3, &QCheckBox::toggled, SpinEdit1, &QWidget::setEnabled);

    BitBtn1 = new QPushButton(QStringLiteral("Aceptar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Push buttons in a dialog are auto-default: with the focus on it, this one would otherwise
    // take the Enter key over from BitBtn1.
    BitBtn2->setAutoDefault(false);
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setMinimumSize(100, 34);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckBox1);
    layout->addWidget(CheckBox2);
    auto* reprobe = new QHBoxLayout;
    reprobe->addWidget(CheckBox3);
    reprobe->addWidget(SpinEdit1);
    reprobe->addWidget(new QLabel(QStringLiteral("s"), this));
    reprobe->addStretch();
    layout->addLayout(reprobe);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(300);

    // Goes to BitBtn1Click() and not straight to accept(), since the user may still decline there
    // and stay in the dialog.
    connect(BitBtn1, &QPushButton::clicked, this, &TConf_Opciones::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TConf_Opciones::showEvent(QShowEvent* event) {
    CheckBox1->setChecked(m_model.Config.Pedir_Partida);
    CheckBox2->setChecked(m_model.Config.Mantener_Nivel);
    const qint32 reprobe = m_model.Config.Reintentar_Falla;
    CheckBox3->setChecked(reprobe > 0);
    // Set explicitly because toggled() fires only on a change: if the box already had this state,
    // the connection would not run.
    SpinEdit1->setEnabled(reprobe > 0);
    // A stored 0 shows 30 in the disabled field, ready for when the option is turned on. The spin
    // box limits a larger stored value to its range, so 100000 appears as 86400.
    SpinEdit1->setValue(reprobe > 0 ? reprobe : DefaultReprobeSeconds);
    QDialog::showEvent(event);
}

bool TConf_Opciones::anyRecording() const {
    // Instruments are numbered from 1 to count - 1, so a count of 4 checks 1, 2 and 3. The size
    // test covers an array shorter than the count.
    for (int n = 1; n < m_model.CantidadAparatos.load(); ++n)
        if (std::size_t(n) < m_model.ArrayConfig.size() &&
            m_model.ArrayConfig[static_cast<std::size_t>(n)].SalvarTabla)
            return true;
    return false;
}

void TConf_Opciones::BitBtn1Click() {
    // Ending the recordings is no side effect to find out later: ask first,
    // and a No leaves the dialog open with nothing changed.
    if (anyRecording() &&
        showMessage(this, QMessageBox::Question, QuestionTitle,
                    QStringLiteral("Se detendrá la grabación de todos los instrumentos. "
                                   "¿Continuar?"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    m_model.Config.Mantener_Nivel = CheckBox2->isChecked();
    m_model.Config.Pedir_Partida = CheckBox1->isChecked();
    // One number holds both the switch and the interval: 0 for off, otherwise 1 to 86400 seconds.
    // showEvent() decodes it the same way.
    m_model.Config.Reintentar_Falla = CheckBox3->isChecked() ? SpinEdit1->value() : 0;
    // A changed option applies from a fresh start of every recording, so a
    // batch already running never goes on under another rule.
    for (int n = 1; n < m_model.CantidadAparatos.load(); ++n)
        if (std::size_t(n) < m_model.ArrayConfig.size())
            m_model.ArrayConfig[static_cast<std::size_t>(n)].SalvarTabla = false;
    // Comes last, so that whoever opened the dialog finds the model already updated when it
    // closes.
    accept();
}
