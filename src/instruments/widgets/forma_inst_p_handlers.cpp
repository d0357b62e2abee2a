// Event handlers of the instrument panel: the one-line edit box and what it
// writes, the program box, enabling, recording and the fault reset.
#include "instruments/widgets/forma_inst_p.h"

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
#include <QPushButton>

Q_LOGGING_CATEGORY(lcPanel, "movira.instruments.panel", QtWarningMsg)

namespace {

const QString CajaSetPoint = QStringLiteral(" Cambiar Set Point");
const QString CajaUnidad = QStringLiteral(" Cambiar Unidad");
const QString CajaTitulo = QStringLiteral(" Cambiar Titulo");
const QString CajaPotencia = QStringLiteral(" Ingrese Potencia %");

constexpr int MaximoPrograma = 50;

bool preguntar(QWidget* parent, const QString& texto) {
    return mostrarMensaje(parent, QMessageBox::Question, TituloPregunta, texto,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// A plain box with an OK button, as the platform's simple message shows.
void avisar(QWidget* parent, const QString& texto) {
    mostrarMensaje(parent, QMessageBox::NoIcon, QApplication::applicationDisplayName(), texto);
}

void seleccionar(QLineEdit* edit) {
    edit->selectAll();
    edit->setFocus();
}

// Program and segment captions carry a leading "0" when they have one character.
QString dosCaracteres(const QString& texto) {
    return texto.size() == 1 ? QLatin1Char('0') + texto : texto;
}

} // namespace

// ---- one-line edit box ----

void TFormaInstP::abrirCajaEdicion(const QString& caption, const QString& inicial) {
    GroupBox1->setTitle(caption);
    Edit1->setText(inicial);
    GroupBox1->show();
    GroupBox1->raise();
    seleccionar(Edit1);
}

void TFormaInstP::GroupBox4DblClick() {
    abrirCajaEdicion(CajaTitulo, GroupBox4->title());
}

void TFormaInstP::UnidadDblClick() {
    abrirCajaEdicion(CajaUnidad, Unidad->text());
}

void TFormaInstP::SetPointDblClick() {
    if (avanzadas1().FueraRango2 != 0 || NProg->text() != QLatin1String("00") || !puertoAbierto())
        return;
    abrirCajaEdicion(CajaSetPoint, SetPoint->text());
}

void TFormaInstP::Button_manClick() {
    if (!puertoAbierto()) return;
    abrirCajaEdicion(CajaPotencia, SetPoint->text());
}

void TFormaInstP::BotonCancelarClick() {
    GroupBox1->hide();
}

void TFormaInstP::BotonAceptarClick() {
    const QString caption = GroupBox1->title();
    if (caption == CajaSetPoint) {
        escribirSetPoint();
    } else if (caption == CajaPotencia) {
        escribirPotencia();
    } else if (caption == CajaUnidad) {
        Unidad->setText(Edit1->text());
        config().Unidad = Edit1->text();
        GroupBox1->hide();
    } else if (caption == CajaTitulo) {
        GroupBox4->setTitle(Edit1->text());
        config().Titulo = Edit1->text();
        GroupBox1->hide();
    } else {
        GroupBox1->hide();
    }
}

// The typed value is scaled by the instrument's decimals, read just before,
// and written to the set-point register.
void TFormaInstP::escribirSetPoint() {
    const QString texto = Edit1->text();
    const auto numero = parseDecimalNumber(texto);
    if (!numero) {
        seleccionar(Edit1);
        return;
    }
    SetPoint->setText(texto);
    switch (writeSetPoint(m_model, m_comm, m_n, *numero)) {
    case SetPointResult::ReadFailed:
        avisar(this, QStringLiteral("Error al leer"));
        GroupBox1->hide();
        return;
    case SetPointResult::OutOfRange:
        // Refused rather than sent wrapped around; the operator corrects it.
        avisar(this,
               QStringLiteral("El valor %1 está fuera del rango del instrumento.").arg(texto));
        seleccionar(Edit1);
        return;
    case SetPointResult::Written:
        qCDebug(lcPanel) << "set point" << m_n << texto;
        GroupBox1->hide();
        return;
    }
}

void TFormaInstP::escribirPotencia() {
    const auto percentage = parseInt32(Edit1->text());
    if (!percentage || *percentage < 0 || *percentage > 100) {
        seleccionar(Edit1);
        return;
    }
    writeManualPower(m_model, m_comm, m_n, *percentage);
    GroupBox1->hide();
}

void TFormaInstP::Button_autoClick() {
    writeAutomaticPower(m_model, m_comm, m_n);
}

// ---- program box ----

void TFormaInstP::Button1Click() {
    if (!puertoAbierto()) return;
    Edit2->setText(NProg->text());
    Edit3->setText(NSeg->text());
    Edit4->setText(Temp->text());
    GroupBox2->show();
    GroupBox2->raise();
    seleccionar(Edit2);
}

void TFormaInstP::Edit2Change(QLineEdit* edit) {
    if (parseInt32(edit->text())) return;
    seleccionar(edit);
    QApplication::beep();
}

// Captions first, then the three writes in order. A segment or time that is
// not an integer raises the conversion error after the writes already sent.
void TFormaInstP::BitBtn1Click() {
    const auto programa = parseInt32(Edit2->text());
    if (!programa || *programa < 0 || *programa > MaximoPrograma) {
        QApplication::beep();
        seleccionar(Edit2);
        return;
    }
    NProg->setText(dosCaracteres(QString::number(*programa)));
    NSeg->setText(dosCaracteres(Edit3->text()));
    Temp->setText(Edit4->text().rightJustified(4, QLatin1Char('0')));

    writeProgram(m_model, m_comm, m_n, NProg->text(), NSeg->text(), Temp->text());
    GroupBox2->hide();
}

void TFormaInstP::BitBtn2Click() {
    GroupBox2->hide();
}

// ---- enabling, recording, fault ----

void TFormaInstP::HabClick() {
    if (m_model.CargandoConfig) return;
    PanelState& e = estado();
    if (!e.Habilitado) {
        HabilitarModulo(true);
        config().Habilitado = true;
        e.Habilitado = true;
        return;
    }
    if (e.Grabar &&
        !preguntar(this, QStringLiteral("¿Está seguro de DESHABILITAR y TERMINAR la adquisición "
                                        "del instrumento:") +
                             titulo() + QLatin1Char('?')))
        return;
    HabilitarModulo(false);
    config().Habilitado = false;
    config().SalvarTabla = false;
    Adquirir->setText(QStringLiteral("Adquirir"));
    estado().Habilitado = false;
}

void TFormaInstP::AdquirirClick() {
    if (config().SalvarTabla) {
        if (!preguntar(this, QStringLiteral(
                                 "¿Esta Ud. seguro que desea terminar la adquisición de datos?")))
            return;
        config().SalvarTabla = false;
        Adquirir->setText(QStringLiteral("Adquirir"));
        return;
    }
    if (m_model.Config.Pedir_Partida) {
        const QString partida =
            pedirTexto(this, QStringLiteral("Código de la partida"), QString(), QString())
                .value_or(QString());
        estado().NombrePartida = partida;
        if (partida.isEmpty()) {
            avisar(this, QStringLiteral("No ha ingresado nombre para la Partida. La adquisición "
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
    estado().EnFalla = false;
    BotonReset->stackUnder(BotonConfig);
    config().SalvarTabla = true;
}
