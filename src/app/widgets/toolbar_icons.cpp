#include "app/widgets/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

constexpr int Side = 32;

void drawInstrument(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(90, 90, 100));
    p.drawRoundedRect(QRectF(2, 4, 20, 24), 3, 3);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(5, 8, 14, 7));
    p.setPen(QColor(255, 50, 50));
    p.drawLine(QPointF(8, 11.5), QPointF(16, 11.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 220, 60));
    p.drawEllipse(QPointF(8, 22), 2, 2);
    p.drawEllipse(QPointF(15, 22), 2, 2);
}

void drawSign(QPainter& p, bool plus, const QColor& color) {
    p.setPen(QPen(color.darker(150), 1));
    p.setBrush(color);
    p.drawEllipse(QRectF(17, 15, 14, 14));
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20.5, 22), QPointF(27.5, 22));
    if (plus) p.drawLine(QPointF(24, 18.5), QPointF(24, 25.5));
}

void paint(QPainter& p, ToolIcon which) {
    switch (which) {
    case ToolIcon::Comenzar: {
        const QPolygonF arrow({QPointF(8, 4), QPointF(28, 16), QPointF(8, 28)});
        p.setPen(QPen(QColor(0, 100, 0), 1.5));
        p.setBrush(QColor(40, 190, 40));
        p.drawPolygon(arrow);
        break;
    }
    case ToolIcon::Terminar:
        p.setPen(QPen(QColor(120, 0, 0), 1.5));
        p.setBrush(QColor(215, 30, 30));
        p.drawRoundedRect(QRectF(6, 6, 20, 20), 3, 3);
        break;
    case ToolIcon::TablaMultiple:
        p.setPen(QPen(QColor(30, 60, 120), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 5, 26, 22));
        p.setBrush(QColor(38, 88, 172));
        p.drawRect(QRectF(3, 5, 26, 6));
        for (int x = 12; x < 29; x += 8)
            p.drawLine(QPointF(x, 5), QPointF(x, 27));
        for (int y = 16; y < 27; y += 5)
            p.drawLine(QPointF(3, y), QPointF(29, y));
        break;
    case ToolIcon::Configurar: {
        p.setPen(QPen(QColor(50, 50, 50), 1.5));
        p.setBrush(QColor(200, 200, 210));
        QPainterPath connector;
        connector.moveTo(4, 9);
        connector.lineTo(28, 9);
        connector.lineTo(24, 22);
        connector.lineTo(8, 22);
        connector.closeSubpath();
        p.drawPath(connector);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40));
        for (int i = 0; i < 5; ++i)
            p.drawEllipse(QPointF(8 + i * 4, 13), 1.2, 1.2);
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(10 + i * 4, 18), 1.2, 1.2);
        p.setPen(QPen(QColor(38, 88, 172), 2.5));
        p.drawLine(QPointF(16, 22), QPointF(16, 30));
        break;
    }
    case ToolIcon::NewInstrument:
        drawInstrument(p);
        drawSign(p, true, QColor(30, 160, 30));
        break;
    case ToolIcon::RemoveInstrument:
        drawInstrument(p);
        drawSign(p, false, QColor(200, 30, 30));
        break;
    }
}

QPixmap pixmap(ToolIcon which, bool off) {
    QPixmap pix(Side, Side);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    if (off) p.setOpacity(0.35);
    paint(p, which);
    return pix;
}

} // namespace

QIcon drawIcon(ToolIcon which) {
    QIcon icon;
    icon.addPixmap(pixmap(which, false), QIcon::Normal);
    icon.addPixmap(pixmap(which, true), QIcon::Disabled);
    return icon;
}

QPixmap drawLogo() {
    QPixmap pix(96, 36);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(38, 88, 172));
    p.drawRoundedRect(QRectF(1, 3, 94, 30), 6, 6);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 3, 94, 30), Qt::AlignCenter, QStringLiteral("MOVIRA"));
    return pix;
}
