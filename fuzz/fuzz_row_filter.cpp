// A grid's filter value on its way to SQL: in the combined table of a real
// database made from the template, any column name and value either select
// rows holding that value or are refused with a reason of the program's own;
// the statement never fails in the database. Input: a byte choosing the
// column (and whether the rows are ordered by it as well), then the value;
// with the last choice the column's name is the text before the first line
// break.

#include "fuzz_database_support.h"
#include "tables/cell_rules.h"
#include "tables/combined_columns.h"
#include "tables/row_selection.h"

#include <QDate>
#include <QSqlQuery>

namespace {

const QString Table = QStringLiteral("COMBINADA");

void fillOnce(TDatabase& db) {
    static bool filled = false;
    if (filled) return;
    filled = true;
    const QString insert = QStringLiteral("INSERT INTO COMBINADA (Fecha, Hora, \"V_medido(Ins1)\", "
                                          "\"SP(Ins1)\", \"AL1(Ins2)\") VALUES (?, ?, ?, ?, ?)");
    const QList<QVariantList> rows = {
        {QStringLiteral("2024-01-05"), QStringLiteral("10:00:00"), QStringLiteral("25.5"),
         QStringLiteral("100"), QStringLiteral("0")},
        {QStringLiteral("2024-01-06"), QStringLiteral("10:00:10"), QStringLiteral("Err"),
         QStringLiteral("-1.5"), QStringLiteral("1")},
        {QStringLiteral("2024-02-29"), QStringLiteral("23:59:59"), QStringLiteral(" oF "),
         QVariant(), QStringLiteral("'; DROP TABLE COMBINADA; --")},
        {QVariant(), QStringLiteral(""), QStringLiteral("N.I."), QStringLiteral("1e3"),
         QStringLiteral("\"quoted\"")},
    };
    try {
        for (const QVariantList& row : rows)
            db.exec(insert, row);
    } catch (const TDatabaseError& e) {
        fuzz::fail("the rows cannot be inserted", e.text());
    }
}

QStringList candidateColumns(const RowSelection& rows) {
    QStringList columns = rows.tableColumns();
    for (int n = 1; n <= 3; ++n)
        columns += TDatabase::combinedColumns(n);
    columns << QStringLiteral("fecha") << QStringLiteral("id");
    return columns;
}

// Every selected row holds the value (as stored) in the column.
void checkRows(TDatabase& db, RowSelection& rows, const QString& column, const QString& value) {
    const QString name = rows.checkedColumn(column);
    const QString sql = rows.offsetSelect(rows.column(name), false);
    QSqlQuery query = db.exec(sql, {100, 0});
    const int keys = rows.keyParts();
    int seen = 0;
    while (query.next()) {
        ++seen;
        const QVariant held = query.value(keys);
        if (CellRules::isKey(name))
            fuzz::check(held.toLongLong() == value.trimmed().toLongLong(), "a key filtered wrongly");
        else if (value.isEmpty())
            fuzz::check(held.isNull() || held.toString().isEmpty(), "an empty filter kept a value");
        else
            fuzz::check(held.toString() == CellRules::stored(name, value), "a row that does not match",
                        value + QStringLiteral(" / ") + held.toString());
    }
    fuzz::check(seen == rows.count(), "the count differs from the rows read");

    // One pass of an export over the same rows, limited to the value's dates
    // when it reads as one (--from / --to of movira-cli export).
    const QDate date = QDate::fromString(value.trimmed(), QStringLiteral("dd/MM/yyyy"));
    rows.limitDates(date, date.addDays(1));
    QSqlQuery pass = db.exec(rows.fullPassSql(rows.tableColumns()), rows.fullPassValues());
    int passed = 0;
    while (pass.next())
        ++passed;
    fuzz::check(passed <= seen, "an export pass found rows the grid did not");
    if (!date.isValid()) fuzz::check(passed == seen, "an open export pass lost rows");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TDatabase& db = fuzz::database();
    fillOnce(db);
    RowSelection rows(db, Table);
    const QStringList columns = candidateColumns(rows);
    const int choice = data[0] & 0x7F;
    const bool ordered = (data[0] & 0x80) != 0;
    QString value = fuzz::text(data + 1, size - 1);
    QString column;
    if (choice < columns.size()) {
        column = columns.at(choice);
    } else {
        column = value.section(QLatin1Char('\n'), 0, 0);
        value = value.section(QLatin1Char('\n'), 1);
    }
    try {
        rows.filter(column, value);
        checkRows(db, rows, column, value);
        if (ordered) {
            rows.order(column);
            fuzz::check(rows.count() == 4, "an order lost rows");
        }
    } catch (const TDatabaseError& e) {
        fuzz::check(e.explanation() == e.text(), "a filter failed in the database", e.text());
        fuzz::check(!e.text().isEmpty(), "a refusal without a reason");
    }
    return 0;
}
