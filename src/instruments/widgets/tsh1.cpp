/*
 * Paints the swatch and turns left clicks and the space key into signals. m_color is the single
 * copy of the colour: the stored integer form is converted on the way in and out, and both setters
 * end in setColor, which repaints on a real change.
 */
#include "instruments/widgets/tsh1.h"

#include "instruments/widgets/colors_qt.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

tsh1::tsh1(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    // Reachable from the keyboard too: space opens the chooser like a click.
    setFocusPolicy(Qt::StrongFocus);
    resize(20, 20);
}

void tsh1::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

qint32 tsh1::storedColor() const {
    return fromQColor(m_color);
}

void tsh1::setStoredColor(qint32 color) {
    setColor(toQColor(color));
}

void tsh1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves the outermost pixel free for the dotted focus line drawn below.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QColor edge = isEnabled() ? QColor(64, 64, 64) : QColor(160, 160, 160);
    p.setPen(QPen(edge, 1.0));
    p.setBrush(isEnabled() ? m_color : m_color.lighter(150));
    p.drawRoundedRect(box, 4, 4);
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1.0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
}

void tsh1::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the swatch is not a click, so a press can be cancelled by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void tsh1::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends a release after each press, so a double-click gives clicked, doubleClicked,
    // clicked.
    if (event->button() == Qt::LeftButton) emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

void tsh1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}
