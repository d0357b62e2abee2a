#include "gui/window_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int Side = 32;

void drawGrid(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 5, 22, 20));
    p.setBrush(QColor(70, 110, 190));
    p.drawRect(QRectF(3, 5, 22, 5));
    for (double y : {15.0, 20.0})
        p.drawLine(QPointF(3, y), QPointF(25, y));
    for (double x : {10.0, 17.0})
        p.drawLine(QPointF(x, 5), QPointF(x, 25));
}

void drawMagnifier(QPainter& p) {
    p.setPen(QPen(QColor(50, 50, 50), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 20), QPointF(28, 28));
    p.setPen(QPen(QColor(50, 50, 50), 2));
    p.setBrush(QColor(210, 235, 255));
    p.drawEllipse(QPointF(13, 13), 9, 9);
}

void drawSheet(QPainter& p) {
    p.setPen(QPen(QColor(70, 70, 70), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 3, 18, 25));
}

void paint(QPainter& p, WindowIcon which) {
    const QPen symbol(QColor(20, 20, 20), 2.2, Qt::SolidLine, Qt::RoundCap);
    switch (which) {
    case WindowIcon::Print:
        p.setPen(QPen(QColor(60, 60, 60), 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(120, 120, 130));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 20, 14, 9));
        p.setPen(QPen(QColor(40, 200, 40), 2));
        p.drawPoint(QPointF(25, 15.5));
        break;
    case WindowIcon::DeleteAll:
        drawGrid(p);
        p.setPen(QPen(QColor(210, 30, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 16), QPointF(28, 28));
        p.drawLine(QPointF(28, 16), QPointF(16, 28));
        break;
    case WindowIcon::Chart:
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.drawLine(QPointF(4, 3), QPointF(4, 28));
        p.drawLine(QPointF(4, 28), QPointF(29, 28));
        p.setPen(QPen(QColor(20, 150, 20), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF(
            {QPointF(6, 24), QPointF(11, 16), QPointF(16, 19), QPointF(21, 9), QPointF(28, 6)}));
        p.setPen(QPen(QColor(210, 40, 40), 1.8, Qt::DashLine));
        p.drawLine(QPointF(6, 12), QPointF(28, 12));
        break;
    case WindowIcon::Properties:
        drawSheet(p);
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        for (double y : {10.0, 16.0, 22.0})
            p.drawLine(QPointF(9, y), QPointF(21, y));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 100, 200));
        p.drawEllipse(QPointF(17, 10), 2.5, 2.5);
        p.drawEllipse(QPointF(12, 16), 2.5, 2.5);
        p.drawEllipse(QPointF(19, 22), 2.5, 2.5);
        break;
    case WindowIcon::Close:
        p.setPen(QPen(QColor(200, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    case WindowIcon::ZoomIn:
    case WindowIcon::ZoomOut:
        drawMagnifier(p);
        p.setPen(symbol);
        p.drawLine(QPointF(9, 13), QPointF(17, 13));
        if (which == WindowIcon::ZoomIn) p.drawLine(QPointF(13, 9), QPointF(13, 17));
        break;
    case WindowIcon::ZoomReset: {
        drawMagnifier(p);
        QFont f = p.font();
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(20, 20, 20));
        p.drawText(QRectF(4, 4, 18, 18), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case WindowIcon::Export:
        drawSheet(p);
        p.setPen(QPen(QColor(20, 130, 40), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(12, 16), QPointF(28, 16));
        p.drawPolyline(QPolygonF({QPointF(23, 11), QPointF(28, 16), QPointF(23, 21)}));
        break;
    case WindowIcon::Filter:
        p.setPen(QPen(QColor(40, 70, 140), 1.5));
        p.setBrush(QColor(110, 160, 230));
        p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(29, 5), QPointF(18, 17), QPointF(18, 27),
                                 QPointF(14, 29), QPointF(14, 17)}));
        break;
    case WindowIcon::Order:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 110, 190));
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(3 + 6 * i, 26 - 5 * (i + 1), 4.5, 5 * (i + 1)));
        p.setPen(QPen(QColor(20, 130, 40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(4, 28.5), QPointF(27, 28.5));
        p.drawPolyline(QPolygonF({QPointF(23, 25.5), QPointF(27, 28.5), QPointF(23, 31)}));
        break;
    }
}

QPixmap pixmap(WindowIcon which, bool off) {
    QPixmap pix(Side, Side);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    if (off) p.setOpacity(0.35);
    paint(p, which);
    return pix;
}

} // namespace

QIcon windowIcon(WindowIcon which) {
    QIcon icon;
    icon.addPixmap(pixmap(which, false), QIcon::Normal);
    icon.addPixmap(pixmap(which, true), QIcon::Disabled);
    return icon;
}

QToolButton* addToolButton(QToolBar* bar, const QString& name, const QString& text, WindowIcon icon,
                           QSize minimum, Qt::ToolButtonStyle style) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(windowIcon(icon));
    b->setIconSize(style == Qt::ToolButtonTextBesideIcon ? QSize(24, 24) : QSize(22, 22));
    b->setToolButtonStyle(style);
    b->setMinimumSize(minimum);
    b->setFixedHeight(std::max(minimum.height(), b->sizeHint().height()));
    bar->addWidget(b);
    return b;
}
