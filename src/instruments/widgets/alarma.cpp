/*
 * Draws a round indicator light with an optional number, or a pair of ellipses, and can make the
 * light flash. Flashing is two single-shot timers that start each other; each timeout changes
 * m_fore and m_glint and repaints, while m_saved keeps the steady colour for setFlash(false) to
 * bring back. Painting takes its measures from ledGeometry, which derives them from the widget's
 * size and pen width. The LED painting also notices a change of the enabled state and reports it
 * with OnChange.
 */
#include "instruments/widgets/alarma.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>

// Halves go to the even neighbour: 10 % of 65 is 6.5 and gives 6, 10 % of 75 is 7.5 and gives 8.
// The magnitude is rounded and the sign put back, so negative values mirror positive ones.
int roundedPercent(int p, int v) {
    const qint64 n = static_cast<qint64>(p) * v;
    const qint64 magnitude = n < 0 ? -n : n;
    qint64 q = magnitude / 100;
    const qint64 remainder = magnitude % 100;
    if (remainder > 50 || (remainder == 50 && q % 2 == 1)) ++q;
    return static_cast<int>(n < 0 ? -q : q);
}

// r and b are the last pixels reached, not sizes: 65 wide with pen 1 gives x = 0 and r = 64. Pen
// width 0 would give 65, hence the extra step back.
LedGeometry ledGeometry(int width, int height, int penWidth) {
    const int w = penWidth;
    const int x = w / 2;
    const int y = x;
    int r = x + (width - w);
    int b = y + (height - w);
    if (w == 0) {
        --r;
        --b;
    }
    const auto pr = [r](int p) { return roundedPercent(p, r); };
    const auto pb = [b](int p) { return roundedPercent(p, b); };
    LedGeometry g;
    g.Ring = QRect(QPoint(x, y), QPoint(r, b));
    g.Lamp = QRect(QPoint(x + pr(10), y + pr(10)), QPoint(r - pr(10), b - pb(10)));
    g.Glint = {QPoint(x + pr(65), y + pb(25)), QPoint(x + pr(70), y + pb(55)),
               QPoint(x + pr(50), y + pr(40))};
    g.NumberPos = QPoint(x + pr(35), y + pr(30));
    return g;
}

namespace {
// An ellipse through the pixels of a corner-to-corner box: the half-pixel
// shift puts the outline on the pixel centres.
QRectF pixelBox(const QRect& box) {
    return QRectF(box.left() + 0.5, box.top() + 0.5, box.right() - box.left(),
                  box.bottom() - box.top());
}
} // namespace

TAlarma::TAlarma(QWidget* parent) : QWidget(parent) {
    resize(65, 65);
    m_timer1 = new QTimer(this);
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(m_flashOn);
    m_timer2 = new QTimer(this);
    m_timer2->setSingleShot(true);
    m_timer2->setInterval(m_flashOff);
    connect(m_timer1, &QTimer::timeout, this, &TAlarma::Timer1Timer);
    connect(m_timer2, &QTimer::timeout, this, &TAlarma::Timer2Timer);
    m_enabledSeen = isEnabled();
}

void TAlarma::setPen(const QPen& pen) {
    m_pen = pen;
    update();
}

void TAlarma::setBrush(const QBrush& brush) {
    m_brush = brush;
    update();
}

void TAlarma::setAlarmaType(TAlarmType type) {
    if (type == m_type) return;
    m_type = type;
    update();
}

void TAlarma::setForeColor(const QColor& c) {
    if (c == m_fore) return;
    m_fore = c;
    // Saved too, so that a colour set while flashing comes back when flashing ends.
    m_saved = c;
    update();
}

void TAlarma::setBackColor(const QColor& c) {
    if (c == m_back) return;
    m_back = c;
    update();
}

void TAlarma::setFlashColor(const QColor& c) {
    if (c == m_flashColor) return;
    m_flashColor = c;
    update();
}

void TAlarma::setFlashOffColor(const QColor& c) {
    if (c == m_flashOffColor) return;
    m_flashOffColor = c;
    update();
}

void TAlarma::setFlashOn(int ms) {
    if (ms != m_flashOn) {
        m_flashOn = ms;
        m_timer1->setInterval(ms);
    }
    update();
}

void TAlarma::setFlashOff(int ms) {
    if (ms != m_flashOff) {
        m_flashOff = ms;
        m_timer2->setInterval(ms);
    }
    update();
}

void TAlarma::setTag(int tag) {
    if (tag == m_tag) return;
    m_tag = tag;
    update();
}

void TAlarma::setFlash(bool flash) {
    if (flash == m_flash) return;
    m_flash = flash;
    if (flash) {
        // The current colour stays for m_flashOn ms; then m_flashColor shows for m_flashOff ms and
        // m_flashOffColor for m_flashOn ms, in turn.
        m_saved = m_fore;
        m_timer1->setInterval(m_flashOn);
        m_timer2->setInterval(m_flashOff);
        m_timer1->start();
    } else {
        setForeColor(m_saved);
        m_timer1->stop();
        m_timer2->stop();
    }
    update();
}

// First phase over: show FlashColor without touching the saved colour.
void TAlarma::Timer1Timer() {
    m_timer1->stop();
    m_fore = m_flashColor;
    m_glint = Qt::white;
    repaint();
    m_timer2->start();
}

void TAlarma::Timer2Timer() {
    m_timer2->stop();
    m_fore = m_flashOffColor;
    m_glint = m_flashOffColor;
    repaint();
    m_timer1->start();
}

void TAlarma::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_pen);
    p.setBrush(m_brush);
    switch (m_type) {
    case taLed:
        paintLed(p);
        break;
    case taLamp:
        paintLamp(p);
        break;
    case taSound:
        break;
    }
}

void TAlarma::paintLed(QPainter& p) {
    const LedGeometry g = ledGeometry(width(), height(), m_pen.width());
    p.setBrush(m_back);
    p.drawEllipse(pixelBox(g.Ring));
    p.setBrush(m_fore);
    p.drawEllipse(pixelBox(g.Lamp));

    QPolygonF glint;
    for (const QPoint& point : g.Glint)
        glint << QPointF(point) + QPointF(0.5, 0.5);
    p.setPen(QPen(m_glint, 1));
    p.setBrush(QBrush(m_glint, Qt::FDiagPattern));
    p.drawPolygon(glint);

    if (m_tag != 0) {
        QFont f = font();
        f.setBold(true);
        f.setPointSize(10);
        p.setFont(f);
        p.setPen(m_fore == m_flashColor ? Qt::black : Qt::white);
        p.drawText(QRect(g.NumberPos, size()), Qt::AlignLeft | Qt::AlignTop,
                   QString::number(m_tag));
    }

    // Qt repaints a widget when it is enabled or disabled, so the change is picked up here.
    // m_enabledSeen is updated before the signal so that a further paint does not emit it again;
    // directly connected slots run while this paint is still active.
    if (isEnabled() != m_enabledSeen) {
        m_enabledSeen = isEnabled();
        if (parentWidget()) parentWidget()->update(geometry());
        emit OnChange();
    }
}

void TAlarma::paintLamp(QPainter& p) {
    const LedGeometry g = ledGeometry(width(), height(), m_pen.width());
    const int x = g.Ring.left();
    const int y = g.Ring.top();
    const int r = g.Ring.right();
    const int b = g.Ring.bottom();
    p.setBrush(m_back);
    // Two ellipses side by side, the left ending at 30 % of r and the right starting at 70 %: with
    // x = 0 and r = 64, columns 0 to 19 and 45 to 64.
    p.drawEllipse(
        pixelBox(QRect(QPoint(x, y), QPoint(roundedPercent(30, r), roundedPercent(80, b)))));
    p.drawEllipse(
        pixelBox(QRect(QPoint(roundedPercent(70, r), y), QPoint(r, roundedPercent(80, b)))));
}

void TAlarma::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the widget cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

// Qt delivers a double click as press, release, double click, release, so clicked is emitted both
// before and after doubleClicked.
void TAlarma::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}
