/*
 * Runs the dialog that selects an access level and changes a level's password, leaving the
 * decisions to m_gate, which works on m_model.Config. The combo box index ties the parts together:
 * it is cast to LevelChoice, handed to the gate and decides whether the password widgets show.
 * Both button handlers pass the index and the typed text to the gate and report a denial through
 * refuse(). The signals carry the level's displayed name to the owner, which journals them.
 */
#include "app/widgets/niveldeacceso1.h"

#include "app/widgets/input_box_form.h"
#include "gui/message_box.h"
#include "instruments/widgets/input_box.h"
#include "touch/widgets/edit_kbr.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString WrongPasswordText = QStringLiteral("Contraseña incorrecta");
const QString CurrentPasswordFirstText =
    QStringLiteral("Debe ingresar la contraseña actual en el cuadro para poder luego cambiarla");

void tell(QWidget* parent, const QString& text) {
    showMessage(parent, QMessageBox::NoIcon, QStringLiteral("Nivel de Acceso"), text);
}

} // namespace

TNiveldeacceso1::TNiveldeacceso1(InstrumentModel& model, QWidget* parent, AccessGate::Clock clock)
    : QDialog(parent), m_model(model), m_gate(std::move(clock)) {
    setObjectName(QStringLiteral("Niveldeacceso1"));
    setWindowTitle(QStringLiteral("Nivel de Acceso"));
    // A dialog border: no resizing, no help or minimise box.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    Label1 = new QLabel(QStringLiteral("Nivel:"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The order of the entries must match the numeric values of LevelChoice, because the index is
    // cast to it and passed to the gate.
    ComboBox1->addItems(
        {QStringLiteral("Operador"), QStringLiteral("Avanzado"), QStringLiteral("Ingenieria")});
    ComboBox1->setMinimumHeight(30); // a finger's height on a touch screen
    Label1->setBuddy(ComboBox1);

    Label2 = new QLabel(QStringLiteral("Contraseña:"), this);
    // The program's edit box, its keyboard off: the on-screen keyboard would
    // show the typed text. The box never shows what is typed.
    Edit1 = new TEditKbr(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setShowKbr(false);
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setMinimumHeight(30);
    Label2->setBuddy(Edit1);

    Button1 = new QPushButton(QStringLiteral("Cambiar contraseña"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Without this, the button would become the default while it has the focus, and Enter would
    // start a password change instead of pressing Aceptar.
    Button1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("Aceptar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    for (QPushButton* b : {Button1, BitBtn2, BitBtn1})
        b->setMinimumSize(100, 34);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(ComboBox1, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(Edit1, 1, 1);
    fields->addWidget(Button1, 2, 1, Qt::AlignLeft);
    fields->setColumnMinimumWidth(1, 200);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The dialog follows its layout's size, so it shrinks and grows as the password row is hidden
    // and shown; resizeEvent then centres it again.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TNiveldeacceso1::ComboBox1Change);
    connect(Button1, &QPushButton::clicked, this, &TNiveldeacceso1::Button1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TNiveldeacceso1::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    ComboBox1->setCurrentIndex(static_cast<int>(LevelChoice::Operador));
    // Called directly because setCurrentIndex emits nothing when the index is already current, as
    // the first entry is once addItems has run; the password widgets would otherwise start out
    // visible.
    ComboBox1Change();
}

// Text typed for one level is dropped when another is chosen. Operador takes no password, so its
// choice hides the label, the box and the change button.
void TNiveldeacceso1::ComboBox1Change() {
    Edit1->clear();
    const bool withPassword = ComboBox1->currentIndex() != static_cast<int>(LevelChoice::Operador);
    Label2->setVisible(withPassword);
    Edit1->setVisible(withPassword);
    Button1->setVisible(withPassword);
}

// A lockout takes precedence over the caller's text and tells the seconds left as the gate counts
// them at that moment; other outcomes show wrongText.
void TNiveldeacceso1::refuse(AccessGate::Outcome outcome, const QString& wrongText) {
    Edit1->clear();
    tell(this, outcome == AccessGate::Outcome::LockedOut ? lockoutMessage(m_gate.secondsLocked())
                                                         : wrongText);
}

void TNiveldeacceso1::BitBtn2Click() {
    const AccessGate::Outcome outcome =
        m_gate.selectLevel(m_model.Config, ComboBox1->currentIndex(), Edit1->text());
    if (outcome != AccessGate::Outcome::Granted) {
        Q_EMIT passwordRefused(ComboBox1->currentText());
        refuse(outcome, WrongPasswordText);
    }
    accept();
}

// Returns nullopt when the question is cancelled, which the caller must keep apart from an
// accepted but empty text.
std::optional<QString> TNiveldeacceso1::askNewPassword(const QString& title) {
    // With an input box hook in place the question goes through askText, and TInputBoxForm is not
    // created.
    if (inputBoxHooked()) return askText(this, title, QString(), QString());
    TInputBoxForm box(title, QStringLiteral("Nueva contraseña:"), this);
    box.Edit1->setEchoMode(QLineEdit::Password);
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    const QString typed = box.Edit1->text();
    // The returned string is its own copy, so emptying the box does not affect it.
    box.Edit1->clear();
    return typed;
}

// The current password is checked before the new one is asked for. An index that is neither
// Avanzado nor Ingenieria is turned away without consulting the gate; Wrong is passed only to make
// refuse() show the given text.
void TNiveldeacceso1::Button1Click() {
    const int choice = ComboBox1->currentIndex();
    const auto level = static_cast<LevelChoice>(choice);
    if (level != LevelChoice::Avanzado && level != LevelChoice::Ingenieria) {
        refuse(AccessGate::Outcome::Wrong, CurrentPasswordFirstText);
        return;
    }
    const AccessGate::Outcome outcome = m_gate.check(m_model.Config, choice, Edit1->text());
    // Emptied whatever the outcome, so the current password is not left in the box while the new
    // one is being typed.
    Edit1->clear();
    if (outcome != AccessGate::Outcome::Granted) {
        // Emitted ahead of refuse(), so the journal entry is made before the message is shown.
        Q_EMIT passwordRefused(ComboBox1->currentText());
        refuse(outcome, CurrentPasswordFirstText);
        return;
    }
    const QString title = level == LevelChoice::Avanzado
                              ? QStringLiteral("Ingrese nueva contraseña para Avanzado")
                              : QStringLiteral("Ingrese nueva contraseña para Ingenieria");
    // Cancelling leaves the stored password alone and emits nothing.
    if (const std::optional<QString> typed = askNewPassword(title)) {
        m_gate.setPassword(m_model.Config, choice, *typed);
        Q_EMIT passwordChanged(ComboBox1->currentText());
    }
}

// Accepting, cancelling and closing the window all end here, so one clear covers them. It matters
// because the main window keeps this dialog and runs it again: text left in the box would still be
// there next time.
void TNiveldeacceso1::done(int result) {
    Edit1->clear();
    QDialog::done(result);
}

void TNiveldeacceso1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centre();
}

// Handles size changes while the dialog is on screen, such as the password row appearing; before
// that, showEvent does the centring.
void TNiveldeacceso1::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Once the window system has taken the new size.
    if (isVisible()) QMetaObject::invokeMethod(this, &TNiveldeacceso1::centre, Qt::QueuedConnection);
}

// Centres on the owner's window when that is visible, otherwise on the free area of the screen;
// with neither, the dialog stays where it is.
void TNiveldeacceso1::centre() {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = owner && owner->isVisible() ? owner->frameGeometry()
                       : screen()                  ? screen()->availableGeometry()
                                                   : QRect();
    if (area.isEmpty()) return;
    // The frame is used, not the client area, because pos() and move() also refer to the frame's
    // corner. A 400 by 300 frame in a 1000 by 800 area at 0,0 goes to 300,250.
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    if (frame.topLeft() != pos()) move(frame.topLeft());
}
