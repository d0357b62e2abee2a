// Event handlers of the instrument panel: the one-line edit box and what it
// writes, the program box, enabling, recording and the fault reset.
#include "instruments/widgets/forma_inst_p.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/instrument_commands.h"
#include "gui/message_box.h"
#include "instruments/setpoint_value.h"
#include "instruments/widgets/alarma.h"
#include "instruments/widgets/input_box.h"
#include "instruments/widgets/panel_parts.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>

#include <memory>

Q_LOGGING_CATEGORY(lcPanel, "movira.instruments.panel", QtWarningMsg)

namespace {

const QString SetPointBox = QStringLiteral(" Cambiar Set Point");
const QString UnitBox = QStringLiteral(" Cambiar Unidad");
const QString TitleBox = QStringLiteral(" Cambiar Titulo");
const QString PowerBox = QStringLiteral(" Ingrese Potencia %");

constexpr int MaxProgram = 50;

bool ask(QWidget* parent, const QString& text) {
    return showMessage(parent, QMessageBox::Question, QuestionTitle, text,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// A plain box with an OK button, as the platform's simple message shows.
void tell(QWidget* parent, const QString& text) {
    showMessage(parent, QMessageBox::NoIcon, QApplication::applicationDisplayName(), text);
}

void selectText(QLineEdit* edit) {
    edit->selectAll();
    edit->setFocus();
}

// Program and segment captions carry a leading "0" when they have one character.
QString firstTwoCharacters(const QString& text) {
    return text.size() == 1 ? QLatin1Char('0') + text : text;
}

} // namespace

// ---- one-line edit box ----

void TFormaInstP::openEditBox(const QString& caption, const QString& initial) {
    GroupBox1->setTitle(caption);
    Edit1->setText(initial);
    GroupBox1->show();
    GroupBox1->raise();
    selectText(Edit1);
}

void TFormaInstP::GroupBox4DblClick() {
    openEditBox(TitleBox, GroupBox4->title());
}

void TFormaInstP::UnidadDblClick() {
    openEditBox(UnitBox, Unidad->text());
}

void TFormaInstP::SetPointDblClick() {
    if (advanced1().FueraRango2 != 0 || NProg->text() != QLatin1String("00") || !portOpen()) return;
    openEditBox(SetPointBox, SetPoint->text());
}

void TFormaInstP::Button_manClick() {
    if (!portOpen()) return;
    openEditBox(PowerBox, SetPoint->text());
}

void TFormaInstP::BotonCancelarClick() {
    GroupBox1->hide();
}

void TFormaInstP::BotonAceptarClick() {
    const QString caption = GroupBox1->title();
    if (caption == SetPointBox) {
        writeSetPointValue();
    } else if (caption == PowerBox) {
        writePowerValue();
    } else if (caption == UnitBox) {
        Unidad->setText(Edit1->text());
        config().Unidad = Edit1->text();
        GroupBox1->hide();
    } else if (caption == TitleBox) {
        GroupBox4->setTitle(Edit1->text());
        config().Titulo = Edit1->text();
        GroupBox1->hide();
    } else {
        GroupBox1->hide();
    }
}

// The typed value is scaled by the instrument's decimals, read just before,
// and written to the set-point register. The line may be busy with a poll:
// the write is queued and its outcome shown when it arrives.
void TFormaInstP::writeSetPointValue() {
    const QString text = Edit1->text();
    const auto number = parseDecimalNumber(text);
    if (!number) {
        selectText(Edit1);
        return;
    }
    SetPoint->setText(text);
    const InstrumentTarget target = instrumentTarget(m_model, m_n);
    const DecimalNumber value = *number;
    auto result = std::make_shared<SetPointResult>(SetPointResult::ReadFailed);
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
        tell(this, QStringLiteral("Error al leer"));
        GroupBox1->hide();
        return;
    case SetPointResult::OutOfRange:
        // Refused rather than sent wrapped around; the operator corrects it.
        tell(this, QStringLiteral("El valor %1 está fuera del rango del instrumento.").arg(text));
        selectText(Edit1);
        return;
    case SetPointResult::Written:
        qCDebug(lcPanel) << "set point" << m_n << text;
        GroupBox1->hide();
        return;
    }
}

void TFormaInstP::writePowerValue() {
    const auto percentage = parseInt32(Edit1->text());
    if (!percentage || *percentage < 0 || *percentage > 100) {
        selectText(Edit1);
        return;
    }
    const InstrumentTarget target = instrumentTarget(m_model, m_n);
    const int percent = *percentage;
    m_session.submit([target, percent](TMoviraComm& link, TPortHandle h) {
        writeManualPower(link, h, target, percent);
    });
    GroupBox1->hide();
}

void TFormaInstP::Button_autoClick() {
    const InstrumentTarget target = instrumentTarget(m_model, m_n);
    m_session.submit(
        [target](TMoviraComm& link, TPortHandle h) { writeAutomaticPower(link, h, target); });
}

// ---- program box ----

void TFormaInstP::Button1Click() {
    if (!portOpen()) return;
    Edit2->setText(NProg->text());
    Edit3->setText(NSeg->text());
    Edit4->setText(Temp->text());
    GroupBox2->show();
    GroupBox2->raise();
    selectText(Edit2);
}

void TFormaInstP::Edit2Change(QLineEdit* edit) {
    if (parseInt32(edit->text())) return;
    selectText(edit);
    QApplication::beep();
}

// Captions first, then the three writes in order. A segment or time that is
// not an integer raises the conversion error after the writes already sent.
void TFormaInstP::BitBtn1Click() {
    const auto program = parseInt32(Edit2->text());
    if (!program || *program < 0 || *program > MaxProgram) {
        QApplication::beep();
        selectText(Edit2);
        return;
    }
    NProg->setText(firstTwoCharacters(QString::number(*program)));
    NSeg->setText(firstTwoCharacters(Edit3->text()));
    Temp->setText(Edit4->text().rightJustified(4, QLatin1Char('0')));

    const InstrumentTarget target = instrumentTarget(m_model, m_n);
    const QStringList texts{NProg->text(), NSeg->text(), Temp->text()};
    const ProgramWords words = programWords(texts[0], texts[1], texts[2]);
    const QPointer<TFormaInstP> self(this);
    m_session.submit(
        [target, words](TMoviraComm& link, TPortHandle h) { writeProgram(link, h, target, words); },
        [self, texts] {
            // The first text that is no register value raises the conversion
            // error, once the values before it have gone out; the box stays.
            for (const QString& text : texts)
                wordFromText(text);
            if (self) self->GroupBox2->hide();
        });
}

void TFormaInstP::BitBtn2Click() {
    GroupBox2->hide();
}

// ---- enabling, recording, fault ----

void TFormaInstP::HabClick() {
    if (m_model.CargandoConfig) return;
    PanelState& e = state();
    if (!e.Habilitado) {
        HabilitarModulo(true);
        config().Habilitado = true;
        e.Habilitado = true;
        return;
    }
    if (e.Grabar &&
        !ask(this, QStringLiteral("¿Está seguro de DESHABILITAR y TERMINAR la adquisición "
                                  "del instrumento:") +
                       title() + QLatin1Char('?')))
        return;
    HabilitarModulo(false);
    config().Habilitado = false;
    config().SalvarTabla = false;
    Adquirir->setText(QStringLiteral("Adquirir"));
    state().Habilitado = false;
}

void TFormaInstP::AdquirirClick() {
    if (config().SalvarTabla) {
        if (!ask(this,
                 QStringLiteral("¿Esta Ud. seguro que desea terminar la adquisición de datos?")))
            return;
        config().SalvarTabla = false;
        Adquirir->setText(QStringLiteral("Adquirir"));
        return;
    }
    if (m_model.Config.Pedir_Partida) {
        const QString batch =
            askText(this, QStringLiteral("Código de la partida"), QString(), QString())
                .value_or(QString());
        state().NombrePartida = batch;
        if (batch.isEmpty()) {
            tell(this, QStringLiteral("No ha ingresado nombre para la Partida. La adquisición "
                                      "no ha iniciado."));
            return;
        }
    }
    config().SalvarTabla = true;
    Adquirir->setText(QStringLiteral("No Adquirir"));
}

void TFormaInstP::BotonTablaClick() {
    // Opens the instrument's table window; built with the table windows.
}

void TFormaInstP::BotonConfigClick() {
    // Opens the instrument properties dialog; built with that dialog.
}

void TFormaInstP::BotonResetClick() {
    ComLed->setFlash(false);
    state().EnFalla = false;
    BotonReset->stackUnder(BotonConfig);
    config().SalvarTabla = true;
}
