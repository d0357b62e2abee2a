/*
 * Converts typed text to integers, working on decimal digits so that no fraction passes through
 * binary floating point. parseDecimalNumber splits the text into sign, digits and exponent;
 * scaleNumber multiplies the digit string, shifts it by the exponent and only then builds a 64-bit
 * value. Whole numbers take a separate path through parseInt32, integerFromText and wordFromText,
 * each building on the one before. Bad input gives an empty optional, except in the last two,
 * which throw ConversionError.
 */
#include "instruments/setpoint_value.h"

#include <limits>
#include <string>

namespace {

// ASCII digits only, where QChar::isDigit also takes those of other scripts; readDigits relies on
// this when it narrows to char.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads the digits at text[pos...] into digits; returns how many were read.
int readDigits(const QString& text, qsizetype& pos, QByteArray& digits) {
    int taken = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        digits.append(static_cast<char>(text[pos].unicode()));
        ++pos;
        ++taken;
    }
    return taken;
}

// Exponent digits beyond this count can only overflow or give zero.
constexpr int MaxExponent = 100000;

bool readExponent(const QString& text, qsizetype& pos, int& exponent) {
    bool negative = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-')))
        negative = text[pos++] == QLatin1Char('-');
    QByteArray digits;
    if (readDigits(text, pos, digits) == 0) return false;
    qint64 value = 0;
    // Clamping at every step keeps value * 10 within 64 bits however many digits are typed, and
    // leaves parseDecimalNumber room to subtract the fraction length.
    for (char d : digits)
        value = std::min<qint64>(value * 10 + (d - '0'), MaxExponent);
    exponent = static_cast<int>(negative ? -value : value);
    return true;
}

// Decimal digits times a small positive factor, as decimal digits.
std::string multiply(const QByteArray& digits, qint32 factor) {
    // Long multiplication from the last digit: "25" times 12 gives 60, writes 0 and carries 6,
    // then 24 + 6 = 30 writes 0 and carries 3, hence "300".
    std::string result;
    qint64 carry = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const qint64 p = static_cast<qint64>(digits[i] - '0') * factor + carry;
        result.insert(result.begin(), static_cast<char>('0' + p % 10));
        carry = p / 10;
    }
    while (carry > 0) {
        result.insert(result.begin(), static_cast<char>('0' + carry % 10));
        carry /= 10;
    }
    return result;
}

} // namespace

std::optional<DecimalNumber> parseDecimalNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype pos = 0;
    DecimalNumber number;
    if (pos < t.size() && (t[pos] == QLatin1Char('+') || t[pos] == QLatin1Char('-')))
        number.Negative = t[pos++] == QLatin1Char('-');
    QByteArray digits;
    int wholeDigits = readDigits(t, pos, digits);
    int fractionDigits = 0;
    if (pos < t.size() && t[pos] == QLatin1Char('.')) {
        ++pos;
        fractionDigits = readDigits(t, pos, digits);
    }
    if (wholeDigits + fractionDigits == 0) return std::nullopt;
    int exponent = 0;
    if (pos < t.size() && (t[pos] == QLatin1Char('e') || t[pos] == QLatin1Char('E'))) {
        ++pos;
        if (!readExponent(t, pos, exponent)) return std::nullopt;
    }
    if (pos != t.size()) return std::nullopt;

    // "0.050" arrives here as "0050" with three fraction digits and leaves as Digits "50",
    // Exponent -3.
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    number.Digits = digits.mid(first);
    number.Exponent = exponent - fractionDigits;
    if (number.Digits.isEmpty()) number.Exponent = 0;
    return number;
}

std::optional<qint64> scaleNumber(const DecimalNumber& number, qint32 multiplier) {
    if (multiplier <= 0) return std::nullopt;
    std::string product = multiply(number.Digits, multiplier);
    if (number.Exponent >= 0) {
        if (product.empty()) return 0;
        // A non-zero product times 10^20 or more cannot fit, so stopping here also bounds the
        // zeros appended below.
        if (number.Exponent > 19) return std::nullopt;
        product.append(static_cast<std::size_t>(number.Exponent), '0');
    } else {
        // Dropping the last digits truncates toward zero, whatever the sign.
        const auto dropped = static_cast<std::size_t>(-static_cast<qint64>(number.Exponent));
        product =
            dropped >= product.size() ? std::string() : product.substr(0, product.size() - dropped);
    }
    // Nothing is left when the exponent drops every digit: "0.5" times 1 is 5 with one digit
    // dropped, so 0.
    const std::size_t start = product.find_first_not_of('0');
    if (start == std::string::npos) return 0;
    product.erase(0, start);
    if (product.size() > 19) return std::nullopt;
    // 19 digits fit in an unsigned 64-bit value; check against the signed range.
    quint64 magnitude = 0;
    for (char d : product)
        magnitude = magnitude * 10 + static_cast<quint64>(d - '0');
    const quint64 limit = number.Negative
                              ? static_cast<quint64>(std::numeric_limits<qint64>::max()) + 1
                              : static_cast<quint64>(std::numeric_limits<qint64>::max());
    if (magnitude > limit) return std::nullopt;
    if (!number.Negative) return static_cast<qint64>(magnitude);
    // 2^63 has no positive qint64 to negate, so the minimum is returned directly.
    return magnitude == limit ? std::numeric_limits<qint64>::min()
                              : -static_cast<qint64>(magnitude);
}

std::optional<qint64> scaledValue(const QString& text, qint32 multiplier) {
    const auto number = parseDecimalNumber(text);
    if (!number) return std::nullopt;
    return scaleNumber(*number, multiplier);
}

std::optional<qint32> parseInt32(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    qsizetype pos = 0;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) ++pos;
    if (pos == t.size()) return std::nullopt;
    for (qsizetype i = pos; i < t.size(); ++i)
        if (!isDigit(t[i])) return std::nullopt;
    // The text is known to be an optional sign and digits here, so a failure of toInt means
    // overflow, as with "2147483648".
    bool ok = false;
    const qint32 v = t.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

qint32 integerFromText(const QString& text) {
    const auto v = parseInt32(text);
    if (!v)
        throw ConversionError(
            QStringLiteral("'%1' no es un valor entero válido").arg(text).toStdString());
    return *v;
}

quint16 wordFromText(const QString& text) {
    const qint32 v = integerFromText(text);
    // The upper bound is 65535 and not RegisterMax, so a word can be typed signed or unsigned: -1
    // and 65535 both give 0xFFFF.
    if (v < RegisterMin || v > 65535)
        throw ConversionError(
            QStringLiteral("'%1' no cabe en un registro del instrumento").arg(text).toStdString());
    return static_cast<quint16>(v & 0xFFFF);
}
