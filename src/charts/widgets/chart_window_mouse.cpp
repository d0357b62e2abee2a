// ChartWindow: value readout, crosshair, markers and scrolling with the right button.
#include "charts/widgets/chart_window.h"

#include "charts/widgets/chart_markers.h"
#include "charts/widgets/chart_overlay.h"

#include <QLabel>
#include <QLocale>
#include <QMouseEvent>

#include <array>
#include <cmath>
#include <optional>

namespace {

// A value as the axis writes its tick labels.
QString axisText(const QCPAxis* axis, double value) {
    const QString format = axis->numberFormat();
    const char f = format.isEmpty() ? 'g' : format.at(0).toLatin1();
    return QLocale::c().toString(value, f, axis->numberPrecision());
}

// The decimals a line's recorded values were written with: the fewest (up to
// the three an instrument shows) that write every value exactly. The stored
// texts carry the instrument's decimals; the numbers keep no other trace.
std::optional<int> recordedDecimals(const QCPGraph* line) {
    if (line->data()->isEmpty()) return std::nullopt;
    constexpr std::array<double, 4> scale = {1.0, 10.0, 100.0, 1000.0};
    int decimals = 0;
    for (const QCPGraphData& point : *line->data()) {
        while (decimals < 3) {
            const double scaled = point.value * scale[std::size_t(decimals)];
            if (std::abs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, std::abs(scaled)))
                break;
            ++decimals;
        }
        if (decimals == 3) break;
    }
    return decimals;
}

// The value under the cursor with the line's own decimals ("29.6", not
// "29.6183"); a line without points is read as its axis labels are.
QString readoutValue(const QCPGraph* line, double value) {
    if (const auto decimals = recordedDecimals(line))
        return QLocale::c().toString(value, 'f', *decimals);
    return axisText(line->valueAxis(), value);
}

} // namespace

void ChartWindow::thinMarkers() {
    for (QCPGraph* g : lineGraphs())
        thinLineMarkers(g);
}

void ChartWindow::hideReadout() {
    if (StaticText1->isHidden() && m_overlay->arrow().isNull()) return;
    StaticText1->hide();
    m_overlay->setArrow({});
}

void ChartWindow::SeriesClick(QCPAbstractPlottable* clicked, QMouseEvent* event) {
    // The lines only; the alarm points have no readout.
    auto* line = qobject_cast<QCPGraph*>(clicked);
    if (!line || !lineGraphs().contains(line)) return;
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier) return;
    const QPoint at = event->position().toPoint();
    const QCPAxis* axis = line->valueAxis();
    // The unit is the left axis title.
    StaticText1->setText(readoutValue(line, axis->pixelToCoord(at.y())) + QLatin1Char(' ') +
                         Chart1->yAxis->label() + QStringLiteral(" (") + readoutName(line) +
                         QLatin1Char(')'));
    StaticText1->adjustSize();
    StaticText1->move(at.x() + 10, at.y() + 10);
    StaticText1->show();
    StaticText1->raise();
    DibujarFlecha(at.x(), at.y());
}

void ChartWindow::DibujarFlecha(int x, int y) {
    // From the clicked place to the readout's corner.
    m_overlay->setArrow(QLine(x, y, x + 10, y + 10));
}

void ChartWindow::Chart1MouseDown(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        hideReadout();
    } else if (event->button() == Qt::RightButton) {
        m_rightDrag = true;
        m_dragStart = event->position().toPoint();
        m_dragRanges = {std::pair{Chart1->xAxis->range().lower, Chart1->xAxis->range().upper},
                        std::pair{Chart1->yAxis->range().lower, Chart1->yAxis->range().upper},
                        std::pair{Chart1->yAxis2->range().lower, Chart1->yAxis2->range().upper}};
    }
}

void ChartWindow::Chart1MouseMove(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_rightDrag && event->buttons() == Qt::RightButton) {
        Chart1->setCursor(Qt::ClosedHandCursor);
        // The ranges move with the mouse, counted from where the drag began.
        QCPAxis* axes[] = {Chart1->xAxis, Chart1->yAxis, Chart1->yAxis2};
        for (std::size_t i = 0; i < 3; ++i) {
            QCPAxis* axis = axes[i];
            axis->setRange(m_dragRanges[i].first, m_dragRanges[i].second);
            const bool horizontal = axis->orientation() == Qt::Horizontal;
            const double from = axis->pixelToCoord(horizontal ? m_dragStart.x() : m_dragStart.y());
            const double to = axis->pixelToCoord(horizontal ? at.x() : at.y());
            axis->moveRange(from - to);
        }
        Chart1->replot(QCustomPlot::rpQueuedReplot);
    }
    if (!m_crosshair) return;
    CruzX = CruzY = -1;
    const QRect plot = Chart1->axisRect()->rect();
    if (plot.contains(at)) {
        CruzX = at.x();
        CruzY = at.y();
        m_overlay->setCrosshair(at, plot);
    } else {
        m_overlay->hideCrosshair();
    }
}

void ChartWindow::Chart1MouseUp(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && m_rightDrag) {
        m_rightDrag = false;
        Chart1->unsetCursor();
    }
}
