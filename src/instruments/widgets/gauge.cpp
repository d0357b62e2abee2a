/*
 * Draws a horizontal bar from a progress and a maximum: the setters store a value and schedule a
 * repaint only if it differs, and paintEvent fills border, background and then the part computed
 * by barWidth.
 */
#include "instruments/widgets/gauge.h"

#include <QPainter>

#include <algorithm>

TGauge::TGauge(QWidget* parent) : QWidget(parent) {}

void TGauge::setProgress(int v) {
    if (v == m_progress) return;
    m_progress = v;
    update();
}

void TGauge::setMaxValue(int v) {
    if (v == m_max) return;
    m_max = v;
    update();
}

void TGauge::setForeColor(const QColor& c) {
    if (c == m_fore) return;
    m_fore = c;
    update();
}

void TGauge::setBackColor(const QColor& c) {
    if (c == m_back) return;
    m_back = c;
    update();
}

int TGauge::barWidth(int progress, int maximum, int innerWidth) {
    if (maximum <= 0 || innerWidth <= 0) return 0;
    const qint64 p = std::clamp<qint64>(progress, 0, maximum);
    // The 64-bit product cannot overflow. Division rounds down: 128 of 255 over 100 pixels gives
    // 50.
    return static_cast<int>(p * innerWidth / maximum);
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), QColor(64, 64, 64));
    p.fillRect(inner, m_back);
    const int filled = barWidth(m_progress, m_max, inner.width());
    if (filled > 0) p.fillRect(QRect(inner.topLeft(), QSize(filled, inner.height())), m_fore);
}
