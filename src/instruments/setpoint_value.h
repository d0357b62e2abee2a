#pragma once
// Numbers typed by the operator for a register write. A decimal number is
// scaled on its digits as written, never through a binary double: "2.10"
// times 100 is exactly 210, where 2.1 * 100 in floating point truncates to 209.
//
// Number conversion errors are exceptions (TErrorConversion) that reach the
// application's general error handler.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

// A decimal number as written: value = (Negativo ? -1 : 1) * Digitos * 10^Escala.
struct TNumeroDecimal {
    bool Negativo = false;
    QByteArray Digitos; // significant digits without leading zeros; empty for zero
    int Escala = 0;
};

// Reads a number in the program's fixed notation: optional blanks, optional
// sign, digits with an optional "." fraction (at least one digit in all), an
// optional exponent (e or E, optional sign, digits), optional blanks. No
// thousands separator. Anything else is not a number.
std::optional<TNumeroDecimal> leerNumeroDecimal(const QString& texto);

// The number times multiplicador, truncated toward zero. Empty when the
// multiplier is not positive or the result does not fit in 64 bits.
std::optional<qint64> escalarNumero(const TNumeroDecimal& numero, qint32 multiplicador);

// leerNumeroDecimal followed by escalarNumero: ("2.10", 100) -> 210,
// ("12.34", 10) -> 123, ("-25.59", 10) -> -255, ("abc", 10) -> empty.
std::optional<qint64> valorEscalado(const QString& texto, qint32 multiplicador);

// Registers hold signed 16-bit values.
constexpr qint64 MinimoRegistro = -32768;
constexpr qint64 MaximoRegistro = 32767;
constexpr bool fitsRegister(qint64 v) {
    return v >= MinimoRegistro && v <= MaximoRegistro;
}

// The 16-bit word sent for a signed register value (two's complement).
constexpr quint16 registerWord(qint64 v) {
    return static_cast<quint16>(v & 0xFFFF);
}

class TErrorConversion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An integer written in decimal with an optional sign and surrounding blanks.
std::optional<qint32> leerEntero(const QString& texto);

// leerEntero, or TErrorConversion with the text "'<texto>' no es un valor entero válido".
qint32 enteroDeTexto(const QString& texto);

// An integer for a register write: enteroDeTexto, and TErrorConversion when it
// does not fit in 16 bits (-32768 to 65535).
quint16 palabraDeTexto(const QString& texto);
