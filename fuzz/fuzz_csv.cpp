// The CSV export: any cell values (and titles) written through the export of
// a real database's rows, then read back by a strict RFC 4180 reader, give
// the same values (a date column shown as the grid shows it, a missing value
// as an empty field). Input: a byte choosing the separator, then the titles
// and cells separated by NUL bytes, three to a row.

#include "fuzz_database_support.h"
#include "tables/csv_export.h"

#include <QBuffer>
#include <QSqlQuery>

#include <optional>

namespace {

const QStringList Columns = {QStringLiteral("Texto"), QStringLiteral("Fecha"),
                             QStringLiteral("V_medido(Ins1)")};
using Rows = QList<QStringList>;

void makeTableOnce(TDatabase& db) {
    static bool made = false;
    if (made) return;
    made = true;
    db.exec(QStringLiteral("CREATE TEMP TABLE cells (Texto TEXT, Fecha TEXT, "
                           "\"V_medido(Ins1)\" TEXT)"));
}

// A strict reader: every row ends with CR LF, a quoted field ends at a lone
// quote, an unquoted one holds no quote, CR or LF. Nothing when the text
// breaks a rule.
std::optional<Rows> readCsv(const QString& text, QChar separator) {
    Rows rows;
    QStringList row;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        QString field;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            for (;;) {
                if (i >= n) return std::nullopt;
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != separator && text.at(i) != QLatin1Char('\r')) {
                if (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\n'))
                    return std::nullopt;
                field += text.at(i++);
            }
        }
        row << field;
        if (i < n && text.at(i) == separator) {
            ++i;
            continue;
        }
        if (i + 1 < n && text.at(i) == QLatin1Char('\r') && text.at(i + 1) == QLatin1Char('\n')) {
            i += 2;
            rows << row;
            row.clear();
            continue;
        }
        return std::nullopt;
    }
    if (!row.isEmpty()) return std::nullopt;
    return rows;
}

QStringList padded(QList<QByteArray> cells, qsizetype from) {
    QStringList out;
    for (qsizetype c = from; c < from + Columns.size(); ++c)
        out << (c < cells.size() ? QString::fromUtf8(cells.at(c)) : QString());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TDatabase& db = fuzz::database();
    makeTableOnce(db);
    const QChar separator = (data[0] & 1) ? QLatin1Char(';') : QLatin1Char(',');
    const QList<QByteArray> cells = fuzz::bytes(data + 1, size - 1).split('\0');
    const QStringList titles = padded(cells, 0);
    Rows expected{titles};
    db.exec(QStringLiteral("DELETE FROM temp.cells"));
    for (qsizetype at = Columns.size(); at < cells.size(); at += Columns.size()) {
        QVariantList values;
        QStringList shown;
        for (qsizetype c = at; c < at + Columns.size(); ++c) {
            // A cell past the input's end is a missing value.
            const bool present = c < cells.size();
            const QString value = present ? QString::fromUtf8(cells.at(c)) : QString();
            values << (present ? QVariant(value) : QVariant());
            shown << (c - at == 1 ? TDatabase::dateFromIso(value) : value);
        }
        db.exec(QStringLiteral("INSERT INTO temp.cells VALUES (?, ?, ?)"), values);
        expected << shown;
    }
    CsvExport::Source source;
    source.sql = QStringLiteral("SELECT Texto, Fecha, \"V_medido(Ins1)\" FROM temp.cells "
                                "ORDER BY rowid");
    source.columns = Columns;
    source.titles = titles;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const qint64 written = CsvExport::write(db, source, out, separator);
    fuzz::check(written == expected.size() - 1, "rows written");
    const QString text = QString::fromUtf8(out.data());
    const std::optional<Rows> read = readCsv(text, separator);
    fuzz::check(read.has_value(), "the CSV breaks RFC 4180", text);
    fuzz::check(*read == expected, "the CSV reads back to other values", text);
    // A field alone reads back as the text it holds.
    for (const QString& value : titles) {
        const std::optional<Rows> one = readCsv(CsvExport::field(value, separator) +
                                                    QStringLiteral("\r\n"),
                                                separator);
        fuzz::check(one && *one == Rows{{value}}, "a field does not read back", value);
    }
    return 0;
}
