/*
 * Copies one instrument's editable settings out of the model and back, and checks the number
 * fields typed for them. The copy is independent of the model, so edits reach it only through
 * storeInto. Both directions index the arrays with n unchecked, so n must be an existing
 * instrument.
 */
#include "instruments/instrument_settings.h"

#include <QRegularExpression>

InstrumentSettings InstrumentSettings::of(const InstrumentModel& model, int n) {
    const auto i = static_cast<std::size_t>(n);
    InstrumentSettings s;
    s.Barrido = model.ArrayConfig[i].Barrido;
    s.ID = model.ArrayConfig[i].ID;
    s.Avanzadas1 = model.Avanzadas1[i];
    s.Avanzadas2 = model.Avanzadas2[i];
    return s;
}

void InstrumentSettings::storeInto(InstrumentModel& model, int n) const {
    const auto i = static_cast<std::size_t>(n);
    TarrayConfig& c = model.ArrayConfig[i];
    // Only a changed interval resets the counter; storing other settings leaves the progress
    // towards the next record alone.
    if (c.Barrido != Barrido) {
        c.Barrido = Barrido;
        model.ContadorBarrido[i] = 0;
    }
    c.ID = ID;
    model.Avanzadas1[i] = Avanzadas1;
    Tavanzadas2& a2 = model.Avanzadas2[i];
    a2 = Avanzadas2;
    // The lists ST1 and ST2 have no name field of their own.
    a2.ST1NAME = QStringLiteral("ST1");
    a2.ST2NAME = QStringLiteral("ST2");
    // The panel state holds its own copy of the address, which would otherwise stay at the old
    // one.
    model.Paneles[i].Direccion = ID;
}

IntegerField readIntegerField(const QString& name, const QString& text, qint32 min, qint32 max) {
    static const QRegularExpression integer(QStringLiteral("^\\s*([+-]?)(\\d+)\\s*$"));
    const QString range = QStringLiteral("entre %1 y %2").arg(min).arg(max);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {std::nullopt, QStringLiteral("El campo \"%1\" está vacío: ingrese un número "
                                             "entero %2.")
                                  .arg(name, range)};
    const QRegularExpressionMatch m = integer.match(text);
    if (!m.hasMatch())
        return {std::nullopt, QStringLiteral("El campo \"%1\" debe tener un número entero %2, "
                                             "sin letras ni decimales (\"%3\" no lo es).")
                                  .arg(name, range, trimmed)};
    // Leading zeros do not make a number too large; many digits do.
    QString digits = m.captured(2);
    // Stops at one digit, so "000" becomes "0" and not empty text.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // Ten digits are enough for any qint32 and always fit a qint64, so the range check below
    // compares the true number without wrapping. "-0040" becomes "40", then 40, then -40.
    bool ok = digits.size() <= 10;
    qint64 value = ok ? digits.toLongLong(&ok) : 0;
    if (m.captured(1) == QLatin1String("-")) value = -value;
    if (!ok || value < min || value > max)
        return {std::nullopt, QStringLiteral("El valor %1 del campo \"%2\" está fuera de rango: "
                                             "debe estar %3.")
                                  .arg(trimmed, name, range)};
    return {static_cast<qint32>(value), QString()};
}
