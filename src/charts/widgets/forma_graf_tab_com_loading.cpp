// TFormaGrafTabCom: its full load over the table window's rows, and the live append.
#include "gui/app_context.h"
#include "acquisition/recorder.h"
#include "charts/chart_time.h"
#include "charts/combined_chart_loader.h"
#include "charts/widgets/forma_graf_tab_com.h"
#include "instruments/instrument_model.h"
#include "tables/paged_table_model.h"
#include "tables/row_selection.h"

bool TFormaGrafTabCom::canLoad() {
    hideReadout();
    // The table window's rows are gone with its connection.
    return m_table && m_table->selection();
}

std::unique_ptr<ChartStepLoader> TFormaGrafTabCom::makeLoader() {
    const RowSelection* rows = m_table->selection();
    // The series are made anew, in the order their first value is met, with
    // the settings as they are now.
    removeSeries();
    m_columns = CombinedSeries::plotted(context().model);
    QStringList columns = {QStringLiteral("Fecha"), QStringLiteral("Hora")};
    std::vector<int> values;
    for (const CombinedSeriesEntry& s : std::as_const(m_columns)) {
        columns << s.column;
        values.push_back(s.value);
    }
    auto loader = std::make_unique<CombinedChartLoader>(
        context().database, rows->fullPassSql(columns), rows->fullPassValues(), columns,
        std::move(values), rows->count(), loadSink(std::size_t(m_columns.size())));
    plot()->replot(QCustomPlot::rpQueuedReplot);
    return loader;
}

void TFormaGrafTabCom::seriesMet(int column) {
    const CombinedSeriesEntry& entry = m_columns[column];
    // The first usable value makes the series (and its place in the legend).
    if (!series(entry.instrument, entry.value)) makeSeries(entry);
}

QCPGraph* TFormaGrafTabCom::loadedGraph(int column) const {
    const CombinedSeriesEntry& entry = m_columns[column];
    return series(entry.instrument, entry.value);
}

void TFormaGrafTabCom::appendReading(int n, const StoredReading& r) {
    const auto x = chartX(r.Date, r.Time);
    if (!x) return;
    const std::array<const QString*, ChartSeriesCount> texts = {&r.VM,  &r.SP,  &r.Pot, &r.AL1,
                                                                &r.AL2, &r.AL3, &r.AL4};
    bool added = false;
    for (int v = 0; v < ChartSeriesCount; ++v) {
        const auto entry = CombinedSeries::entry(context().model, n, v);
        if (!entry) continue;
        const auto y = CombinedSeries::y(v, *texts[std::size_t(v)], CombinedSeries::Rule::Live);
        if (!y) continue;
        // A value the last load met nowhere gets its series now, as a load makes it.
        makeSeries(*entry)->addData(*x, *y);
        added = true;
    }
    if (added) pointsAppended();
}
