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
constexpr auto ReadPause = std::chrono::milliseconds(3);

const QString ErrText = QStringLiteral("Err");
const QString NotReadText = QStringLiteral("N.I.");

// The instrument's line wants a quiet gap before each request; sleeping to an
// absolute deadline keeps the gap from growing with scheduler slack.
void precisePause() {
    std::this_thread::sleep_until(Clock::now() + ReadPause);
}

constexpr TCommResult NotOk{false, 0};
constexpr TCommResult OkZero{true, 0};

// Reads of one instrument, each after its pause.
class Reader {
public:
    Reader(TMoviraComm& comm, TPortHandle h, quint8 address, bool crc)
        : m_comm(comm), m_h(h), m_address(address), m_crc(crc) {}
    TCommResult fn3(qint32 reg) {
        precisePause();
        return m_comm.ReadFn3(m_h, m_address, low16(reg), 0, m_crc);
    }
    TCommResult fn1(qint32 reg) {
        precisePause();
        return m_comm.ReadFn1(m_h, m_address, low16(reg), 0, m_crc);
    }

private:
    static quint16 low16(qint32 reg) { return static_cast<quint16>(reg & 0xFFFF); }
    TMoviraComm& m_comm;
    TPortHandle m_h;
    quint8 m_address;
    bool m_crc;
};

// The results of one poll, one per read; reads not made hold their preset.
struct Results {
    TCommResult VA, SENS, FR, SP, SENS2, FR2, NP, NS, TM, PW, A1, A2, A3, A4;
};

void countFailure(InstrumentModel& m) {
    ++m.ErroresConsulta;
}

// One read of a power or alarm value: the result, its failure counted and its text set.
TCommResult readOne(InstrumentModel& m, Reader& l, bool enabled, qint32 reg, QString& text) {
    if (!enabled) {
        text = NotReadText;
        return NotOk;
    }
    const TCommResult r = l.fn1(reg);
    if (!r.Ok) {
        countFailure(m);
        text = ErrText;
    }
    return r;
}

Results readEverything(InstrumentModel& m, Reader& l, const TAvanzadas1& a) {
    Results r;
    // Display 1: value, decimals, range state.
    if (a.PCheckVA) {
        r.VA = l.fn3(a.VActual);
        r.SENS = l.fn1(a.Sensor);
        r.FR = l.fn1(a.FueraRango);
        if (!r.VA.Ok || !r.SENS.Ok || !r.FR.Ok) {
            countFailure(m);
            m.ValorVM = ErrText;
        }
    } else {
        r.VA = NotOk;
        r.SENS = NotOk;
        r.FR = OkZero;
        m.ValorVM = NotReadText;
    }
    // Display 2; without its own range register it borrows display 1's decimals.
    if (a.PCheckSPRd) {
        r.SP = l.fn3(a.SetPointL);
        if (a.FueraRango2 != 0) {
            r.SENS2 = l.fn1(a.Sensor2);
            r.FR2 = l.fn1(a.FueraRango2);
        } else {
            r.FR2 = OkZero;
            r.SENS2 = r.SENS;
        }
        if (!r.SP.Ok || !r.SENS2.Ok || !r.FR2.Ok) {
            countFailure(m);
            m.ValorSP = ErrText;
        }
    } else {
        r.SP = r.SENS2 = r.FR2 = NotOk;
        m.ValorSP = NotReadText;
    }
    // Program, segment and time: off reads as 0.
    auto readProgramValue = [&](bool enabled, qint32 reg, bool fn3) {
        if (!enabled) return OkZero;
        const TCommResult res = fn3 ? l.fn3(reg) : l.fn1(reg);
        if (!res.Ok) countFailure(m);
        return res;
    };
    r.NP = readProgramValue(a.PCheckNProg, a.NProg, false);
    r.NS = readProgramValue(a.PCheckNSeg, a.NSeg, false);
    r.TM = readProgramValue(a.PCheckTemp, a.Temp, true);
    r.PW = readOne(m, l, a.PCheckPOT, a.Potencia, m.ValorPot);
    r.A1 = readOne(m, l, a.PCheckAl1, a.Alarma1, m.ValorAL1);
    r.A2 = readOne(m, l, a.PCheckAl2, a.Alarma2, m.ValorAL2);
    r.A3 = readOne(m, l, a.PCheckAl3, a.Alarma3, m.ValorAL3);
    r.A4 = readOne(m, l, a.PCheckAl4, a.Alarma4, m.ValorAL4);
    return r;
}

// Five or more failures latch the fault; the count starts again every poll.
void latchFault(InstrumentModel& m, PanelState& p, PanelReading& reading) {
    reading.ErroresConsulta = m.ErroresConsulta;
    if (m.ErroresConsulta >= FailuresToFault && !p.EnFalla) {
        p.EnFalla = true;
        reading.FaultLatched = true;
    }
    m.ErroresConsulta = 0;
    reading.EnFalla = p.EnFalla;
}

void showDisplays(InstrumentModel& m, const Results& r, const TAvanzadas1& a,
                  PanelReading& reading) {
    if (r.SENS.Ok) {
        const DecimalScale d = decimales(r.SENS.Value, a.Sensor);
        m.Divisor1 = d.Divisor;
        m.Decimales1 = d.Decimals;
    }
    if (r.SENS2.Ok) {
        const DecimalScale d = decimales(r.SENS2.Value, a.Sensor2);
        m.Divisor2 = d.Divisor;
        m.Decimales2 = d.Decimals;
    }
    if (r.FR.Ok && r.VA.Ok && r.SENS.Ok) {
        m.ValorVM = displayText(r.VA.Value, r.FR.Value, {m.Divisor1, m.Decimales1});
        reading.valorActual = m.ValorVM;
    }
    if (r.FR2.Ok && r.SP.Ok && r.SENS2.Ok) {
        m.ValorSP = displayText(r.SP.Value, r.FR2.Value, {m.Divisor2, m.Decimales2});
        reading.SetPoint = m.ValorSP;
    }
    if (r.NP.Ok) reading.NProg = twoDigitText(r.NP.Value);
    if (r.NS.Ok) reading.NSeg = twoDigitText(r.NS.Value);
    if (r.TM.Ok) reading.Temp = timeText(r.TM.Value);
}

// A bar and its label: "<name>:<percent>%"; the stored reading is the percentage.
void showBar(const TCommResult& r, qint32 fullScale, const QString& name,
             std::optional<ReadingBar>& panelBar, std::optional<QString>& label, QString& value) {
    if (!r.Ok) return;
    const QString pct = QString::number(percentage(r.Value, fullScale));
    panelBar = barFor(r.Value, fullScale);
    label = name + QLatin1Char(':') + pct + QLatin1Char('%');
    value = pct;
}

// A lamp: on at or above its threshold (stored as "100"), else off with the
// value scaled to 0..100 of a byte.
void showLamp(const TCommResult& r, qint32 threshold, qint32 colorOn, qint32 colorOff,
              std::optional<qint32>& color, QString& value) {
    if (!r.Ok) return;
    if (r.Value >= threshold) {
        color = colorOn;
        value = QStringLiteral("100");
    } else {
        color = colorOff;
        value = QString::number(r.Value * 100 / 255);
    }
}

bool validInstrument(const InstrumentModel& m, int n) {
    const auto size = static_cast<std::size_t>(n);
    return n >= 1 && n < m.CantidadAparatos.load() && size < m.Paneles.size() &&
           size < m.Avanzadas1.size() && size < m.TableWindows.size();
}

} // namespace

PanelReading Consultar(InstrumentModel& model, TMoviraComm& comm, const PollHooks& hooks) {
    const int n = model.AparatoConsultado.load();
    PanelReading reading;
    reading.Instrument = n;
    if (!validInstrument(model, n)) return reading;
    const auto idx = static_cast<std::size_t>(n);
    const TAvanzadas1 a = model.Avanzadas1[idx];
    if (hooks.Estado) hooks.Estado(QStringLiteral("Consultando en linea: %1").arg(n));

    Reader reader(comm, model.EstadoPuerto.Handle, model.Paneles[idx].Direccion, a.CRC);
    const Results r = readEverything(model, reader, a);
    latchFault(model, model.Paneles[idx], reading);
    showDisplays(model, r, a, reading);
    showBar(r.PW, a.Val100Pot, a.NombrePot, reading.Potencia, reading.StaticText1, model.ValorPot);
    showBar(r.A1, a.Val100A1, a.NombreAl1, reading.Alarma1, reading.Label4, model.ValorAL1);
    showLamp(r.A2, a.ValumbA2, a.A2colorOn, a.A2colorOff, reading.Alarma2, model.ValorAL2);
    showLamp(r.A3, a.ValumbA3, a.A3colorOn, a.A3colorOff, reading.Alarma3, model.ValorAL3);
    showLamp(r.A4, a.ValumbA4, a.A4colorOn, a.A4colorOff, reading.Alarma4, model.ValorAL4);
    qCDebug(lcPoll) << "poll" << n << "errors" << reading.ErroresConsulta << model.ValorVM
                    << model.ValorSP << model.ValorPot;
    if (hooks.Show) hooks.Show(reading);
    recordIfDue(model, n, hooks);
    return reading;
}

void recordIfDue(InstrumentModel& model, int n, const PollHooks& hooks) {
    const auto idx = static_cast<std::size_t>(n);
    if (!validInstrument(model, n) || !model.Paneles[idx].Grabar) return;
    if (hooks.ActualizarTabla) hooks.ActualizarTabla(n);
    if (hooks.Estado) hooks.Estado(QStringLiteral("Actualizando Tabla: %1").arg(n));
    // A hook may have removed the instrument meanwhile.
    if (validInstrument(model, n)) {
        model.Paneles[idx].Grabar = false;
        if (model.TableWindows[idx].Open && hooks.RefreshTable) hooks.RefreshTable(n);
    }
}

// ---- formatting ----

QString fixedPointText(qint32 value, DecimalScale d) {
    const int decimales = d.Decimals <= 3 ? d.Decimals : 0;
    const qint64 divisor = d.Divisor > 0 ? d.Divisor : 1;
    qint64 scale = 1;
    for (int i = 0; i < decimales; ++i)
        scale *= 10;
    // value / divisor with `decimales` digits, rounded half away from zero
    // (exact whenever divisor is 10^decimales, as decimales() gives it).
    const qint64 num = static_cast<qint64>(value) * scale;
    const bool negative = num < 0;
    const qint64 magnitude = ((negative ? -num : num) * 2 + divisor) / (2 * divisor);
    QString text;
    if (negative && magnitude != 0) text += QLatin1Char('-');
    text += QString::number(magnitude / scale);
    if (decimales > 0)
        text += QLatin1Char('.') +
                QString::number(magnitude % scale).rightJustified(decimales, QLatin1Char('0'));
    return text;
}

QString displayText(qint32 value, qint32 outOfRange, DecimalScale d) {
    if (outOfRange == 1) return QStringLiteral(" oF ");
    if (outOfRange == 2) return QStringLiteral(" uF ");
    return fixedPointText(value, d);
}

QString twoDigitText(qint32 value) {
    const QString s = QString::number(value);
    return value < 10 ? QLatin1Char('0') + s : s;
}

QString timeText(qint32 value) {
    return QLatin1Char('0') + QString::number(value).rightJustified(3, QLatin1Char('0'));
}

qint32 percentage(qint32 value, qint32 fullScale) {
    if (fullScale == 0) return 0;
    return static_cast<qint32>(static_cast<qint64>(value) * 100 / fullScale);
}

ReadingBar barFor(qint32 value, qint32 fullScale) {
    ReadingBar b;
    b.Maximo = fullScale > 0 ? fullScale : 1;
    b.Progress = fullScale > 0 ? std::clamp(value, 0, b.Maximo) : 0;
    return b;
}
