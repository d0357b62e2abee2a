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

// The link, handle, address and CRC choice of instrument N.
struct Target {
    TMoviraComm& link;
    TPortHandle handle;
    quint8 address;
    bool crc;

    TCommResult fn1(qint32 reg) { return link.ReadFn1(handle, address, low16(reg), 0, crc); }
    TCommResult fn5(qint32 reg, quint16 value) {
        return link.WriteFn5(handle, address, low16(reg), value, crc);
    }
    TCommResult fn6(qint32 reg, quint16 value) {
        return link.WriteFn6(handle, address, low16(reg), value, crc);
    }
};

Target target(InstrumentModel& m, TMoviraComm& link, int n) {
    const auto i = static_cast<std::size_t>(n);
    return {link, m.EstadoPuerto.Handle, m.Paneles[i].Direccion, m.Avanzadas1[i].CRC};
}

} // namespace

SetPointResult writeSetPoint(InstrumentModel& model, TMoviraComm& link, int n,
                             const DecimalNumber& value) {
    const TAvanzadas1& a = model.Avanzadas1[static_cast<std::size_t>(n)];
    Target t = target(model, link, n);
    const TCommResult sensor = t.fn1(a.Sensor);
    if (!sensor.Ok) return SetPointResult::ReadFailed;
    const DecimalScale d = decimales(sensor.Value, a.Sensor);
    const auto scaled = scaleNumber(value, d.Divisor);
    // A value the 16-bit register cannot hold would reach the instrument
    // wrapped around.
    if (!scaled || !fitsRegister(*scaled)) return SetPointResult::OutOfRange;
    qCDebug(lcCommands) << "set point" << n << "->" << *scaled;
    t.fn6(model.Avanzadas2[static_cast<std::size_t>(n)].SP1, registerWord(*scaled));
    return SetPointResult::Written;
}

bool writeManualPower(InstrumentModel& model, TMoviraComm& link, int n, int percent) {
    if (percent < 0 || percent > MaxPercent) return false;
    Target t = target(model, link, n);
    const bool mode = t.fn5(ModeRegister, ModeManual).Ok;
    QThread::msleep(ModePauseMs);
    const bool power = t.fn5(ManualPowerRegister, static_cast<quint16>(percent * 10)).Ok;
    return mode && power;
}

bool writeAutomaticPower(InstrumentModel& model, TMoviraComm& link, int n) {
    return target(model, link, n).fn5(ModeRegister, ModeAutomatic).Ok;
}

bool writeProgram(InstrumentModel& model, TMoviraComm& link, int n, const QString& program,
                  const QString& segment, const QString& time) {
    const TAvanzadas1& a = model.Avanzadas1[static_cast<std::size_t>(n)];
    Target t = target(model, link, n);
    bool ok = t.fn5(a.NProg, wordFromText(program)).Ok;
    ok = t.fn5(a.NSeg, wordFromText(segment)).Ok && ok;
    ok = t.fn6(a.Temp, wordFromText(time)).Ok && ok;
    return ok;
}
