#pragma once
// One simulated instrument: its register map with the program's default
// registers, a first-order process, and the fault it is told to show.
//
// Registers (values in tenths, since the decimals register says 1):
//   4096 measured value      4104 set point shown     4112 output power (0..1000)
//   4120 alarm 1 (deviation bar, 0..1000)   4122/4124/4126 alarms 2..4 (1000 = on)
//   4128 out of range (1 above, 2 below)    16440 decimals (1)
//   252 program, 268 segment, 300 segment time (programmers run a program)
//   4 SP1 (writing it moves the set point at 4104), 228 mode (0 auto, 2 manual),
//   236 manual power (percent x 10), and the parameter registers 6..246.
// Any other register reads 0 and keeps what is written.

#include "sim_fault.h"

#include <QHash>
#include <QSet>
#include <QtGlobal>

class SimInstrument {
public:
    enum class Kind { Controller, Programmer };

    SimInstrument(quint8 address, Kind kind);

    quint8 address() const { return m_address; }
    Kind kind() const { return m_kind; }

    quint16 read(quint16 reg) const { return m_regs.value(reg, 0); }
    // A write over the line; the registers derived from it follow at once.
    void write(quint16 reg, quint16 value);
    // A register fixed from outside: the process never changes it (a write
    // over the line still does).
    void pin(quint16 reg, quint16 value);

    // Advances the process by seconds. tau is the lag of the measured value.
    void step(double seconds, double tau);

    SimFault fault;

private:
    void setModelled(quint16 reg, qint32 value);
    qint32 signedReg(quint16 reg) const;

    quint8 m_address;
    Kind m_kind;
    QHash<quint16, quint16> m_regs;
    QSet<quint16> m_pinned;
    double m_pv = 200.0;         // measured value in tenths
    double m_segmentClock = 0.0; // seconds towards the next segment-time tick
};
