#include "tables/csv_export.h"

#include "storage/database.h"
#include "tables/cell_rules.h"

#include <QIODevice>
#include <QSqlQuery>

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

qint64 CsvExport::write(TDatabase& db, const Source& source, QIODevice& out, QChar separator,
                        const std::function<bool(qint64)>& progress) {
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
    // How each column is shown, decided once rather than at every cell.
    std::vector<bool> dates;
    for (const QString& c : source.columns)
        dates.push_back(CellRules::shown(c, QStringLiteral("2000-01-02")) !=
                        QLatin1String("2000-01-02"));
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
