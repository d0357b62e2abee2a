#include "instruments/setpoint_value.h"

#include <limits>
#include <string>

namespace {

bool esDigito(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads the digits at texto[pos...] into digitos; returns how many were read.
int leerDigitos(const QString& texto, qsizetype& pos, QByteArray& digitos) {
    int leidos = 0;
    while (pos < texto.size() && esDigito(texto[pos])) {
        digitos.append(static_cast<char>(texto[pos].unicode()));
        ++pos;
        ++leidos;
    }
    return leidos;
}

// Exponent digits beyond this count can only overflow or give zero.
constexpr int MaxExponente = 100000;

bool leerExponente(const QString& texto, qsizetype& pos, int& exponente) {
    bool negativo = false;
    if (pos < texto.size() && (texto[pos] == QLatin1Char('+') || texto[pos] == QLatin1Char('-')))
        negativo = texto[pos++] == QLatin1Char('-');
    QByteArray digitos;
    if (leerDigitos(texto, pos, digitos) == 0) return false;
    qint64 valor = 0;
    for (char d : digitos)
        valor = std::min<qint64>(valor * 10 + (d - '0'), MaxExponente);
    exponente = static_cast<int>(negativo ? -valor : valor);
    return true;
}

// Decimal digits times a small positive factor, as decimal digits.
std::string multiplicar(const QByteArray& digitos, qint32 factor) {
    std::string resultado;
    qint64 acarreo = 0;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        const qint64 p = static_cast<qint64>(digitos[i] - '0') * factor + acarreo;
        resultado.insert(resultado.begin(), static_cast<char>('0' + p % 10));
        acarreo = p / 10;
    }
    while (acarreo > 0) {
        resultado.insert(resultado.begin(), static_cast<char>('0' + acarreo % 10));
        acarreo /= 10;
    }
    return resultado;
}

} // namespace

std::optional<TNumeroDecimal> leerNumeroDecimal(const QString& texto) {
    const QString t = texto.trimmed();
    qsizetype pos = 0;
    TNumeroDecimal numero;
    if (pos < t.size() && (t[pos] == QLatin1Char('+') || t[pos] == QLatin1Char('-')))
        numero.Negativo = t[pos++] == QLatin1Char('-');
    QByteArray digitos;
    int enteros = leerDigitos(t, pos, digitos);
    int fraccion = 0;
    if (pos < t.size() && t[pos] == QLatin1Char('.')) {
        ++pos;
        fraccion = leerDigitos(t, pos, digitos);
    }
    if (enteros + fraccion == 0) return std::nullopt;
    int exponente = 0;
    if (pos < t.size() && (t[pos] == QLatin1Char('e') || t[pos] == QLatin1Char('E'))) {
        ++pos;
        if (!leerExponente(t, pos, exponente)) return std::nullopt;
    }
    if (pos != t.size()) return std::nullopt;

    qsizetype primero = 0;
    while (primero < digitos.size() && digitos[primero] == '0')
        ++primero;
    numero.Digitos = digitos.mid(primero);
    numero.Escala = exponente - fraccion;
    if (numero.Digitos.isEmpty()) numero.Escala = 0;
    return numero;
}

std::optional<qint64> escalarNumero(const TNumeroDecimal& numero, qint32 multiplicador) {
    if (multiplicador <= 0) return std::nullopt;
    std::string producto = multiplicar(numero.Digitos, multiplicador);
    if (numero.Escala >= 0) {
        if (producto.empty()) return 0;
        if (numero.Escala > 19) return std::nullopt;
        producto.append(static_cast<std::size_t>(numero.Escala), '0');
    } else {
        // Dropping the last digits truncates toward zero, whatever the sign.
        const auto quitar = static_cast<std::size_t>(-static_cast<qint64>(numero.Escala));
        producto = quitar >= producto.size() ? std::string()
                                             : producto.substr(0, producto.size() - quitar);
    }
    const std::size_t inicio = producto.find_first_not_of('0');
    if (inicio == std::string::npos) return 0;
    producto.erase(0, inicio);
    if (producto.size() > 19) return std::nullopt;
    // 19 digits fit in an unsigned 64-bit value; check against the signed range.
    quint64 magnitud = 0;
    for (char d : producto)
        magnitud = magnitud * 10 + static_cast<quint64>(d - '0');
    const quint64 limite = numero.Negativo
                               ? static_cast<quint64>(std::numeric_limits<qint64>::max()) + 1
                               : static_cast<quint64>(std::numeric_limits<qint64>::max());
    if (magnitud > limite) return std::nullopt;
    if (!numero.Negativo) return static_cast<qint64>(magnitud);
    return magnitud == limite ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(magnitud);
}

std::optional<qint64> valorEscalado(const QString& texto, qint32 multiplicador) {
    const auto numero = leerNumeroDecimal(texto);
    if (!numero) return std::nullopt;
    return escalarNumero(*numero, multiplicador);
}

std::optional<qint32> leerEntero(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return std::nullopt;
    qsizetype pos = 0;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) ++pos;
    if (pos == t.size()) return std::nullopt;
    for (qsizetype i = pos; i < t.size(); ++i)
        if (!esDigito(t[i])) return std::nullopt;
    bool ok = false;
    const qint32 v = t.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

qint32 enteroDeTexto(const QString& texto) {
    const auto v = leerEntero(texto);
    if (!v)
        throw TErrorConversion(
            QStringLiteral("'%1' no es un valor entero válido").arg(texto).toStdString());
    return *v;
}

quint16 palabraDeTexto(const QString& texto) {
    const qint32 v = enteroDeTexto(texto);
    if (v < MinimoRegistro || v > 65535)
        throw TErrorConversion(
            QStringLiteral("'%1' no cabe en un registro del instrumento").arg(texto).toStdString());
    return static_cast<quint16>(v & 0xFFFF);
}
