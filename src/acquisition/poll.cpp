#include "acquisition/poll.h"

#include "acquisition/serial_link.h"

#include <QLoggingCategory>

#include <algorithm>

#include <chrono>
#include <thread>

Q_LOGGING_CATEGORY(lcPoll, "movira.acquisition.poll", QtInfoMsg)

namespace {

using Clock = std::chrono::steady_clock;

// Pause before every read of a poll.
constexpr auto PausaLectura = std::chrono::milliseconds(3);

const QString TextoErr = QStringLiteral("Err");
const QString TextoNoLeido = QStringLiteral("N.I.");

// The instrument's line wants a quiet gap before each request; sleeping to an
// absolute deadline keeps the gap from growing with scheduler slack.
void pausaPrecisa() {
    std::this_thread::sleep_until(Clock::now() + PausaLectura);
}

constexpr TCommResult NoOk{false, 0};
constexpr TCommResult OkCero{true, 0};

// Reads of one instrument, each after its pause.
class Lector {
public:
    Lector(TMoviraComm& comm, TPortHandle h, quint8 direccion, bool crc)
        : m_comm(comm), m_h(h), m_direccion(direccion), m_crc(crc) {}
    TCommResult fn3(qint32 registro) {
        pausaPrecisa();
        return m_comm.ReadFn3(m_h, m_direccion, bajo16(registro), 0, m_crc);
    }
    TCommResult fn1(qint32 registro) {
        pausaPrecisa();
        return m_comm.ReadFn1(m_h, m_direccion, bajo16(registro), 0, m_crc);
    }

private:
    static quint16 bajo16(qint32 registro) { return static_cast<quint16>(registro & 0xFFFF); }
    TMoviraComm& m_comm;
    TPortHandle m_h;
    quint8 m_direccion;
    bool m_crc;
};

// The results of one poll, one per read; reads not made hold their preset.
struct Resultados {
    TCommResult VA, SENS, FR, SP, SENS2, FR2, NP, NS, TM, PW, A1, A2, A3, A4;
};

void contarFalla(InstrumentModel& m) {
    ++m.ErroresConsulta;
}

// One read of steps 7 and 8: the result, its failure counted and its text set.
TCommResult leerUno(InstrumentModel& m, Lector& l, bool activo, qint32 registro, QString& texto) {
    if (!activo) {
        texto = TextoNoLeido;
        return NoOk;
    }
    const TCommResult r = l.fn1(registro);
    if (!r.Ok) {
        contarFalla(m);
        texto = TextoErr;
    }
    return r;
}

Resultados leerTodo(InstrumentModel& m, Lector& l, const TAvanzadas1& a) {
    Resultados r;
    // Display 1: value, decimals, range state.
    if (a.PCheckVA) {
        r.VA = l.fn3(a.VActual);
        r.SENS = l.fn1(a.Sensor);
        r.FR = l.fn1(a.FueraRango);
        if (!r.VA.Ok || !r.SENS.Ok || !r.FR.Ok) {
            contarFalla(m);
            m.ValorVM = TextoErr;
        }
    } else {
        r.VA = NoOk;
        r.SENS = NoOk;
        r.FR = OkCero;
        m.ValorVM = TextoNoLeido;
    }
    // Display 2; without its own range register it borrows display 1's decimals.
    if (a.PCheckSPRd) {
        r.SP = l.fn3(a.SetPointL);
        if (a.FueraRango2 != 0) {
            r.SENS2 = l.fn1(a.Sensor2);
            r.FR2 = l.fn1(a.FueraRango2);
        } else {
            r.FR2 = OkCero;
            r.SENS2 = r.SENS;
        }
        if (!r.SP.Ok || !r.SENS2.Ok || !r.FR2.Ok) {
            contarFalla(m);
            m.ValorSP = TextoErr;
        }
    } else {
        r.SP = r.SENS2 = r.FR2 = NoOk;
        m.ValorSP = TextoNoLeido;
    }
    // Program, segment and time: off reads as 0.
    auto leerPrograma = [&](bool activo, qint32 registro, bool fn3) {
        if (!activo) return OkCero;
        const TCommResult res = fn3 ? l.fn3(registro) : l.fn1(registro);
        if (!res.Ok) contarFalla(m);
        return res;
    };
    r.NP = leerPrograma(a.PCheckNProg, a.NProg, false);
    r.NS = leerPrograma(a.PCheckNSeg, a.NSeg, false);
    r.TM = leerPrograma(a.PCheckTemp, a.Temp, true);
    r.PW = leerUno(m, l, a.PCheckPOT, a.Potencia, m.ValorPot);
    r.A1 = leerUno(m, l, a.PCheckAl1, a.Alarma1, m.ValorAL1);
    r.A2 = leerUno(m, l, a.PCheckAl2, a.Alarma2, m.ValorAL2);
    r.A3 = leerUno(m, l, a.PCheckAl3, a.Alarma3, m.ValorAL3);
    r.A4 = leerUno(m, l, a.PCheckAl4, a.Alarma4, m.ValorAL4);
    return r;
}

// Five or more failures latch the fault; the count starts again every poll.
void enclavarFalla(InstrumentModel& m, TEstadoPanel& p, TLecturaPanel& lectura) {
    lectura.ErroresConsulta = m.ErroresConsulta;
    if (m.ErroresConsulta >= ErroresParaFalla && !p.EnFalla) {
        p.EnFalla = true;
        lectura.FallaEnclavada = true;
    }
    m.ErroresConsulta = 0;
    lectura.EnFalla = p.EnFalla;
}

void mostrarDisplays(InstrumentModel& m, const Resultados& r, const TAvanzadas1& a,
                     TLecturaPanel& lectura) {
    if (r.SENS.Ok) {
        const TDecimales d = decimales(r.SENS.Value, a.Sensor);
        m.Divisor1 = d.Divisor;
        m.Decimales1 = d.Decimales;
    }
    if (r.SENS2.Ok) {
        const TDecimales d = decimales(r.SENS2.Value, a.Sensor2);
        m.Divisor2 = d.Divisor;
        m.Decimales2 = d.Decimales;
    }
    if (r.FR.Ok && r.VA.Ok && r.SENS.Ok) {
        m.ValorVM = textoDisplay(r.VA.Value, r.FR.Value, {m.Divisor1, m.Decimales1});
        lectura.valorActual = m.ValorVM;
    }
    if (r.FR2.Ok && r.SP.Ok && r.SENS2.Ok) {
        m.ValorSP = textoDisplay(r.SP.Value, r.FR2.Value, {m.Divisor2, m.Decimales2});
        lectura.SetPoint = m.ValorSP;
    }
    if (r.NP.Ok) lectura.NProg = textoDosDigitos(r.NP.Value);
    if (r.NS.Ok) lectura.NSeg = textoDosDigitos(r.NS.Value);
    if (r.TM.Ok) lectura.Temp = textoTiempo(r.TM.Value);
}

// A bar and its label: "<name>:<percent>%"; the stored reading is the percentage.
void mostrarBarra(const TCommResult& r, qint32 fullScale, const QString& nombre,
                  std::optional<TBarraLectura>& barraPanel, std::optional<QString>& etiqueta,
                  QString& valor) {
    if (!r.Ok) return;
    const QString pct = QString::number(porcentaje(r.Value, fullScale));
    barraPanel = barra(r.Value, fullScale);
    etiqueta = nombre + QLatin1Char(':') + pct + QLatin1Char('%');
    valor = pct;
}

// A lamp: on at or above its threshold (stored as "100"), else off with the
// value scaled to 0..100 of a byte.
void mostrarLampara(const TCommResult& r, qint32 umbral, qint32 colorOn, qint32 colorOff,
                    std::optional<qint32>& color, QString& valor) {
    if (!r.Ok) return;
    if (r.Value >= umbral) {
        color = colorOn;
        valor = QStringLiteral("100");
    } else {
        color = colorOff;
        valor = QString::number(r.Value * 100 / 255);
    }
}

bool instrumentoValido(const InstrumentModel& m, int n) {
    const auto size = static_cast<std::size_t>(n);
    return n >= 1 && n < m.CantidadAparatos.load() && size < m.Paneles.size() &&
           size < m.Avanzadas1.size() && size < m.TableWindows.size();
}

} // namespace

TLecturaPanel Consultar(InstrumentModel& model, TMoviraComm& comm, const TConsultaHooks& hooks) {
    const int n = model.AparatoConsultado.load();
    TLecturaPanel lectura;
    lectura.Instrumento = n;
    if (!instrumentoValido(model, n)) return lectura;
    const auto idx = static_cast<std::size_t>(n);
    const TAvanzadas1 a = model.Avanzadas1[idx];
    if (hooks.Estado) hooks.Estado(QStringLiteral("Consultando en linea: %1").arg(n));

    Lector lector(comm, model.EstadoPuerto.Handle, model.Paneles[idx].Direccion, a.CRC);
    const Resultados r = leerTodo(model, lector, a);
    enclavarFalla(model, model.Paneles[idx], lectura);
    mostrarDisplays(model, r, a, lectura);
    mostrarBarra(r.PW, a.Val100Pot, a.NombrePot, lectura.Potencia, lectura.StaticText1,
                 model.ValorPot);
    mostrarBarra(r.A1, a.Val100A1, a.NombreAl1, lectura.Alarma1, lectura.Label4, model.ValorAL1);
    mostrarLampara(r.A2, a.ValumbA2, a.A2colorOn, a.A2colorOff, lectura.Alarma2, model.ValorAL2);
    mostrarLampara(r.A3, a.ValumbA3, a.A3colorOn, a.A3colorOff, lectura.Alarma3, model.ValorAL3);
    mostrarLampara(r.A4, a.ValumbA4, a.A4colorOn, a.A4colorOff, lectura.Alarma4, model.ValorAL4);
    qCDebug(lcPoll) << "poll" << n << "errors" << lectura.ErroresConsulta << model.ValorVM
                    << model.ValorSP << model.ValorPot;
    if (hooks.Mostrar) hooks.Mostrar(lectura);
    recordIfDue(model, n, hooks);
    return lectura;
}

void recordIfDue(InstrumentModel& model, int n, const TConsultaHooks& hooks) {
    const auto idx = static_cast<std::size_t>(n);
    if (!instrumentoValido(model, n) || !model.Paneles[idx].Grabar) return;
    if (hooks.ActualizarTabla) hooks.ActualizarTabla(n);
    if (hooks.Estado) hooks.Estado(QStringLiteral("Actualizando Tabla: %1").arg(n));
    // A hook may have removed the instrument meanwhile.
    if (instrumentoValido(model, n)) {
        model.Paneles[idx].Grabar = false;
        if (model.TableWindows[idx].Abierta && hooks.RefrescarTabla) hooks.RefrescarTabla(n);
    }
}

// ---- formatting ----

QString textoFijo(qint32 valor, TDecimales d) {
    const int decimales = d.Decimales <= 3 ? d.Decimales : 0;
    const qint64 divisor = d.Divisor > 0 ? d.Divisor : 1;
    qint64 escala = 1;
    for (int i = 0; i < decimales; ++i)
        escala *= 10;
    // valor / divisor with `decimales` digits, rounded half away from zero
    // (exact whenever divisor is 10^decimales, as decimales() gives it).
    const qint64 num = static_cast<qint64>(valor) * escala;
    const bool negativo = num < 0;
    const qint64 magnitud = ((negativo ? -num : num) * 2 + divisor) / (2 * divisor);
    QString texto;
    if (negativo && magnitud != 0) texto += QLatin1Char('-');
    texto += QString::number(magnitud / escala);
    if (decimales > 0)
        texto += QLatin1Char('.') +
                 QString::number(magnitud % escala).rightJustified(decimales, QLatin1Char('0'));
    return texto;
}

QString textoDisplay(qint32 valor, qint32 fueraRango, TDecimales d) {
    if (fueraRango == 1) return QStringLiteral(" oF ");
    if (fueraRango == 2) return QStringLiteral(" uF ");
    return textoFijo(valor, d);
}

QString textoDosDigitos(qint32 valor) {
    const QString s = QString::number(valor);
    return valor < 10 ? QLatin1Char('0') + s : s;
}

QString textoTiempo(qint32 valor) {
    return QLatin1Char('0') + QString::number(valor).rightJustified(3, QLatin1Char('0'));
}

qint32 porcentaje(qint32 valor, qint32 fullScale) {
    if (fullScale == 0) return 0;
    return static_cast<qint32>(static_cast<qint64>(valor) * 100 / fullScale);
}

TBarraLectura barra(qint32 valor, qint32 fullScale) {
    TBarraLectura b;
    b.Maximo = fullScale > 0 ? fullScale : 1;
    b.Progreso = fullScale > 0 ? std::clamp(valor, 0, b.Maximo) : 0;
    return b;
}
