// Event handlers of the instrument panel: the one-line edit box and what it
// writes, the program box, enabling, recording and the fault reset.
#include "instruments/widgets/forma_inst_p.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/instrument_commands.h"
#include "gui/message_box.h"
#include "instruments/setpoint_value.h"
#include "instruments/widgets/alarma.h"
#include "instruments/widgets/form_prop_inst.h"
#include "instruments/widgets/input_box.h"
#include "instruments/widgets/panel_parts.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>

#include <array>
#include <memory>

// The threshold is QtWarningMsg, so the qCDebug line of this category prints nothing until logging
// rules switch it on.
Q_LOGGING_CATEGORY(lcPanel, "movira.instruments.panel", QtWarningMsg)

namespace {

const QString SetPointBox = QStringLiteral(" Cambiar Set Point");
const QString UnitBox = QStringLiteral(" Cambiar Unidad");
const QString TitleBox = QStringLiteral(" Cambiar Titulo");
const QString PowerBox = QStringLiteral(" Ingrese Potencia %");

// Highest program number the program box accepts: 50 passes, 51 is refused.
constexpr int MaxProgram = 50;
// Segment and segment time go to the instrument as one 16-bit word each.
constexpr int MaxWord = 65535;

// Only Yes counts as consent; whatever else the box returns leaves things as they are.
bool ask(QWidget* parent, const QString& text) {
    return showMessage(parent, QMessageBox::Question, QuestionTitle, text,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// What the panel refuses or could not do: the program's usual error box.
void tellError(QWidget* parent, const QString& text) {
    showMessage(parent, QMessageBox::Critical, ErrorTitle, text);
}

// With the whole text selected, the next key the operator types replaces the refused or initial
// value.
void selectText(QLineEdit* edit) {
    edit->selectAll();
    edit->setFocus();
}

// Program and segment captions carry a leading "0" when they have one character.
QString firstTwoCharacters(const QString& text) {
    // "7" becomes "07", while "12" and an empty text stay as they are. SetPointDblClick compares
    // the program display with "00", so program 0 must keep its two characters.
    return text.size() == 1 ? QLatin1Char('0') + text : text;
}

} // namespace

// ---- one-line edit box ----

void TFormaInstP::openEditBox(EditTarget target, const QString& initial) {
    // One box serves four purposes, and this field is all that tells BotonAceptarClick what the
    // text is for. Opening the box for something else replaces the target and the text of an edit
    // not yet accepted.
    m_editing = target;
    QString caption;
    switch (target) {
    case EditTarget::SetPoint: caption = SetPointBox; break;
    case EditTarget::Power: caption = PowerBox; break;
    case EditTarget::Unit: caption = UnitBox; break;
    case EditTarget::Title: caption = TitleBox; break;
    case EditTarget::None: break;
    }
    GroupBox1->setTitle(caption);
    Edit1->setText(initial);
    GroupBox1->show();
    GroupBox1->raise();
    selectText(Edit1);
}

void TFormaInstP::GroupBox4DblClick() {
    openEditBox(EditTarget::Title, GroupBox4->title());
}

void TFormaInstP::UnidadDblClick() {
    openEditBox(EditTarget::Unit, Unidad->text());
}

void TFormaInstP::SetPointDblClick() {
    // The set point opens for editing only while FueraRango2 is 0, the program display reads "00"
    // and the port is open. The test goes by the displayed text, so it depends on the
    // two-character form of NProg.
    if (advanced1().FueraRango2 != 0 || NProg->text() != QLatin1String("00") || !portOpen()) return;
    openEditBox(EditTarget::SetPoint, SetPoint->text());
}

void TFormaInstP::Button_manClick() {
    if (!portOpen()) return;
    openEditBox(EditTarget::Power, SetPoint->text());
}

void TFormaInstP::BotonCancelarClick() {
    closeEditBox();
}

void TFormaInstP::BotonAceptarClick() {
    switch (m_editing) {
    // The two values that go to the instrument return from here with the box still in their hands:
    // a refused value must leave it open for correction. The unit and the title cannot be refused
    // and fall through to closeEditBox.
    case EditTarget::SetPoint:
        writeSetPointValue();
        return;
    case EditTarget::Power:
        writePowerValue();
        return;
    case EditTarget::Unit:
        // Label and configuration change together, because TInstForm::FormCreate fills the unit
        // and the title from the configuration. Nothing is sent to the instrument, so no open port
        // is needed.
        Unidad->setText(Edit1->text());
        config().Unidad = Edit1->text();
        break;
    case EditTarget::Title:
        GroupBox4->setTitle(Edit1->text());
        config().Titulo = Edit1->text();
        break;
    case EditTarget::None:
        break;
    }
    closeEditBox();
}

void TFormaInstP::closeEditBox() {
    // Without a target, an Aceptar that still arrives changes nothing and only hides the box
    // again.
    m_editing = EditTarget::None;
    GroupBox1->hide();
}

// The typed value is scaled by the instrument's decimals, read just before,
// and written to the set-point register. The line may be busy with a poll:
// the write is queued and its outcome shown when it arrives. The display takes
// the typed value only once it went out: a refused value leaves the reading.
void TFormaInstP::writeSetPointValue() {
    // The text is kept as typed now, since Edit1 may hold something else by the time the outcome
    // arrives.
    const QString text = Edit1->text();
    const auto number = parseDecimalNumber(text);
    if (!number) {
        selectText(Edit1);
        return;
    }
    // Target and value are captured by copy, so the queued write needs neither the panel nor its
    // edit box.
    const InstrumentTarget target = instrumentTarget(m_model, m_n);
    const DecimalNumber value = *number;
    // The write stores its outcome here and the completion reads it, so both lambdas share
    // ownership. It starts as ReadFailed: an outcome that was never stored cannot pass for a
    // written value.
    auto result = std::make_shared<SetPointResult>(SetPointResult::ReadFailed);
    // RemoveLast may delete the panel while the write is still queued. The guarded pointer is then
    // null and the completion does nothing.
    const QPointer<TFormaInstP> self(this);
    m_session.submit(
        [target, value, result](TMoviraComm& link, TPortHandle h) {
            *result = writeSetPoint(link, h, target, value);
        },
        [self, result, text] {
            if (self) self->setPointOutcome(*result, text);
        });
}

void TFormaInstP::setPointOutcome(SetPointResult result, const QString& text) {
    switch (result) {
    case SetPointResult::ReadFailed:
        tellError(this, QStringLiteral("Error al leer"));
        closeEditBox();
        return;
    case SetPointResult::OutOfRange:
        // Refused rather than sent wrapped around; the operator corrects it.
        tellError(this,
                  QStringLiteral("El valor %1 está fuera del rango del instrumento.").arg(text));
        // The box stays open with its target unchanged, so pressing Aceptar again makes a new
        // attempt.
        selectText(Edit1);
        return;
    case SetPointResult::Written:
        qCDebug(lcPanel) << "set point" << m_n << text;
        // The note comes before the display changes, because SetPoint still shows the old value
        // that the journal needs as the "before" text.
        note(EventKind::SetPointWritten, QStringLiteral("Set point escrito"), SetPoint->text(),
             text);
        SetPoint->setText(text);
        closeEditBox();
        return;
    }
}

void TFormaInstP::writePowerValue() {
    // A whole percentage is required, and both ends count: 0 and 100 pass, while -1, 101 or a text
    // that is no integer keeps the box open with the text selected.
    const auto percentage = parseInt32(Edit1->text());
    if (!percentage || *percentage < 0 || *percentage > 100) {
        selectText(Edit1);
        return;
    }
    const InstrumentTarget target = instrumentTarget(m_model, m_n);
    const int percent = *percentage;
    // No completion is passed, unlike for the set point: the journal entry and the closing of the
    // box follow at once, while the write may still be waiting in the queue.
    m_session.submit([target, percent](TMoviraComm& link, TPortHandle h) {
        writeManualPower(link, h, target, percent);
    });
    note(EventKind::PowerWritten, QStringLiteral("Potencia manual"), {},
         QStringLiteral("%1 %").arg(percent));
    closeEditBox();
}

// No value has to be typed here, so the edit box is not involved and the write is queued directly.
void TFormaInstP::Button_autoClick() {
    const InstrumentTarget target = instrumentTarget(m_model, m_n);
    m_session.submit(
        [target](TMoviraComm& link, TPortHandle h) { writeAutomaticPower(link, h, target); });
    note(EventKind::PowerWritten, QStringLiteral("Potencia automática"), {},
         QStringLiteral("automática"));
}

// ---- program box ----

void TFormaInstP::Button1Click() {
    if (!portOpen()) return;
    // The fields start from the displayed values, so the operator can change one and leave the
    // others; BitBtn1Click sends all three together.
    Edit2->setText(NProg->text());
    Edit3->setText(NSeg->text());
    Edit4->setText(Temp->text());
    GroupBox2->show();
    GroupBox2->raise();
    selectText(Edit2);
}

void TFormaInstP::Edit2Change(QLineEdit* edit) {
    // Only the form of the number is checked while typing; the range waits for BitBtn1Click. A
    // program number of 70 passes here and is refused there.
    if (parseInt32(edit->text())) return;
    selectText(edit);
    QApplication::beep();
}

// All three values are checked before anything is written, so that a wrong
// segment or time never leaves a new program number alone on the instrument.
// Then the captions, and the three writes in order.
void TFormaInstP::BitBtn1Click() {
    struct Field {
        QLineEdit* edit;
        int maximum;
        QString missing; // the text is empty
        QString wrong;   // not an integer in 0..maximum
    };
    const Field fields[] = {
        {Edit2, MaxProgram, QStringLiteral("Ingrese el número de programa."),
         QStringLiteral("El número de programa debe ser un entero entre 0 y %1.").arg(MaxProgram)},
        {Edit3, MaxWord, QStringLiteral("Ingrese el número de segmento."),
         QStringLiteral("El segmento debe ser un número entero entre 0 y %1.").arg(MaxWord)},
        {Edit4, MaxWord, QStringLiteral("Ingrese el tiempo del segmento."),
         QStringLiteral("El tiempo del segmento debe ser un número entero entre 0 y %1.")
             .arg(MaxWord)},
    };
    std::array<quint16, 3> values{};
    // The order of fields is the order of values: program, segment, time. The first wrong field
    // ends the handler with its own message and the focus on it, before any display or the
    // instrument is touched.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Field& f = fields[i];
        const auto value = parseInt32(f.edit->text());
        if (!value || *value < 0 || *value > f.maximum) {
            QApplication::beep();
            // A text of blanks alone counts as missing, not as a wrong number.
            tellError(this, f.edit->text().trimmed().isEmpty() ? f.missing : f.wrong);
            selectText(f.edit);
            return;
        }
        // The range check above makes the cast lossless: no maximum exceeds 65535, the largest
        // quint16.
        values[i] = static_cast<quint16>(*value);
    }
    // The lambda reads the displays each time it is called, once before and once after they
    // change, which gives the journal both sides. Entering 7, 3 and 45 gives "programa 07,
    // segmento 03, tiempo 0045".
    const auto programText = [this] {
        return QStringLiteral("programa %1, segmento %2, tiempo %3")
            .arg(NProg->text(), NSeg->text(), Temp->text());
    };
    const QString before = programText();
    NProg->setText(firstTwoCharacters(QString::number(values[0])));
    NSeg->setText(firstTwoCharacters(QString::number(values[1])));
    // Padding only fills up to four digits: 45 becomes "0045", and a five-digit time such as 65535
    // stays whole.
    Temp->setText(QString::number(values[2]).rightJustified(4, QLatin1Char('0')));
    note(EventKind::ProgramWritten, QStringLiteral("Programa escrito"), before, programText());

    const InstrumentTarget target = instrumentTarget(m_model, m_n);
    const ProgramWords words{values[0], values[1], values[2]};
    // The box is hidden by the completion, which may run after the panel has been removed; the
    // guarded pointer covers that.
    const QPointer<TFormaInstP> self(this);
    m_session.submit(
        [target, words](TMoviraComm& link, TPortHandle h) { writeProgram(link, h, target, words); },
        [self] {
            if (self) self->GroupBox2->hide();
        });
}

void TFormaInstP::BitBtn2Click() {
    // The fields are separate from the displays, so cancelling needs nothing restored.
    GroupBox2->hide();
}

// ---- enabling, recording, fault ----

void TFormaInstP::HabClick() {
    // Presses are ignored while the configuration loads; TInstForm::FormCreate clears the flag
    // after its last panel is built.
    if (m_model.CargandoConfig) return;
    PanelState& e = state();
    if (!e.Habilitado) {
        // The enabled mark exists twice, in the configuration and in the run-time state. Both must
        // change together with the controls, here and when disabling.
        HabilitarModulo(true);
        config().Habilitado = true;
        e.Habilitado = true;
        note(EventKind::InstrumentEnabled, QStringLiteral("Instrumento habilitado"));
        return;
    }
    // The question is asked only while Grabar is set; a No leaves the instrument enabled and
    // recording.
    if (e.Grabar &&
        !ask(this, QStringLiteral("¿Está seguro de DESHABILITAR y TERMINAR la adquisición "
                                  "del instrumento:") +
                       title() + QLatin1Char('?')))
        return;
    HabilitarModulo(false);
    config().Habilitado = false;
    // Disabling also ends the recording request, and the caption goes back with it, so that the
    // next press of Adquirir starts a recording.
    config().SalvarTabla = false;
    Adquirir->setText(QStringLiteral("Adquirir"));
    state().Habilitado = false;
    note(EventKind::InstrumentDisabled, QStringLiteral("Instrumento deshabilitado"));
}

void TFormaInstP::AdquirirClick() {
    // SalvarTabla decides which way the button works. Switching off needs a Yes, switching on may
    // need a batch name.
    if (config().SalvarTabla) {
        if (!ask(this,
                 QStringLiteral("¿Esta Ud. seguro que desea terminar la adquisición de datos?")))
            return;
        config().SalvarTabla = false;
        Adquirir->setText(QStringLiteral("Adquirir"));
        note(EventKind::RecordingOff, QStringLiteral("Grabación desactivada"));
        return;
    }
    if (m_model.Config.Pedir_Partida) {
        const QString batch =
            askText(this, QStringLiteral("Código de la partida"), QString(), QString())
                .value_or(QString());
        // A cancelled box and an empty answer are treated alike. The answer is stored before it is
        // checked, so a refused start also clears the previous batch name.
        state().NombrePartida = batch;
        if (batch.isEmpty()) {
            tellError(this, QStringLiteral("No ha ingresado nombre para la Partida. La adquisición "
                                           "no ha iniciado."));
            return;
        }
    }
    config().SalvarTabla = true;
    Adquirir->setText(QStringLiteral("No Adquirir"));
    // A name left over from an earlier recording is not entered again when batch names are no
    // longer asked for.
    if (!state().NombrePartida.isEmpty() && m_model.Config.Pedir_Partida)
        note(EventKind::BatchNamed, QStringLiteral("Partida"), {}, state().NombrePartida);
    note(EventKind::RecordingOn, QStringLiteral("Grabación activada"));
}

void TFormaInstP::BotonTablaClick() {
    // The panel opens no window itself; TInstForm passes the signal on.
    emit tableRequested(m_n, title());
}

// The dialog always closes as accepted; whatever it holds then is stored and
// shown on the panel. Only a modal loop ended from outside (the program
// ending) comes back otherwise, and then nothing is stored.
void TFormaInstP::BotonConfigClick() {
    if (!PropertiesDialog) PropertiesDialog = new TFormPropInst(m_model, m_session, this);
    const QPointer<TFormaInstP> self(this);
    TFormPropInst* dialog = PropertiesDialog;
    // The dialog may be shared by several panels, so it must be set to this instrument before each
    // showing.
    dialog->prepare(m_n);
    const int result = dialog->exec();
    // The panel can be deleted while the modal loop runs. The guard is tested first because a
    // dialog made by the panel is its child and would be gone with it.
    if (!self || result != QDialog::Accepted) return;
    if (dialog->store()) ApplyProperties();
}

void TFormaInstP::BotonResetClick() {
    showLatchCleared();
    // EnFalla is the state behind the lamp; showLatchCleared changes only what the panel shows.
    state().EnFalla = false;
    config().SalvarTabla = true;
    note(EventKind::InstrumentReset, QStringLiteral("Falla de comunicación repuesta por el operador"));
}

void TFormaInstP::note(EventKind kind, const QString& text, const QString& before,
                       const QString& after) {
    // The entry is stamped when the note is made: for a set point that is after the write
    // succeeded, for power and program when the write is requested.
    m_session.noteEvent({QDateTime::currentDateTime(), kind, m_n, 0, text, before, after});
}
