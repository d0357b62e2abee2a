// Acquisition commands of the main window: start and stop, and the poll that
// the worker hands over to this (the GUI) thread for each instrument.
#include "app/widgets/main_form.h"

#include "acquisition/acquisition.h"
#include "acquisition/poll.h"
#include "acquisition/recorder.h"
#include "gui/message_box.h"
#include "app/widgets/movira_application.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/inst_form.h"

#include <QAction>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <exception>

namespace {

constexpr int EsperaAlTerminarMs = 500;

// TerminarExecute waits with the event loop running; a start requested
// meanwhile (by code, user input is held back) must not reopen the port.
bool terminando = false;

// The table window's query is read again and moved to its last row.
void refrescarTabla(InstrumentModel& m, int n) {
    if (QObject* form = m.TableWindows[static_cast<std::size_t>(n)].Form.data())
        QMetaObject::invokeMethod(form, "RefrescarTabla", Qt::DirectConnection);
}

// An error of a poll (a database error while recording) is shown by the
// general error handler once the hand-over has returned, so the worker does
// not wait for the message box.
void mostrarErrorDeConsulta(std::exception_ptr error) {
    QString texto = QStringLiteral("Error desconocido");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        texto = QString::fromUtf8(e.what());
    } catch (...) {
    }
    QMetaObject::invokeMethod(
        qApp, [texto] { MoviraApplication::mostrarError(texto); }, Qt::QueuedConnection);
}

// Waits ms milliseconds: timers, painting and the worker's hand-overs go on,
// user input waits until the end.
void esperarSinEntrada(int ms) {
    QEventLoop bucle;
    QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
    bucle.exec(QEventLoop::ExcludeUserInputEvents);
}

// The poll of instrument AparatoConsultado, handed over by the worker.
void consultarAparato(TMainForm& f) {
    InstrumentModel& m = f.model();
    TConsultaHooks hooks;
    hooks.Estado = [&f](const QString& texto) { f.setStatusText(0, texto); };
    hooks.Mostrar = [&f](const TLecturaPanel& lectura) {
        if (f.InstForm)
            if (TFormaInstP* panel = f.InstForm->panel(lectura.Instrumento))
                panel->mostrarLectura(lectura);
    };
    hooks.ActualizarTabla = [&f](int k) {
        if (f.Datos) f.Datos->ActualizarTabla(k);
    };
    hooks.RefrescarTabla = [&m](int k) { refrescarTabla(m, k); };
    Consultar(m, f.ModComm1, hooks);
}

} // namespace

void TMainForm::ComenzarExecute() {
    const QString textoFalla = QStringLiteral("No se pudo abrir el puerto de comunicaciones: ") +
                               m_model.Config.Puerto + QStringLiteral(". ") +
                               QStringLiteral("Verifique que el puerto sea el correcto, o que no "
                                              "este siendo usado por otro programa");
    if (m_model.Adquiriendo || terminando) return;
    Comenzar->setEnabled(false);
    Terminar->setEnabled(true);
    m_model.Adquiriendo = true;

    // The program's stored setting for ModComm1: one attempt per transaction,
    // so a silent instrument costs one time-out per read, not six.
    ModComm1.setRetries(0);
    switch (m_model.Config.BaudRate) {
    case 4800:
        ModComm1.setBaud(br4800);
        break;
    case 9600:
        ModComm1.setBaud(br9600);
        break;
    case 19200:
        ModComm1.setBaud(br19200);
        break;
    default:
        break; // any other speed leaves the line as it is
    }

    // OpenPort's own warning ("Atención") is shown by ModComm1Lamps.
    m_model.EstadoPuerto = ModComm1.OpenPort(m_model.Config.Puerto);
    if (!m_model.EstadoPuerto.Open) {
        mostrarMensaje(this, QMessageBox::Critical, TituloPregunta, textoFalla);
        TerminarExecute();
        return;
    }
    TMoviraComm::setModemLines(m_model.EstadoPuerto.Handle, m_model.Config.DTR != 0,
                               m_model.Config.RTS != 0);

    m_model.ContadorSinc = 0;
    for (int n = 1; n < m_model.CantidadAparatos.load(); ++n)
        m_model.ContadorBarrido[static_cast<std::size_t>(n)] += 1;
    m_model.InicioRonda = true;

    setStatusText(0, QStringLiteral("Sistema en linea"));
    ModComm1.setVisible(true); // its lamps follow on the toolbar
    HerramientasResize();
    Salir->setEnabled(false);
    m_model.PrimeraRonda = true;

    if (!HiloAdquisicion) {
        HiloAdquisicion =
            std::make_unique<TAdquirirThread>(m_model, [this](int) { consultarAparato(*this); });
        HiloAdquisicion->setManejoError(mostrarErrorDeConsulta);
    }
    HiloAdquisicion->comenzar();
}

void TMainForm::TerminarExecute() {
    if (!m_model.Adquiriendo || terminando) return;
    terminando = true;
    Comenzar->setEnabled(true);
    Terminar->setEnabled(false);
    m_model.Adquiriendo = false;
    // The worker is told to end before the wait, so that no poll starts during
    // it and the port is closed only after the worker has ended.
    if (HiloAdquisicion) HiloAdquisicion->solicitarFin();
    esperarSinEntrada(EsperaAlTerminarMs);
    setStatusText(0, QStringLiteral("Sistema fuera de linea"));
    if (HiloAdquisicion) HiloAdquisicion->terminar();
    Salir->setEnabled(true);
    ModComm1.setVisible(false);
    HerramientasResize();
    m_model.EstadoPuerto = ModComm1.ClosePort(m_model.EstadoPuerto.Handle);
    terminando = false;
}
