#pragma once
// Paging of an instrument chart: the time axis is cut into pages of length P
// (whole days plus a time of day) counted from the page start. Pages share
// their edges: a point exactly on an edge belongs to both pages, so a step
// button stays enabled while the data reaches exactly to the edge.
//
// All positions are chart X values (seconds, see chart_time.h); a chart
// without points uses ZeroDateTimeX for both its smallest and largest X.

#include <QString>

#include <optional>

struct ChartPage {
    double min = 0, max = 0; // bottom axis range of the page
    qint64 number = 1;       // Label4
    qint64 total = 1;        // Label2
    bool previousEnabled = true;
    bool nextEnabled = false;

    bool operator==(const ChartPage&) const = default;
};

// Left edge of the first page: the smallest X with the seconds of its time of
// day rounded down to a multiple of ten and any fraction dropped.
double chartPageStart(double smallestX);

// The time of day of the Tiempo text in seconds; nothing when it is not a time.
std::optional<qint32> chartPageTime(const QString& tiempo);
// P in seconds: the whole number of days in dias (digits only) plus the time
// in tiempo. Throws ConversionError (with a text for the user) when dias is
// not a whole number, tiempo is not a time, or the length is not positive.
double chartPageLength(const QString& dias, const QString& tiempo);

// The page holding the largest X ("Ultimo" and every recomputation).
ChartPage chartLastPage(double start, double length, double largestX);
// The page that begins at the page start ("Primero").
ChartPage chartFirstPage(const ChartPage& shown, double start, double length);
// One page right of / left of the one shown ("Siguiente" / "Anterior").
ChartPage chartNextPage(const ChartPage& shown, double length, double largestX);
ChartPage chartPreviousPage(const ChartPage& shown, double length, double smallestX);
