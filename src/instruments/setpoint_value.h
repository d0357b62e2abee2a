#pragma once
// Numbers typed by the operator for a register write. A decimal number is
// scaled on its digits as written, never through a binary double: "2.10"
// times 100 is exactly 210, where 2.1 * 100 in floating point truncates to 209.
//
// Number conversion errors are exceptions (ConversionError) that reach the
// application's general error handler.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

// A decimal number as written: value = (Negative ? -1 : 1) * Digits * 10^Exponent.
struct DecimalNumber {
    bool Negative = false;
    QByteArray Digits; // significant digits without leading zeros; empty for zero
    int Exponent = 0;
};

// Reads a number in the program's fixed notation: optional blanks, optional
// sign, digits with an optional "." fraction (at least one digit in all), an
// optional exponent (e or E, optional sign, digits), optional blanks. No
// thousands separator. Anything else is not a number.
std::optional<DecimalNumber> parseDecimalNumber(const QString& text);

// The number times multiplier, truncated toward zero. Empty when the
// multiplier is not positive or the result does not fit in 64 bits.
std::optional<qint64> scaleNumber(const DecimalNumber& number, qint32 multiplier);

// parseDecimalNumber followed by scaleNumber: ("2.10", 100) -> 210,
// ("12.34", 10) -> 123, ("-25.59", 10) -> -255, ("abc", 10) -> empty.
std::optional<qint64> scaledValue(const QString& text, qint32 multiplier);

// Registers hold signed 16-bit values.
constexpr qint64 RegisterMin = -32768;
constexpr qint64 RegisterMax = 32767;
constexpr bool fitsRegister(qint64 v) {
    return v >= RegisterMin && v <= RegisterMax;
}

// The 16-bit word sent for a signed register value (two's complement).
constexpr quint16 registerWord(qint64 v) {
    return static_cast<quint16>(v & 0xFFFF);
}

class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An integer written in decimal with an optional sign and surrounding blanks.
std::optional<qint32> parseInt32(const QString& text);

// parseInt32, or ConversionError with the text "'<texto>' no es un valor entero válido".
qint32 integerFromText(const QString& text);

// An integer for a register write: integerFromText, and ConversionError when it
// does not fit in 16 bits (-32768 to 65535).
quint16 wordFromText(const QString& text);
