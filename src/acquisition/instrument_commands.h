#pragma once
// What an operator can make an instrument do: write its set point, put its
// output in manual with a given power or back in automatic, and write its
// program. The panel, the properties dialog, the command-line tool and a
// service all call these, on the thread that owns the link, with the line open.
//
// Transactions never throw; a number that cannot be sent is a ConversionError.

#include "instruments/setpoint_value.h"

#include <QString>

class InstrumentModel;
class TMoviraComm;

// Registers of the output mode and of the manual power, and their values.
constexpr quint16 ModeRegister = 228;
constexpr quint16 ManualPowerRegister = 236;
constexpr quint16 ModeManual = 2;
constexpr quint16 ModeAutomatic = 0;

enum class SetPointResult {
    Written,    // the set point went out (the write's own reply is not judged)
    ReadFailed, // the sensor's decimals could not be read: nothing written
    OutOfRange, // the scaled value does not fit the 16-bit register: nothing written
};

// Writes a set point typed as a decimal number to instrument N: reads the
// sensor first for its decimals, scales the typed digits by the divisor
// (never through binary floating point) and writes the set-point register SP1.
SetPointResult writeSetPoint(InstrumentModel& model, TMoviraComm& link, int n,
                             const DecimalNumber& value);

// Manual output at percent (0..100) of full power: the mode register, the
// instrument's 3 ms pause, then the power in tenths. False when percent is
// out of range (nothing written) or a write failed.
bool writeManualPower(InstrumentModel& model, TMoviraComm& link, int n, int percent);
// Back to automatic output. False when the write failed.
bool writeAutomaticPower(InstrumentModel& model, TMoviraComm& link, int n);

// Program, segment and segment time as typed, written in that order. Each is
// converted just before its own write, so a segment that is not an integer
// throws ConversionError after the program has gone out. False when a write failed.
bool writeProgram(InstrumentModel& model, TMoviraComm& link, int n, const QString& program,
                  const QString& segment, const QString& time);
