#include "app/widgets/app_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// The dial is drawn on a 64-unit square and scaled, so every size has the
// same proportions.
constexpr double Unit = 64.0;

// A point on the dial's circle: angle in degrees, clockwise from 12 o'clock.
QPointF onDial(double radius, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return {Unit / 2 + radius * std::sin(a), Unit / 2 - radius * std::cos(a)};
}

void paintDial(QPainter& p) {
    // Bezel in the program's blue and a white face.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(38, 88, 156));
    p.drawEllipse(QPointF(Unit / 2, Unit / 2), 31, 31);
    p.setBrush(QColor(250, 251, 255));
    p.drawEllipse(QPointF(Unit / 2, Unit / 2), 25, 25);

    // The scale sweeps 270 degrees; its hot end is a red arc.
    QPainterPath hot;
    hot.arcMoveTo(QRectF(Unit / 2 - 21, Unit / 2 - 21, 42, 42), -45);
    hot.arcTo(QRectF(Unit / 2 - 21, Unit / 2 - 21, 42, 42), -45, 60);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(220, 40, 30), 4, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(hot);
    p.setPen(QPen(QColor(40, 40, 50), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i <= 6; ++i) {
        const double degrees = -135 + i * 45;
        p.drawLine(onDial(23, degrees), onDial(17, degrees));
    }

    // The needle towards the hot end, on a dark hub.
    p.setPen(QPen(QColor(200, 20, 20), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(Unit / 2, Unit / 2), onDial(20, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 50));
    p.drawEllipse(QPointF(Unit / 2, Unit / 2), 4.5, 4.5);

    // A green lamp below the hub: the instrument is on line.
    p.setBrush(QColor(40, 190, 40));
    p.drawEllipse(QPointF(Unit / 2, Unit / 2 + 15), 3.5, 3.5);
}

} // namespace

QPixmap drawAppIconPixmap(int side) {
    QPixmap pix(side, side);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / Unit, side / Unit);
    paintDial(p);
    return pix;
}

QIcon drawAppIcon() {
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(drawAppIconPixmap(side));
    return icon;
}
