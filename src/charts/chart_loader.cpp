#include "charts/chart_loader.h"

#include "storage/database.h"

#include <QVariant>

namespace {

// The nine columns the chart reads, in the order of ChartReadingTexts, joined
// into one text per row: Qt's driver turns every column of every row into a
// value of its own, so one value instead of nine, built by the database in
// one buffer (a NULL gives an empty text), halves the time of a large load.
QString selectSql(const TDatabase& db, int n) {
    QStringList columns;
    for (const char* c : {"Fecha", "Hora", "Valor_medido", "Set_point", "Potencia", "Alarma_1",
                          "Alarma_2", "Alarma_3", "Alarma_4"})
        columns << db.quoted(QLatin1String(c));
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY Id")
        .arg(db.joinedTexts(columns, QChar(ChartStepLoader::FieldSeparator)),
             db.quoted(TDatabase::instrumentTable(n)));
}

// Splits a joined row into its nine texts; false when it does not hold nine.
bool splitRow(QStringView row, ChartReadingTexts& texts) {
    const QChar separator(ChartStepLoader::FieldSeparator);
    std::array<QStringView, 9> parts;
    qsizetype from = 0;
    for (std::size_t k = 0; k < 9; ++k) {
        const qsizetype to = k < 8 ? row.indexOf(separator, from) : row.size();
        if (to < 0) return false;
        parts[k] = row.sliced(from, to - from);
        from = to + 1;
    }
    if (parts[8].contains(separator)) return false;
    texts.date = parts[0];
    texts.time = parts[1];
    for (std::size_t s = 0; s < ChartSeriesCount; ++s)
        texts.values[s] = parts[s + 2];
    return true;
}

qint64 rowCount(TDatabase& db, int n) {
    QSqlQuery count = db.exec(
        QStringLiteral("SELECT COUNT(*) FROM %1").arg(db.quoted(TDatabase::instrumentTable(n))));
    const qint64 rows = count.next() ? count.value(0).toLongLong() : 0;
    count.finish();
    return rows;
}

} // namespace

ChartLoader::ChartLoader(TDatabase& db, int n, const ChartPointSettings& settings,
                         ChartPointSink& sink)
    : ChartStepLoader(db, sink, ChartSeriesCount, true), m_settings(settings) {
    const qint64 rows = rowCount(db, n);
    start(selectSql(db, n), {}, rows);
    for (int s = 0; s < ChartSeriesCount; ++s)
        if (m_settings.shown[std::size_t(s)]) sink.reserve(s, rows);
}

bool ChartLoader::readRow(QStringView row) {
    // A text holding the separator cannot be told apart: the row fails.
    ChartReadingTexts texts;
    const ChartReadingPoints p =
        splitRow(row, texts) ? chartPoints(texts, m_settings) : ChartReadingPoints::failed();
    if (p.hasX)
        for (int s = 0; s < ChartSeriesCount; ++s)
            if (p.has(s)) addPoint(s, p.x, p.y[std::size_t(s)]);
    return p.ok;
}
