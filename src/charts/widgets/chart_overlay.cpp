/*
 * Draws the crosshair and the arrow on a widget laid over the chart. The setters store the new
 * geometry and ask for a repaint of the areas touched; paintEvent later draws from that stored
 * state. An event filter on the chart keeps the layer at the chart's size.
 */
#include "charts/widgets/chart_overlay.h"

#include <QEvent>
#include <QPainter>

ChartOverlay::ChartOverlay(QWidget* chart) : QWidget(chart) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(chart->rect());
    chart->installEventFilter(this);
    raise();
}

bool ChartOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ChartOverlay::updateCrosshairArea() {
    if (m_plot.isNull()) return;
    // Only the two lines need repainting.
    update(QRect(m_point.x() - 1, m_plot.top(), 3, m_plot.height()));
    update(QRect(m_plot.left(), m_point.y() - 1, m_plot.width(), 3));
}

void ChartOverlay::setCrosshair(const QPoint& point, const QRect& plotRect) {
    // The old lines must be marked for repaint before m_point and m_plot change, or they would
    // stay on screen.
    updateCrosshairArea();
    m_point = point;
    m_plot = plotRect;
    updateCrosshairArea();
}

void ChartOverlay::setArrow(const QLine& line) {
    // An arrow may point left or up; normalized turns its corners into a rectangle of positive
    // size, which update needs.
    if (!m_arrow.isNull())
        update(QRect(m_arrow.p1(), m_arrow.p2()).normalized().adjusted(-2, -2, 2, 2));
    m_arrow = line;
    if (!m_arrow.isNull())
        update(QRect(m_arrow.p1(), m_arrow.p2()).normalized().adjusted(-2, -2, 2, 2));
}

void ChartOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_plot.isNull()) {
        p.setPen(QPen(Qt::yellow, 1, Qt::SolidLine));
        p.drawLine(m_point.x(), m_plot.top(), m_point.x(), m_plot.bottom());
        p.drawLine(m_plot.left(), m_point.y(), m_plot.right(), m_point.y());
    }
    if (!m_arrow.isNull()) {
        p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        p.drawLine(m_arrow);
    }
}
