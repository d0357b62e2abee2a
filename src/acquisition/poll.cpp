/*
 * Turns the raw answers of one instrument's transactions into texts, bars, lamp colours and a
 * fault latch. A PollJob carries a copy of the settings to the reads, and LineResults carries the
 * answers back to applyPoll, which counts failures, presets the stored texts and then lets each
 * good answer overwrite its own. The failure count, divisors and decimals live in the model and
 * are shared by its instruments, so applyPoll must run where the model may be changed. The
 * formatting functions at the end use integer arithmetic only and keep no state.
 */
#include "acquisition/poll.h"

#include "acquisition/poll_reads.h"
#include "acquisition/serial_link.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSerialPort>

#include <algorithm>

// Messages below info level are off by default, so the debug line in applyPoll appears only when
// logging rules enable this category.
Q_LOGGING_CATEGORY(lcPoll, "movira.acquisition.poll", QtInfoMsg)

namespace {

const QString ErrText = QStringLiteral("Err");
const QString NotReadText = QStringLiteral("N.I.");

bool failed(const TCommResult& r) {
    return !r.Ok;
}

// The stored text of a value before its answer is shown: "N.I." when it is
// not read, "Err" when its read failed; a good answer replaces it below.
void presetText(bool on, bool ok, QString& text) {
    if (!on)
        text = NotReadText;
    else if (!ok)
        text = ErrText;
}

void presetTexts(StoredReading& texts, const LineResults& r, const TAvanzadas1& a) {
    // A display value needs its number, its decimals and its range flag. These are the same three
    // answers showDisplays asks for, so an enabled value ends up either formatted or as "Err",
    // never empty.
    presetText(a.PCheckVA, !failed(r.VA) && !failed(r.SENS) && !failed(r.FR), texts.VM);
    presetText(a.PCheckSPRd, !failed(r.SP) && !failed(r.SENS2) && !failed(r.FR2), texts.SP);
    presetText(a.PCheckPOT, r.PW.Ok, texts.Pot);
    presetText(a.PCheckAl1, r.A1.Ok, texts.AL1);
    presetText(a.PCheckAl2, r.A2.Ok, texts.AL2);
    presetText(a.PCheckAl3, r.A3.Ok, texts.AL3);
    presetText(a.PCheckAl4, r.A4.Ok, texts.AL4);
}

// Five or more failures latch the fault; the count starts again every poll.
void latchFault(InstrumentModel& m, PanelState& p, PanelReading& reading) {
    // Copied before the reset below, so the reading reports this poll's count.
    reading.ErroresConsulta = m.ErroresConsulta;
    // Testing EnFalla makes FaultLatched true only in the poll that sets the latch; later failing
    // polls still report EnFalla. Nothing here clears it.
    if (m.ErroresConsulta >= FailuresToFault && !p.EnFalla) {
        p.EnFalla = true;
        reading.FaultLatched = true;
    }
    m.ErroresConsulta = 0;
    reading.EnFalla = p.EnFalla;
}

void showDisplays(InstrumentModel& m, const LineResults& r, const TAvanzadas1& a,
                  PanelReading& reading, StoredReading& texts) {
    // These fields belong to the model, not to one instrument. Formatting below therefore also
    // requires this poll's decimals answer, so a divisor left by another instrument is never used.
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
        texts.VM = displayText(r.VA.Value, r.FR.Value, {m.Divisor1, m.Decimales1});
        reading.valorActual = texts.VM;
    }
    if (r.FR2.Ok && r.SP.Ok && r.SENS2.Ok) {
        texts.SP = displayText(r.SP.Value, r.FR2.Value, {m.Divisor2, m.Decimales2});
        reading.SetPoint = texts.SP;
    }
    if (r.NP.Ok) reading.NProg = twoDigitText(r.NP.Value);
    if (r.NS.Ok) reading.NSeg = twoDigitText(r.NS.Value);
    if (r.TM.Ok) reading.Temp = timeText(r.TM.Value);
}

// A bar and its label: "<name>:<percent>%"; the stored reading is the percentage.
void showBar(const TCommResult& r, qint32 fullScale, const QString& name,
             std::optional<ReadingBar>& panelBar, std::optional<QString>& label, QString& value) {
    if (!r.Ok) return;
    // The percentage is not clamped but the bar is: 300 on a full scale of 200 is labelled 150%
    // while the bar stops at 200.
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
        // Integer division truncates: 127 gives 12700 / 255 = 49.
        value = QString::number(r.Value * 100 / 255);
    }
}

bool validInstrument(const InstrumentModel& m, int n) {
    const auto size = static_cast<std::size_t>(n);
    // Index 0 is refused and the count is exclusive, so a CantidadAparatos of 3 admits 1 and 2.
    // Both vectors are checked because callers index them with n directly.
    return n >= 1 && n < m.CantidadAparatos.load() && size < m.Paneles.size() &&
           size < m.Avanzadas1.size();
}

} // namespace

std::optional<PollJob> pollJobFor(const InstrumentModel& model, int n) {
    if (!validInstrument(model, n)) return std::nullopt;
    const auto idx = static_cast<std::size_t>(n);
    const QDateTime now = QDateTime::currentDateTime();
    // The values follow the field order of PollJob. Date and Time are both strings, so swapping
    // them would still compile.
    return PollJob{n,
                   model.Paneles[idx].Direccion,
                   model.Avanzadas1[idx],
                   now.date().toString(ShortDateFormat),
                   now.time().toString(TimeFormat),
                   model.Paneles[idx].Grabar};
}

LineResults readInstrument(TMoviraComm& comm, TPortHandle handle, const PollJob& job) {
    QElapsedTimer clock;
    clock.start();
    LineResults r = readPoll(comm, handle, job.Address, job.Settings);
    // The comparison comes first so that isOpen is not called on InvalidPortHandle.
    r.Seconds = double(clock.nsecsElapsed()) / 1e9;
    // A device that goes away closes its handle; a handle never opened is no loss.
    r.LineLost = handle != InvalidPortHandle && !handle->isOpen();
    return r;
}

PollResult applyPoll(InstrumentModel& model, const PollJob& job, const LineResults& r) {
    const int n = job.Instrument;
    PollResult result;
    PanelReading& reading = result.Panel;
    StoredReading& texts = result.Reading;
    reading.Instrument = n;
    texts.Date = job.Date;
    texts.Time = job.Time;
    // Filled in before the instrument check, so an early return still carries the number, stamp
    // and duration, with RecordDue left false.
    result.Seconds = r.Seconds;
    // The instrument may have gone while its line was read.
    if (!validInstrument(model, n)) return result;
    const auto idx = static_cast<std::size_t>(n);
    // The job's copy is used, not the model's current settings, so answers are interpreted with
    // the settings they were read under.
    const TAvanzadas1& a = job.Settings;
    model.ErroresConsulta = static_cast<quint8>(model.ErroresConsulta + failuresOf(r, a));
    presetTexts(texts, r, a);
    latchFault(model, model.Paneles[idx], reading);
    showDisplays(model, r, a, reading, texts);
    showBar(r.PW, a.Val100Pot, a.NombrePot, reading.Potencia, reading.StaticText1, texts.Pot);
    showBar(r.A1, a.Val100A1, a.NombreAl1, reading.Alarma1, reading.Label4, texts.AL1);
    showLamp(r.A2, a.ValumbA2, a.A2colorOn, a.A2colorOff, reading.Alarma2, texts.AL2);
    showLamp(r.A3, a.ValumbA3, a.A3colorOn, a.A3colorOff, reading.Alarma3, texts.AL3);
    showLamp(r.A4, a.ValumbA4, a.A4colorOn, a.A4colorOff, reading.Alarma4, texts.AL4);
    // The record must have been due at the stamp and still be due now; a flag cleared during the
    // reads cancels it.
    result.RecordDue = job.RecordDue && model.Paneles[idx].Grabar;
    qCDebug(lcPoll) << "poll" << n << "errors" << reading.ErroresConsulta << texts.VM << texts.SP
                    << texts.Pot;
    return result;
}

PollResult Consultar(InstrumentModel& model, TMoviraComm& comm) {
    const int n = model.AparatoConsultado.load();
    const std::optional<PollJob> job = pollJobFor(model, n);
    if (!job) {
        PollResult result;
        result.Panel.Instrument = n;
        return result;
    }
    const LineResults results = readInstrument(comm, model.EstadoPuerto.Handle, *job);
    return applyPoll(model, *job, results);
}

// ---- formatting ----

QString fixedPointText(qint32 value, DecimalScale d) {
    // More than 3 decimals are treated as none, and a divisor of zero or less as 1, which rules
    // out division by zero.
    const int decimales = d.Decimals <= 3 ? d.Decimals : 0;
    const qint64 divisor = d.Divisor > 0 ? d.Divisor : 1;
    qint64 scale = 1;
    for (int i = 0; i < decimales; ++i)
        scale *= 10;
    // value / divisor with `decimales` digits, rounded half away from zero
    // (exact whenever divisor is 10^decimales, as decimales() gives it).
    const qint64 num = static_cast<qint64>(value) * scale;
    const bool negative = num < 0;
    // Adding the divisor to the doubled number rounds halves up: 1235 with divisor 100 and one
    // decimal gives (24700 + 100) / 200 = 124, shown as 12.4.
    const qint64 magnitude = ((negative ? -num : num) * 2 + divisor) / (2 * divisor);
    QString text;
    // A negative value that rounds to zero loses its sign: -4 with divisor 100 and one decimal
    // shows 0.0.
    if (negative && magnitude != 0) text += QLatin1Char('-');
    text += QString::number(magnitude / scale);
    // Padding keeps leading zeros of the fraction: 1205 with divisor 100 and two decimals is 12
    // and 5, shown as 12.05, not 12.5.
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
    // The product is taken in 64 bits because value * 100 can exceed 32.
    return static_cast<qint32>(static_cast<qint64>(value) * 100 / fullScale);
}

ReadingBar barFor(qint32 value, qint32 fullScale) {
    ReadingBar b;
    b.Maximo = fullScale > 0 ? fullScale : 1;
    // The branch guarantees an upper bound of at least 1, as std::clamp needs bounds in order;
    // negative values show an empty bar.
    b.Progress = fullScale > 0 ? std::clamp(value, 0, b.Maximo) : 0;
    return b;
}
