/*
 * Models one instrument as a map of 16-bit registers driven by a simple heating model. step()
 * derives the power from set point and temperature, moves the temperature towards the level that
 * power sustains, and stores the results as registers. write() and pin() set registers directly; a
 * pinned one then holds against step(), which stores through setModelled(). m_pv keeps the
 * temperature unrounded between steps, so the small changes of short steps are not lost.
 */
#include "sim_instrument.h"

#include <algorithm>
#include <cmath>

namespace reg {
constexpr quint16 SP1 = 4;
constexpr quint16 AL1 = 12;
constexpr quint16 AL2 = 14;
constexpr quint16 Mode = 228;
constexpr quint16 ManualPower = 236;
constexpr quint16 NProg = 252;
constexpr quint16 NSeg = 268;
constexpr quint16 Temp = 300;
constexpr quint16 VActual = 4096;
constexpr quint16 SetPointL = 4104;
constexpr quint16 Potencia = 4112;
constexpr quint16 Alarma1 = 4120;
constexpr quint16 Alarma2 = 4122;
constexpr quint16 Alarma3 = 4124;
constexpr quint16 Alarma4 = 4126;
constexpr quint16 FueraRango = 4128;
constexpr quint16 Sensor = 16440;
} // namespace reg

namespace {

constexpr double Ambient = 200.0;        // 20.0 degrees
constexpr double FullPowerRise = 4000.0; // full power settles 400.0 degrees above ambient
constexpr double Gain = 5.0;             // power per tenth of deviation (band 20.0 degrees)
constexpr double RangeHigh = 13000.0;
constexpr double RangeLow = -1990.0;
constexpr int SegmentSeconds = 60;
constexpr int Segments = 8;

// Saturates, then stores two's complement: -5 becomes 65531, which signedReg() reads back as -5,
// and 40000 becomes 32767.
quint16 word(qint32 v) {
    return static_cast<quint16>(std::clamp(v, -32768, 32767) & 0xFFFF);
}

} // namespace

SimInstrument::SimInstrument(quint8 address, Kind kind) : m_address(address), m_kind(kind) {
    // Parameter registers SP1..ST2 with plausible settings.
    const std::pair<quint16, qint32> params[] = {
        {4, 250},  {6, 0},    {12, 50}, {14, 50}, {164, 0}, {166, 0}, {180, 240}, {182, 240},
        {188, 60}, {190, 60}, {28, 10}, {30, 10}, {36, 5},  {38, 5},  {244, 1},   {246, 0},
    };
    for (const auto& [r, v] : params)
        m_regs.insert(r, word(v));
    m_regs.insert(reg::Sensor, 1);
    m_regs.insert(reg::Mode, 0);
    m_regs.insert(reg::ManualPower, 0);
    m_regs.insert(reg::SetPointL, m_regs.value(reg::SP1));
    m_regs.insert(reg::VActual, word(static_cast<qint32>(m_pv)));
    if (m_kind == Kind::Programmer) {
        m_regs.insert(reg::NProg, 1);
        m_regs.insert(reg::NSeg, 1);
        m_regs.insert(reg::Temp, SegmentSeconds);
    }
    // With no time elapsed this only fills in the derived registers, such as power and alarms.
    step(0.0, 1.0);
}

qint32 SimInstrument::signedReg(quint16 r) const {
    return static_cast<qint16>(m_regs.value(r, 0));
}

void SimInstrument::setModelled(quint16 r, qint32 value) {
    if (!m_pinned.contains(r)) m_regs.insert(r, word(value));
}

void SimInstrument::write(quint16 r, quint16 value) {
    m_regs.insert(r, value);
    // step() works from SetPointL, not SP1, so a new SP1 has to be copied there to take effect.
    if (r == reg::SP1) m_regs.insert(reg::SetPointL, value);
    // Carried into the model too, or the next step would overwrite the register with the old
    // temperature.
    if (r == reg::VActual) m_pv = static_cast<qint16>(value);
}

void SimInstrument::pin(quint16 r, quint16 value) {
    m_pinned.insert(r);
    write(r, value);
}

void SimInstrument::step(double seconds, double tau) {
    const double sp = signedReg(reg::SetPointL);
    const bool manual = signedReg(reg::Mode) == 2;
    // Proportional only, so the temperature settles short of the set point: for 250 at about
    // 247.6, where a power of about 12 sustains just that level.
    const double power = manual ? std::clamp<double>(signedReg(reg::ManualPower), 0.0, 1000.0)
                                : std::clamp((sp - m_pv) * Gain, 0.0, 1000.0);
    if (m_pinned.contains(reg::VActual)) {
        m_pv = signedReg(reg::VActual);
    } else if (seconds > 0.0) {
        const double target = Ambient + power / 1000.0 * FullPowerRise;
        // The exact solution for a constant target, so a long step cannot overshoot it; the floor
        // on tau avoids a division by zero.
        m_pv += (target - m_pv) * (1.0 - std::exp(-seconds / std::max(tau, 0.001)));
    }
    const qint32 pv = static_cast<qint32>(std::lround(m_pv));
    setModelled(reg::VActual, pv);
    setModelled(reg::Potencia, static_cast<qint32>(std::lround(power)));
    setModelled(reg::Alarma1, std::min<qint32>(std::abs(pv - static_cast<qint32>(sp)) * 10, 1000));
    setModelled(reg::Alarma2, pv > sp + signedReg(reg::AL1) ? 1000 : 0);
    setModelled(reg::Alarma3, pv < sp - signedReg(reg::AL2) ? 1000 : 0);
    setModelled(reg::Alarma4, 0);
    setModelled(reg::FueraRango, m_pv > RangeHigh ? 1 : m_pv < RangeLow ? 2 : 0);

    // A programmer with a program selected counts its segment time down and
    // moves to the next segment when it reaches 0.
    if (m_kind != Kind::Programmer || signedReg(reg::NProg) <= 0) return;
    m_segmentClock += seconds;
    // Whole seconds are counted and the rest is carried over: a first step of 2.5 s counts 2 and
    // keeps 0.5.
    while (m_segmentClock >= 1.0) {
        m_segmentClock -= 1.0;
        qint32 left = signedReg(reg::Temp) - 1;
        if (left <= 0) {
            // Segments run from 1 to 8 and wrap: 3 gives 4, and 8 gives 1.
            setModelled(reg::NSeg, signedReg(reg::NSeg) % Segments + 1);
            left = SegmentSeconds;
        }
        setModelled(reg::Temp, left);
    }
}
