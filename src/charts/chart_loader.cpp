#include "charts/chart_loader.h"

#include "storage/database.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QVariant>

#include <limits>

namespace {

// Separates the texts of a row (the ASCII unit separator, which no reading holds).
constexpr char16_t FieldSeparator = u'\x1f';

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
        .arg(db.joinedTexts(columns, QChar(FieldSeparator)),
             db.quoted(TDatabase::instrumentTable(n)));
}

// Splits a joined row into its nine texts; false when it does not hold nine.
bool splitRow(QStringView row, ChartReadingTexts& texts) {
    std::array<QStringView, 9> parts;
    qsizetype from = 0;
    for (std::size_t k = 0; k < 9; ++k) {
        const qsizetype to = k < 8 ? row.indexOf(QChar(FieldSeparator), from) : row.size();
        if (to < 0) return false;
        parts[k] = row.sliced(from, to - from);
        from = to + 1;
    }
    if (parts[8].contains(QChar(FieldSeparator))) return false;
    texts.date = parts[0];
    texts.time = parts[1];
    for (std::size_t s = 0; s < ChartSeriesCount; ++s)
        texts.values[s] = parts[s + 2];
    return true;
}

} // namespace

ChartLoader::ChartLoader(TDatabase& db, int n, const ChartPointSettings& settings,
                         ChartPointSink& sink)
    : m_db(db), m_settings(settings), m_sink(sink) {
    m_sorted.fill(true);
    m_lastX.fill(-std::numeric_limits<double>::infinity());
    QSqlQuery count = db.exec(
        QStringLiteral("SELECT COUNT(*) FROM %1").arg(db.quoted(TDatabase::instrumentTable(n))));
    m_count = count.next() ? count.value(0).toLongLong() : 0;
    count.finish();

    m_query = QSqlQuery(db.database());
    m_query.setForwardOnly(db.streamsResults());
    if (!m_query.prepare(selectSql(db, n))) throw TDatabaseError(m_query.lastError().text());
    TDatabase::run(m_query);

    for (int s = 0; s < ChartSeriesCount; ++s)
        if (m_settings.shown[std::size_t(s)]) m_sink.reserve(s, m_count);

    std::weak_ptr<bool> alive = m_alive;
    m_closeListener = db.addCloseListener([this, alive] {
        if (alive.expired() || m_ended || m_finished) return;
        end();
        // A copy: the owner may destroy this loader from inside the call.
        const auto tell = onConnectionClosing;
        if (tell) tell();
    });
}

ChartLoader::~ChartLoader() {
    m_alive.reset();
    m_db.removeCloseListener(m_closeListener);
}

void ChartLoader::end() {
    if (m_ended || m_finished) return;
    m_ended = true;
    m_query.finish();
    m_query = QSqlQuery();
}

ChartLoader::Outcome ChartLoader::step(std::chrono::nanoseconds budget, bool cancelRequested) {
    if (m_ended) return Outcome::Ended;
    if (m_finished) return Outcome::Finished;
    QElapsedTimer clock;
    clock.start();
    const qint64 budgetNs = budget.count();
    QString row;
    ChartReadingTexts texts;
    while (m_index < m_count) {
        if (!m_query.next()) {
            if (m_query.lastError().isValid()) throw TDatabaseError(m_query.lastError().text());
            // Rows removed since the count: nothing more to read.
            break;
        }
        row = m_query.value(0).toString();
        // A text holding the separator cannot be told apart: the row fails.
        const ChartReadingPoints p =
            splitRow(row, texts) ? chartPoints(texts, m_settings) : ChartReadingPoints::failed();
        if (p.hasX) {
            for (std::size_t s = 0; s < ChartSeriesCount; ++s) {
                if (!p.has(int(s))) continue;
                if (p.x < m_lastX[s]) m_sorted[s] = false;
                m_lastX[s] = p.x;
                m_sink.add(int(s), p.x, p.y[s]);
            }
        }
        ++m_index;
        if (!p.ok) return Outcome::RowFailed;
        if (++m_rowCounter == 50) {
            m_rowCounter = 0;
            if (cancelRequested) return Outcome::CancelCheckpoint;
        }
        if ((m_index & 31) == 0 && clock.nsecsElapsed() >= budgetNs) return Outcome::Yielded;
    }
    m_finished = true;
    m_query.finish();
    m_query = QSqlQuery();
    return Outcome::Finished;
}
