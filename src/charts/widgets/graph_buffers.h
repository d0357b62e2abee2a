#pragma once
// GraphBuffers: the points of a running full load, per series, in the form
// the graphs keep them, so that at the end each graph takes its buffer over
// without a copy (an empty graph shares it).

#include "charts/chart_loader.h"

#include <qcustomplot.h>

#include <array>

class GraphBuffers : public ChartPointSink {
public:
    void reserve(int series, qint64 count) override {
        data[std::size_t(series)].reserve(qsizetype(count));
    }
    void add(int series, double x, double y) override {
        data[std::size_t(series)].emplaceBack(x, y);
    }

    std::array<QVector<QCPGraphData>, ChartSeriesCount> data;
};
