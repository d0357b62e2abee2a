#pragma once
// InstrumentSettings: every setting of one instrument that the properties
// dialog edits (recording interval, bus address, what is read and how the
// panel shows it, the parameter catalogue), taken from the model, checked and
// stored back in one step.
//
// The dialog reads every number field first and stores only when all of them
// hold a number in range, so a typing error never leaves an instrument half
// changed. The checks are here so that they run without a window.

#include "instruments/instrument_model.h"

#include <QString>

#include <optional>

struct InstrumentSettings {
    quint16 Barrido = 60;
    quint8 ID = 0;
    TAvanzadas1 Avanzadas1;
    Tavanzadas2 Avanzadas2;

    // The settings instrument n has now.
    static InstrumentSettings of(const InstrumentModel& model, int n);

    // Stores into instrument n, in the dialog's order: the interval (a changed
    // one restarts the count towards the next record), the address, the
    // readable values, the catalogue (ST1 and ST2 always named "ST1" and
    // "ST2"), and the address the panel's transactions use.
    void storeInto(InstrumentModel& model, int n) const;
};

// Ranges of the number fields: a bus address is one byte, a register number
// one 16-bit word, and full scales and thresholds are compared with readings
// that are signed 16-bit values.
constexpr qint32 AddressMin = 0;
constexpr qint32 AddressMax = 255;
constexpr qint32 RegisterNumberMin = 0;
constexpr qint32 RegisterNumberMax = 65535;
constexpr qint32 ReadingMin = -32768;
constexpr qint32 ReadingMax = 32767;

// What reading one number field gave: its value, or why it was refused.
struct IntegerField {
    std::optional<qint32> Value;
    QString Error; // Spanish, naming the field; empty when Value is set
};

// Reads the text of the field called `name` as a whole number from min to
// max: optional blanks and sign, decimal digits. Empty text, letters,
// decimals (with "." or ","), and numbers out of range are refused.
IntegerField readIntegerField(const QString& name, const QString& text, qint32 min, qint32 max);
