#include "tables/csv_export.h"

#include "storage/database.h"
#include "tables/cell_rules.h"

#include <QIODevice>
#include <QSqlQuery>

#include <stdexcept>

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

QString CsvExport::field(const QString& text, QChar separator) {
    const bool quote = text.contains(separator) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                       text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
    if (!quote) return text;
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

qint64 CsvExport::write(TDatabase& db, const Source& source, QIODevice& out, QChar separator,
                        const std::function<bool(qint64)>& progress) {
    QByteArray buffer;
    const auto line = [&](const QStringList& fields) {
        QStringList quoted;
        quoted.reserve(fields.size());
        for (const QString& f : fields)
            quoted << field(f, separator);
        buffer += quoted.join(separator).toUtf8();
        buffer += "\r\n";
        if (buffer.size() >= FlushAt) flush(out, buffer);
    };
    line(source.titles);
    QSqlQuery query = db.prepare(source.sql); // forward-only: rows are not kept
    TDatabase::run(query, source.values);
    const int columns = static_cast<int>(source.columns.size());
    qint64 rows = 0;
    QStringList fields;
    while (query.next()) {
        fields.clear();
        for (int c = 0; c < columns; ++c) {
            const QVariant v = query.value(c);
            fields << (v.isNull() ? QString()
                                  : CellRules::shown(source.columns.at(c), v.toString()));
        }
        line(fields);
        ++rows;
        if (progress && rows % ProgressEvery == 0 && !progress(rows)) break;
    }
    flush(out, buffer);
    return rows;
}
