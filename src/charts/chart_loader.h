#pragma once
// ChartLoader: the full load of an instrument chart (see chart_step_loader.h
// for the steps). It runs its own forward-only query over the instrument's
// table, ordered by Id, and applies the point rules to each row; the
// window's sink fills buffers in the form its graphs keep, so that they take
// them over at the end without a copy.

#include "charts/chart_points.h"
#include "charts/chart_step_loader.h"

class ChartLoader : public ChartStepLoader {
public:
    // Counts instrument n's rows and starts the query over them; the points
    // go to sink, which must outlive the loader. Throws TDatabaseError.
    ChartLoader(TDatabase& db, int n, const ChartPointSettings& settings, ChartPointSink& sink);

private:
    bool readRow(QStringView row) override;

    ChartPointSettings m_settings;
};
