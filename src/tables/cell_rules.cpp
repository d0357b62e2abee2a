/*
 * Picks the rule for a cell from its column's name, ignoring case, and uses it to check typed text
 * and convert it between its shown and stored forms. refusal() comes first; when it answers with
 * an empty string, stored() turns the same text into what is saved. stored() checks nothing
 * itself.
 */
#include "tables/cell_rules.h"

#include "storage/database.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QTime>

#include <cmath>

namespace {

bool named(const QString& column, const char* name) {
    return column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

// The columns the recorder fills with readings, in the instrument tables and
// in the combined one ("V_medido(Ins3)" ...).
bool CellRules::isReading(const QString& column) {
    static const QStringList prefixes = {
        QStringLiteral("Valor_medido"), QStringLiteral("Set_point"), QStringLiteral("Potencia"),
        QStringLiteral("Alarma_"),      QStringLiteral("V_medido("), QStringLiteral("SP("),
        QStringLiteral("Pot("),         QStringLiteral("AL1("),      QStringLiteral("AL2("),
        QStringLiteral("AL3("),         QStringLiteral("AL4(")};
    for (const QString& p : prefixes) {
        // Prefixes ending in a parenthesis match only the combined form: "SP(Ins2)" is a reading,
        // a column called "Spare" is not.
        if (column.startsWith(p, Qt::CaseInsensitive)) return true;
    }
    return false;
}

namespace {

// What the recorder stores when a value cannot be read or is out of range.
bool isMarker(const QString& text) {
    static const QStringList markers = {QStringLiteral("Err"), QStringLiteral("N.I."),
                                        QStringLiteral(" oF "), QStringLiteral(" uF ")};
    // The match is exact, including case and the spaces inside " oF ", so callers must pass the
    // text untrimmed.
    return markers.contains(text);
}

bool isNumber(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // The parser also accepts words such as "inf" and "nan", which are no readings.
    return ok && std::isfinite(v);
}

} // namespace

bool CellRules::isKey(const QString& column) {
    return named(column, "Id");
}

QString CellRules::shown(const QString& column, const QString& stored) {
    return named(column, "Fecha") ? TDatabase::dateFromIso(stored) : stored;
}

QString CellRules::refusal(const QString& column, const QString& text) {
    if (isKey(column)) return QStringLiteral("La columna %1 no se puede modificar").arg(column);
    if (named(column, "Fecha")) {
        // Only a date that is stored as one (dateToIso converts it) is a date.
        const QString typed = text.trimmed();
        // 31/02/2024 fails the first test. The second refuses a text that dateToIso hands back
        // unchanged, which would otherwise be stored unconverted.
        if (!QDate::fromString(typed, QStringLiteral("dd/MM/yyyy")).isValid() ||
            TDatabase::dateToIso(typed) == typed)
            return QStringLiteral("\"%1\" no es una fecha válida (dd/mm/aaaa)").arg(text);
        return {};
    }
    if (named(column, "Hora")) {
        if (!QTime::fromString(text.trimmed(), QStringLiteral("hh:mm:ss")).isValid())
            return QStringLiteral("\"%1\" no es una hora válida (hh:mm:ss)").arg(text);
        return {};
    }
    // An empty text passes, so a reading can be cleared; one made only of spaces does not, as it
    // is neither empty nor a number.
    if (isReading(column) && !text.isEmpty() && !isMarker(text) && !isNumber(text))
        return QStringLiteral("\"%1\" no es un valor válido para %2: escriba un número con "
                              "punto decimal (por ejemplo 12.5)")
            .arg(text, column);
    return {};
}

QString CellRules::stored(const QString& column, const QString& text) {
    if (named(column, "Fecha")) return TDatabase::dateToIso(text.trimmed());
    if (named(column, "Hora")) return text.trimmed();
    // " 12.5 " is stored as "12.5", but a marker falls through to keep its spaces and still be
    // recognised later.
    if (isReading(column) && !isMarker(text)) return text.trimmed();
    return text;
}
