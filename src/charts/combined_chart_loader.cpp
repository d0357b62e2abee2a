#include "charts/combined_chart_loader.h"

#include "charts/chart_time.h"
#include "storage/database.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QVariant>

#include <limits>

namespace {

// Separates the texts of a row (the ASCII unit separator, which no reading holds).
constexpr char16_t FieldSeparator = u'\x1f';

} // namespace

QString CombinedChartLoader::joinedSql(const TDatabase& db, const QString& pass,
                                       const QStringList& columns) {
    // Qt's driver makes a value of every column of every row; one joined text
    // per row, built by the database (a NULL gives an empty text), is far
    // cheaper. The pass keeps its own order: the database reads a subquery's
    // rows in its ORDER BY when the outer query has none.
    QStringList names;
    for (const QString& c : columns)
        names << db.quoted(c);
    return QStringLiteral("SELECT %1 FROM (%2) AS pass")
        .arg(db.joinedTexts(names, QChar(FieldSeparator)), pass);
}

CombinedChartLoader::CombinedChartLoader(TDatabase& db, const QString& pass,
                                         const QVariantList& passValues, const QStringList& columns,
                                         std::vector<int> values, qint64 count,
                                         ChartPointSink& sink)
    : m_db(db), m_values(std::move(values)), m_count(count), m_sink(sink),
      m_sorted(m_values.size(), 1),
      m_lastX(m_values.size(), -std::numeric_limits<double>::infinity()) {
    m_query = QSqlQuery(db.database());
    m_query.setForwardOnly(db.streamsResults());
    if (!m_query.prepare(joinedSql(db, pass, columns)))
        throw TDatabaseError(m_query.lastError().text());
    TDatabase::run(m_query, passValues);

    std::weak_ptr<bool> alive = m_alive;
    m_closeListener = db.addCloseListener([this, alive] {
        if (alive.expired() || m_ended || m_finished) return;
        end();
        // A copy: the owner may destroy this loader from inside the call.
        const auto tell = onConnectionClosing;
        if (tell) tell();
    });
}

CombinedChartLoader::~CombinedChartLoader() {
    m_alive.reset();
    m_db.removeCloseListener(m_closeListener);
}

void CombinedChartLoader::end() {
    if (m_ended || m_finished) return;
    m_ended = true;
    m_query.finish();
    m_query = QSqlQuery();
}

CombinedChartLoader::Outcome CombinedChartLoader::step(std::chrono::nanoseconds budget,
                                                       bool cancelRequested) {
    if (m_ended) return Outcome::Ended;
    if (m_finished) return Outcome::Finished;
    QElapsedTimer clock;
    clock.start();
    const qint64 budgetNs = budget.count();
    const std::size_t columns = m_values.size();
    QString row;
    while (true) {
        if (!m_query.next()) {
            if (m_query.lastError().isValid()) throw TDatabaseError(m_query.lastError().text());
            break;
        }
        row = m_query.value(0).toString();
        const QStringView text(row);
        qsizetype from = text.indexOf(QChar(FieldSeparator));
        const qsizetype timeEnd = from < 0 ? -1 : text.indexOf(QChar(FieldSeparator), from + 1);
        const QStringView date = from < 0 ? text : text.first(from);
        const QStringView time = from < 0      ? QStringView()
                                 : timeEnd < 0 ? text.sliced(from + 1)
                                               : text.sliced(from + 1, timeEnd - from - 1);
        // A row without a readable date and time is skipped whole.
        if (const auto x = chartX(date, time); x && (timeEnd >= 0 || columns == 0)) {
            from = timeEnd;
            for (std::size_t c = 0; c < columns && from >= 0; ++c) {
                const qsizetype to = text.indexOf(QChar(FieldSeparator), from + 1);
                const QStringView value =
                    to < 0 ? text.sliced(from + 1) : text.sliced(from + 1, to - from - 1);
                from = to;
                const auto y = CombinedSeries::y(m_values[c], value, CombinedSeries::Rule::Load);
                if (!y) continue;
                if (*x < m_lastX[c]) m_sorted[c] = 0;
                m_lastX[c] = *x;
                m_sink.add(int(c), *x, *y);
            }
        }
        ++m_index;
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
