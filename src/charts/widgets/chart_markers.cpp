#include "charts/widgets/chart_markers.h"

#include <QPainter>
#include <QPixmap>

#include <qcustomplot.h>

namespace {

// Shown markers are kept at least this far apart, in pixels.
constexpr int MarkerSpacing = 4;

} // namespace

QCPScatterStyle circleMarker(const QColor& color, int diameter) {
    // One pixel of room around the circle for its smoothed edge; an odd size
    // keeps the circle centred on the point.
    const int side = diameter + 2 + (diameter % 2 == 0);
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const double r = diameter / 2.0;
    p.drawEllipse(QPointF(side / 2.0, side / 2.0), r, r);
    p.end();
    return QCPScatterStyle(picture);
}

void thinLineMarkers(QCPGraph* graph) {
    const QCPRange range = graph->keyAxis()->range();
    const auto data = graph->data();
    const qint64 shown = data->findEnd(range.upper) - data->findBegin(range.lower);
    const qint64 room = std::max(1, graph->keyAxis()->axisRect()->width() / MarkerSpacing);
    graph->setScatterSkip(int(std::max<qint64>(0, shown / room - 1)));
}
