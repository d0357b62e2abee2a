#include "charts/chart_loader.h"

#include "storage/database.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QVariant>

namespace {

// The nine columns the chart reads, in the order of ChartReadingTexts.
QString selectSql(int n) {
    return QStringLiteral("SELECT Fecha, Hora, Valor_medido, Set_point, Potencia, Alarma_1, "
                          "Alarma_2, Alarma_3, Alarma_4 FROM %1 ORDER BY Id")
        .arg(TDatabase::quotedIdentifier(TDatabase::instrumentTable(n)));
}

} // namespace

ChartLoader::ChartLoader(TDatabase& db, int n, const ChartPointSettings& settings)
    : m_db(db), m_settings(settings) {
    m_sorted.fill(true);
    QSqlQuery count = db.exec(QStringLiteral("SELECT COUNT(*) FROM %1")
                                  .arg(TDatabase::quotedIdentifier(TDatabase::instrumentTable(n))));
    m_count = count.next() ? count.value(0).toLongLong() : 0;
    count.finish();

    m_query = QSqlQuery(db.database());
    m_query.setForwardOnly(true);
    if (!m_query.prepare(selectSql(n))) throw TDatabaseError(m_query.lastError().text());
    TDatabase::run(m_query);

    for (int s = 0; s < ChartSeriesCount; ++s)
        if (m_settings.shown[std::size_t(s)])
            m_points[std::size_t(s)].reserve(std::size_t(m_count));

    std::weak_ptr<bool> alive = m_alive;
    m_closeListener = db.addCloseListener([this, alive] {
        if (alive.expired() || m_ended || m_finished) return;
        end();
        if (onConnectionClosing) onConnectionClosing();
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
    QString texts[9];
    while (m_index < m_count) {
        if (!m_query.next()) {
            if (m_query.lastError().isValid()) throw TDatabaseError(m_query.lastError().text());
            // Rows removed since the count: nothing more to read.
            break;
        }
        for (int c = 0; c < 9; ++c)
            texts[c] = m_query.value(c).toString();
        ChartReadingTexts row{texts[0], texts[1], {}};
        for (int s = 0; s < ChartSeriesCount; ++s)
            row.values[std::size_t(s)] = texts[s + 2];
        const ChartReadingPoints p = chartPoints(row, m_settings);
        if (p.hasX) {
            for (std::size_t s = 0; s < ChartSeriesCount; ++s) {
                if (!p.has(int(s))) continue;
                auto& v = m_points[s];
                if (!v.empty() && p.x < v.back().x) m_sorted[s] = false;
                v.push_back({p.x, p.y[s]});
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
