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

int TGauge::anchoBarra(int progress, int maximo, int anchoInterior) {
    if (maximo <= 0 || anchoInterior <= 0) return 0;
    const qint64 p = std::clamp<qint64>(progress, 0, maximo);
    return static_cast<int>(p * anchoInterior / maximo);
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect interior = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), QColor(64, 64, 64));
    p.fillRect(interior, m_back);
    const int lleno = anchoBarra(m_progress, m_max, interior.width());
    if (lleno > 0) p.fillRect(QRect(interior.topLeft(), QSize(lleno, interior.height())), m_fore);
}
