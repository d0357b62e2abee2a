#include "tables/csv_export.h"

#include "storage/database.h"
#include "storage/sqlite_rows.h"
#include "tables/cell_rules.h"
#include "tables/csv_buffer.h"

#include <QDate>
#include <QIODevice>
#include <QSqlQuery>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace {

constexpr qint64 ProgressEvery = 4096;
constexpr qsizetype FlushAt = 1 << 16;

void flush(QIODevice& out, QByteArray& buffer) {
    if (buffer.isEmpty()) return;
    if (out.write(buffer) != buffer.size())
        throw std::runtime_error(
            ("No se pudo escribir el archivo: " + out.errorString()).toStdString());
    buffer.clear();
}

} // namespace

namespace {

bool needsQuotes(const QString& text, QChar separator) {
    if (text.isEmpty()) return false;
    if (text.front() == QLatin1Char(' ') || text.back() == QLatin1Char(' ')) return true;
    for (const QChar c : text) {
        if (c == separator || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return true;
    }
    return false;
}

void appendField(QByteArray& out, const QString& text, QChar separator) {
    if (!needsQuotes(text, separator)) {
        out += text.toUtf8();
        return;
    }
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    out += '"';
    out += doubled.toUtf8();
    out += '"';
}

} // namespace

QString CsvExport::field(const QString& text, QChar separator) {
    QByteArray out;
    appendField(out, text, separator);
    return QString::fromUtf8(out);
}

namespace {

// How each column is shown, decided once rather than at every cell: whether
// it holds dates.
std::vector<bool> dateColumns(const QStringList& columns) {
    std::vector<bool> dates;
    for (const QString& c : columns)
        dates.push_back(CellRules::shown(c, QStringLiteral("2000-01-02")) !=
                        QLatin1String("2000-01-02"));
    return dates;
}

// Rows read through Qt's driver: a server's, or any whose separator is not
// ASCII.
qint64 writeThroughDriver(TDatabase& db, const CsvExport::Source& source, QIODevice& out,
                          QChar separator, const std::function<bool(qint64)>& progress) {
    const QByteArray separatorBytes = QString(separator).toUtf8();
    QByteArray buffer;
    buffer.reserve(FlushAt + 4096);
    for (qsizetype c = 0; c < source.titles.size(); ++c) {
        if (c) buffer += separatorBytes;
        appendField(buffer, source.titles.at(c), separator);
    }
    buffer += "\r\n";
    QSqlQuery query = db.prepare(source.sql); // forward-only: rows are not kept
    TDatabase::run(query, source.values);
    const int columns = static_cast<int>(source.columns.size());
    const std::vector<bool> dates = dateColumns(source.columns);
    qint64 rows = 0;
    while (query.next()) {
        for (int c = 0; c < columns; ++c) {
            if (c) buffer += separatorBytes;
            const QVariant v = query.value(c);
            if (v.isNull()) continue;
            const QString text = v.toString();
            appendField(buffer,
                        dates[static_cast<std::size_t>(c)] ? TDatabase::dateFromIso(text) : text,
                        separator);
        }
        buffer += "\r\n";
        if (buffer.size() >= FlushAt) flush(out, buffer);
        ++rows;
        if (progress && rows % ProgressEvery == 0 && !progress(rows)) break;
    }
    flush(out, buffer);
    return rows;
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF): text that reads back to the same bytes through the driver's
// UTF-16. Anything else takes the driver's road, which replaces what it
// cannot read.
bool wellFormedUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        unsigned char low = 0x80, high = 0xbf; // the second byte's range
        if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            if (c == 0xe0) low = 0xa0;
            if (c == 0xed) high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            if (c == 0xf0) low = 0x90;
            if (c == 0xf4) high = 0x8f;
        } else {
            return false;
        }
        if (end - p <= extra || p[1] < low || p[1] > high) return false;
        for (int i = 2; i <= extra; ++i) {
            if (p[i] < 0x80 || p[i] > 0xbf) return false;
        }
        p += extra + 1;
    }
    return true;
}

bool anyAbove127(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return false;
}

// TDatabase::dateFromIso on bytes: "2024-01-05" -> "05/01/2024" into shown;
// false for any other text, which is then written as it is.
bool isoDateShown(QByteArrayView iso, char (&shown)[10]) {
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return false;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (iso[i] < '0' || iso[i] > '9') return false;
            parts[p] = parts[p] * 10 + (iso[i] - '0');
        }
    }
    if (!QDate::isValid(parts[0], parts[1], parts[2])) return false;
    const int order[10] = {8, 9, 0, 5, 6, 0, 0, 1, 2, 3}; // the '/' places unused
    for (int i = 0; i < 10; ++i)
        shown[i] = (i == 2 || i == 5) ? '/' : iso[order[i]];
    return true;
}

// One cell read through SQLite's own interface, written as the driver's road
// writes it: texts and whole numbers straight from SQLite's bytes, every
// other cell (a REAL, a blob, text the driver would read otherwise) through
// the driver's own value.
void writeCell(const SqliteRows& rows, int c, bool date, CsvBuffer& out) {
    switch (rows.kind(c)) {
    case SqliteRows::Kind::Null:
        return;
    case SqliteRows::Kind::Integer: {
        // Digits and a sign: never quoted, never a date.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, rows.integer(c)).ptr;
        out.plain(QByteArrayView(digits, end - digits));
        return;
    }
    case SqliteRows::Kind::Text: {
        const QByteArrayView text = rows.text(c);
        if (anyAbove127(text) && !wellFormedUtf8(text)) break;
        char shown[10];
        out.field(date && isoDateShown(text, shown) ? QByteArrayView(shown, 10) : text);
        return;
    }
    case SqliteRows::Kind::Real:
    case SqliteRows::Kind::Blob:
        break;
    }
    const QString text = rows.value(c).toString();
    out.field((date ? TDatabase::dateFromIso(text) : text).toUtf8());
}

qint64 writeThroughSqlite(SqliteRows& rows, const CsvExport::Source& source, CsvBuffer& out,
                          const std::function<bool(qint64)>& progress) {
    const int columns = static_cast<int>(source.columns.size());
    const std::vector<bool> dates = dateColumns(source.columns);
    qint64 written = 0;
    while (rows.next()) {
        for (int c = 0; c < columns; ++c) {
            if (c) out.separator();
            writeCell(rows, c, dates[static_cast<std::size_t>(c)], out);
        }
        out.endRow();
        ++written;
        if (progress && written % ProgressEvery == 0 && !progress(written)) break;
    }
    out.flush();
    return written;
}

} // namespace

qint64 CsvExport::write(TDatabase& db, const Source& source, QIODevice& out, QChar separator,
                        const std::function<bool(qint64)>& progress) {
    // An SQLite file's rows straight from SQLite: the driver's QVariant and
    // QString for every cell would cost more than SQLite's reading itself.
    if (separator.unicode() < 0x80) {
        std::optional<SqliteRows> rows = SqliteRows::open(db, source.sql, source.values);
        if (rows) {
            CsvBuffer buffer(out, static_cast<char>(separator.unicode()));
            for (qsizetype c = 0; c < source.titles.size(); ++c) {
                if (c) buffer.separator();
                buffer.field(source.titles.at(c).toUtf8());
            }
            buffer.endRow();
            return writeThroughSqlite(*rows, source, buffer, progress);
        }
    }
    return writeThroughDriver(db, source, out, separator, progress);
}
