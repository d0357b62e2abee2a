/*
 * Draws the digit display, the titled frame and the button pictures by hand with QPainter, so
 * their look does not depend on the widget style. Setters store a value and ask for a repaint; the
 * paint handlers read the stored state when Qt calls them. The icon functions share one path: a
 * transparent canvas, the drawing, then a second, greyed picture for the disabled state. The font
 * helpers size in pixels, which the display relies on when it shrinks a text.
 */
#include "instruments/widgets/panel_parts.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QtMath>

TDisplay::TDisplay(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void TDisplay::setText(const QString& text) {
    // An unchanged text returns here, so writing the same value again and again causes no repaint.
    if (text == m_text) return;
    m_text = text;
    update();
}

void TDisplay::setColor(const QColor& c) {
    if (c == m_color) return;
    m_color = c;
    update();
}

void TDisplay::setAlignment(Qt::Alignment a) {
    m_alignment = a;
    update();
}

void TDisplay::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before QFrame::paintEvent opens its own: Qt allows one
        // active painter per widget at a time.
        QPainter p(this);
        const QRect area = contentsRect();
        p.fillRect(area, background());
        const QRect text = area.adjusted(2, 0, -2, 0);
        QFont f = font();
        // Shrink a text that would not fit rather than cut off its first digits.
        const int width = QFontMetrics(f).horizontalAdvance(m_text);
        // Scales in proportion, with a floor of 6 pixels: a 24 pixel font whose text is 120 wide
        // in a space of 80 becomes 24 * 80 / 120 = 16. A font sized in points reports pixelSize()
        // as -1 and is left as it is.
        if (width > text.width() && width > 0 && f.pixelSize() > 0)
            f.setPixelSize(qMax(6, f.pixelSize() * text.width() / width));
        p.setFont(f);
        p.setPen(isEnabled() ? m_color : QColor(128, 128, 128));
        p.drawText(text, static_cast<int>(m_alignment), m_text);
    }
    QFrame::paintEvent(event);
}

// Handled here: the double-click must not reach the title frame behind.
void TDisplay::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

Frame::Frame(QWidget* parent) : QGroupBox(parent), m_titleColor(activeTitleColor()) {}

void Frame::setTitleColor(const QColor& c) {
    if (c == m_titleColor) return;
    m_titleColor = c;
    update();
}

void Frame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor silver(192, 192, 192);
    p.fillRect(rect(), silver);
    const QFontMetrics fm(font());
    // The frame's upper edge runs through the middle of the title: with a font height of 16 it
    // lies at y = 8, while the title fills 0 to 16.
    const int top = fm.height() / 2;
    const QRect frame = rect().adjusted(0, top, -1, -1);
    p.setPen(QColor(128, 128, 128));
    // A grey rectangle and a white one shifted by a pixel give the etched look; the white must
    // come second, to lie over the grey where they cross.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawRect(frame.adjusted(1, 1, 0, 0));
    if (title().isEmpty()) return;
    // Filling the title's box with the face colour interrupts the frame line behind the letters.
    // An empty title has returned before, leaving the line whole.
    const QRect box(8, 0, fm.horizontalAdvance(title()) + 2, fm.height());
    p.fillRect(box, silver);
    p.setFont(font());
    p.setPen(m_titleColor);
    p.drawText(box, Qt::AlignCenter, title());
}

// Only a double-click on the frame itself counts, not one that a label or a
// bar inside it passed on.
void Frame::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint()))
        emit doubleClicked();
}

QFont pixelFont(const QStringList& families, int pixelSize, bool bold) {
    QFont f;
    // No family given: the plain sans serif of the panel's labels.
    f.setFamilies(families.isEmpty()
                      ? QStringList{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("DejaVu Sans")}
                      : families);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont displayFont(int pixelSize) {
    QFont f = pixelFont({QStringLiteral("MVdisplay"), QStringLiteral("DejaVu Sans Mono"),
                         QStringLiteral("Consolas"), QStringLiteral("Menlo"),
                         QStringLiteral("Courier New")},
                        pixelSize, true);
    // Replaces the sans serif hint set by pixelFont; the hint matters when none of the listed
    // families is installed.
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    return f;
}

QColor activeTitleColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

namespace {

constexpr int IconSide = 18;

QPixmap canvas() {
    QPixmap pm(IconSide, IconSide);
    pm.fill(Qt::transparent);
    return pm;
}

// The picture of a disabled button: grey and faded toward the button face,
// drawn here because not every style greys a coloured picture by itself.
QPixmap greyed(const QPixmap& pm) {
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // Maps brightness 0..255 to 96..223, so black turns mid grey and white light grey.
            // Alpha is kept, so the transparent surroundings stay transparent.
            const int grey = 96 + qGray(c) / 2;
            img.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(c)));
        }
    return QPixmap::fromImage(img);
}

QIcon withDisabled(const QPixmap& pm) {
    QIcon icon(pm);
    icon.addPixmap(greyed(pm), QIcon::Disabled);
    return icon;
}

} // namespace

QIcon tableIcon() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    const QRect sheet(1, 2, 15, 13);
    p.fillRect(sheet, Qt::white);
    p.fillRect(QRect(1, 2, 15, 3), QColor(0, 0, 128));
    p.setPen(QColor(96, 96, 96));
    p.drawRect(sheet);
    for (int y = 8; y < 15; y += 3)
        p.drawLine(1, y, 16, y);
    p.drawLine(6, 5, 6, 15);
    p.drawLine(11, 5, 11, 15);
    // The painter must end before the pixmap is copied and converted in withDisabled.
    p.end();
    return withDisabled(pm);
}

QIcon configIcon() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, one tooth shape turned in steps of 45 degrees gives all
    // eight. Each reaches from 4 to 8 units out, and the disc of radius 5.5 drawn afterwards
    // covers the inner ends.
    p.translate(IconSide / 2.0, IconSide / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 90));
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.rotate(i * 45.0);
        p.drawRect(QRectF(-1.5, -8, 3, 4));
        p.restore();
    }
    p.drawEllipse(QPointF(0, 0), 5.5, 5.5);
    p.setBrush(QColor(220, 220, 220));
    p.drawEllipse(QPointF(0, 0), 2.2, 2.2);
    p.end();
    return withDisabled(pm);
}

QIcon resetIcon() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red(200, 0, 0);
    p.setPen(QPen(red, 2.2, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc(3, 3, 12, 12);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This one
    // runs from 60 to 350 degrees and leaves a gap of 70.
    p.drawArc(arc, 60 * 16, 290 * 16);
    // Arrow head at the start of the arc.
    const qreal a = qDegreesToRadians(60.0);
    // The arc's centre is (9, 9) and its radius 6; the sine is subtracted because y grows
    // downwards. At 60 degrees the tip is at about (12, 3.8).
    const QPointF tip(9 + 6 * qCos(a), 9 - 6 * qSin(a));
    QPainterPath head;
    head.moveTo(tip + QPointF(-4, -2));
    head.lineTo(tip + QPointF(1, -1));
    head.lineTo(tip + QPointF(-1, 4));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawPath(head);
    p.end();
    return withDisabled(pm);
}
