#pragma once
// What an operator can make an instrument do: write its set point, put its
// output in manual with a given power or back in automatic, and write its
// program. The panel, the properties dialog, the command-line tool and a
// service all call these. The instrument's registers are copied from the model
// first (instrumentTarget, on the model's thread), so that the writes can run
// on whichever thread owns the line (AcquisitionSession::submit).
//
// Transactions never throw.

#include "instruments/link_types.h"
#include "instruments/setpoint_value.h"

#include <QString>

#include <optional>

class InstrumentModel;
class TMoviraComm;

// Registers of the output mode and of the manual power, and their values.
constexpr quint16 ModeRegister = 228;
constexpr quint16 ManualPowerRegister = 236;
constexpr quint16 ModeManual = 2;
constexpr quint16 ModeAutomatic = 0;

// Instrument N's address and the registers the commands use.
struct InstrumentTarget {
    quint8 Address = 0;
    bool Crc = true;
    qint32 Sensor = 0, SetPoint = 0, Program = 0, Segment = 0, SegmentTime = 0;
};
InstrumentTarget instrumentTarget(const InstrumentModel& model, int n);

enum class SetPointResult {
    Written,    // the set point went out (the write's own reply is not judged)
    ReadFailed, // the sensor's decimals could not be read: nothing written
    OutOfRange, // the scaled value does not fit the 16-bit register: nothing written
};

// Writes a set point typed as a decimal number: reads the sensor first for
// its decimals, scales the typed digits by the divisor (never through binary
// floating point) and writes the set-point register SP1.
SetPointResult writeSetPoint(TMoviraComm& link, TPortHandle handle, const InstrumentTarget& t,
                             const DecimalNumber& value);

// Manual output at percent (0..100) of full power: the mode register, the
// instrument's 3 ms pause, then the power in tenths. False when percent is
// out of range (nothing written) or a write failed.
bool writeManualPower(TMoviraComm& link, TPortHandle handle, const InstrumentTarget& t,
                      int percent);
// Back to automatic output. False when the write failed.
bool writeAutomaticPower(TMoviraComm& link, TPortHandle handle, const InstrumentTarget& t);

// Program, segment and segment time, written in that order. A value missing
// (it was typed wrong) ends the writes there: the values before it have gone
// out. False when a write failed or a value was missing.
struct ProgramWords {
    std::optional<quint16> Program, Segment, SegmentTime;
};
// The words of the typed texts; a text that is no 16-bit integer gives none.
ProgramWords programWords(const QString& program, const QString& segment, const QString& time);
bool writeProgram(TMoviraComm& link, TPortHandle handle, const InstrumentTarget& t,
                  const ProgramWords& words);
