/*
 * Works out chart pages by plain arithmetic on seconds and keeps no state: the caller hands back
 * the page shown, the page start and the length each time. chartPageStart and chartPageLength give
 * the grid, chartLastPage builds a page from nothing, and the other steps copy the shown page, so
 * its total carries over. The length must be positive because chartLastPage divides by it;
 * chartPageLength throws otherwise.
 */
#include "charts/chart_pages.h"

#include "charts/chart_time.h"
#include "instruments/setpoint_value.h"

#include <QChar>

#include <cmath>

double chartPageStart(double smallestX) {
    // Days are whole multiples of ten seconds, so flooring the X floors the
    // time of day and keeps the date.
    return std::floor(smallestX / 10.0) * 10.0;
}

std::optional<qint32> chartPageTime(const QString& tiempo) {
    return chartTimeSeconds(QStringView(tiempo).trimmed());
}

double chartPageLength(const QString& dias, const QString& tiempo) {
    // Only digits: a blank left in a digit position is no whole number.
    bool digits = !dias.isEmpty() && dias.size() <= 4;
    for (const QChar c : dias)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits)
        throw ConversionError(
            QStringLiteral("'%1' no es un valor entero válido").arg(dias).toStdString());
    // At most four digits got this far, so the conversion cannot overflow.
    const qint64 days = dias.toLongLong();
    const auto time = chartPageTime(tiempo);
    if (!time)
        throw ConversionError(
            QStringLiteral("'%1' no es un valor valido de tiempo").arg(tiempo).toStdString());
    const double length = double(days) * double(SecondsPerDay) + double(*time);
    if (length <= 0)
        throw ConversionError(QStringLiteral("'%1' días y '%2' no son un largo de página válido")
                                  .arg(dias, tiempo)
                                  .toStdString());
    return length;
}

ChartPage chartLastPage(double start, double length, double largestX) {
    // With start 0, length 100 and largestX 250, e is 2: the page runs from 200 to 300 as number 3
    // of 3. A largestX of exactly 200 also gives 2, so a point on an edge opens the later page.
    const double e = std::trunc((largestX - start) / length);
    ChartPage p;
    p.min = start + e * length;
    p.max = start + (e + 1) * length;
    p.number = p.total = qint64(e) + 1;
    p.previousEnabled = true;
    p.nextEnabled = false;
    return p;
}

ChartPage chartFirstPage(const ChartPage& shown, double start, double length) {
    ChartPage p = shown;
    p.min = start;
    p.max = start + length;
    p.number = 1;
    p.previousEnabled = false;
    p.nextEnabled = true;
    return p;
}

ChartPage chartNextPage(const ChartPage& shown, double length, double largestX) {
    ChartPage p = shown;
    p.min = shown.max;
    p.max = p.min + length;
    p.number = shown.number + 1;
    p.nextEnabled = !(largestX < p.max);
    p.previousEnabled = true;
    return p;
}

ChartPage chartPreviousPage(const ChartPage& shown, double length, double smallestX) {
    ChartPage p = shown;
    p.max = shown.min;
    p.min = p.max - length;
    p.number = shown.number - 1;
    p.previousEnabled = !(smallestX > p.min);
    p.nextEnabled = true;
    return p;
}
