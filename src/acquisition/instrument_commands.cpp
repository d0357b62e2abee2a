/*
 * Carries out operator commands as short sequences of reads and writes over the serial link. Each
 * command takes its address, CRC setting and register numbers from an InstrumentTarget, which
 * instrumentTarget copies out of the model beforehand, so the transactions never touch the model.
 * Nothing is kept between calls, and no command retries or undoes a write that has gone out.
 */
#include "acquisition/instrument_commands.h"

#include "acquisition/decimales.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"

#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcCommands, "movira.acquisition.commands", QtWarningMsg)

namespace {

constexpr int ModePauseMs = 3;
constexpr int MaxPercent = 100;

quint16 low16(qint32 r) {
    return static_cast<quint16>(r & 0xFFFF);
}

// Turns the conversion's exception into an empty value, which writeProgram takes as the place to
// stop.
std::optional<quint16> wordOrNothing(const QString& text) {
    try {
        return wordFromText(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

} // namespace

InstrumentTarget instrumentTarget(const InstrumentModel& model, int n) {
    const auto i = static_cast<std::size_t>(n);
    const TAvanzadas1& a = model.Avanzadas1[i];
    return {model.Paneles[i].Direccion,
            a.CRC,
            a.Sensor,
            model.Avanzadas2[i].SP1,
            a.NProg,
            a.NSeg,
            a.Temp};
}

SetPointResult writeSetPoint(TMoviraComm& link, TPortHandle h, const InstrumentTarget& t,
                             const DecimalNumber& value) {
    const TCommResult sensor = link.ReadFn1(h, t.Address, low16(t.Sensor), 0, t.Crc);
    if (!sensor.Ok) return SetPointResult::ReadFailed;
    const DecimalScale d = decimales(sensor.Value, t.Sensor);
    // With a divisor of 10, a typed 12.5 becomes 125.
    const auto scaled = scaleNumber(value, d.Divisor);
    // A value the 16-bit register cannot hold would reach the instrument
    // wrapped around.
    if (!scaled || !fitsRegister(*scaled)) return SetPointResult::OutOfRange;
    qCDebug(lcCommands) << "set point at" << t.Address << "->" << *scaled;
    link.WriteFn6(h, t.Address, low16(t.SetPoint), registerWord(*scaled), t.Crc);
    return SetPointResult::Written;
}

bool writeManualPower(TMoviraComm& link, TPortHandle h, const InstrumentTarget& t, int percent) {
    // Checked before the mode is touched, so a bad percentage cannot leave the output in manual.
    if (percent < 0 || percent > MaxPercent) return false;
    const bool mode = link.WriteFn5(h, t.Address, ModeRegister, ModeManual, t.Crc).Ok;
    QThread::msleep(ModePauseMs);
    // Sent even when the mode write failed; the result is true only if both succeeded. 45 percent
    // goes out as 450.
    const bool power =
        link.WriteFn5(h, t.Address, ManualPowerRegister, static_cast<quint16>(percent * 10), t.Crc)
            .Ok;
    return mode && power;
}

bool writeAutomaticPower(TMoviraComm& link, TPortHandle h, const InstrumentTarget& t) {
    return link.WriteFn5(h, t.Address, ModeRegister, ModeAutomatic, t.Crc).Ok;
}

ProgramWords programWords(const QString& program, const QString& segment, const QString& time) {
    return {wordOrNothing(program), wordOrNothing(segment), wordOrNothing(time)};
}

bool writeProgram(TMoviraComm& link, TPortHandle h, const InstrumentTarget& t,
                  const ProgramWords& words) {
    if (!words.Program) return false;
    bool ok = link.WriteFn5(h, t.Address, low16(t.Program), *words.Program, t.Crc).Ok;
    if (!words.Segment) return false;
    // The write stands before "&& ok" so that an earlier failure does not short-circuit it: only a
    // missing word ends the sequence.
    ok = link.WriteFn5(h, t.Address, low16(t.Segment), *words.Segment, t.Crc).Ok && ok;
    if (!words.SegmentTime) return false;
    ok = link.WriteFn6(h, t.Address, low16(t.SegmentTime), *words.SegmentTime, t.Crc).Ok && ok;
    return ok;
}
