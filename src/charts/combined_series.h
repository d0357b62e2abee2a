#pragma once
// The series of the combined chart: one per instrument and value, for every
// value the instrument records into the combined table and has chosen for the
// chart (its table flag and its chart flag), with the instrument's colour and
// vertical axis for it. The rules turning a stored text into a point differ
// from the instrument chart's: a value that cannot be read is skipped on its
// own and never fails the rest of the row.

#include "charts/chart_points.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

class InstrumentModel;

struct CombinedSeriesEntry {
    int instrument = 0;
    int value = SeriesValorActual; // a ChartSeries
    QString column;                // "V_medido(Ins3)"
    QString title;                 // "Valor Actual(Horno 3)"
    qint32 color = 0;              // as stored (red in the low byte)
    bool leftAxis = true;

    bool line() const { return value < SeriesAlarma1; }
    // A number for the series that is unique within the chart.
    int key() const { return instrument * ChartSeriesCount + value; }
};

class CombinedSeries {
public:
    // Every series the chart may hold, instrument by instrument (1 upwards),
    // each instrument's values in the order measured value, set point, power,
    // alarms 1 to 4.
    static QList<CombinedSeriesEntry> plotted(const InstrumentModel& model);
    // Value v of instrument n when it is plotted; nothing otherwise.
    static std::optional<CombinedSeriesEntry> entry(const InstrumentModel& model, int n, int v);

    // How a full load reads a value, and how a reading appended live does:
    // they differ only for alarms 2 to 4 (levels 10, 20, 30 in a load, the
    // stored number live).
    enum class Rule { Load, Live };
    // The height of value v's text, or nothing when the value is skipped:
    // a marker of a failed read ("Err", "N.I.", for the measured value also
    // " oF " and " uF "), an empty text, or a text that is not a number.
    static std::optional<double> y(int v, QStringView text, Rule rule);
};
