/*
 * Shows a frameless window with two pictures painted in code, the names and the version, and
 * closes it by timer or button. The constructor sets the timer up but does not start it: the
 * caller starts it for a timed showing or leaves it stopped to wait for "OK". Both handlers stop
 * the timer before accepting, so the same window can be shown again. Each showing centres it anew.
 */
#include "app/widgets/forma_inicio.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A controller front: a dark bezel with a red process value over a green set point.
QPixmap drawController() {
    QPixmap pix(120, 120);
    // A new pixmap has undefined contents; clearing it also lets the window show around the
    // rounded corners.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(70, 70, 78));
    p.drawRoundedRect(QRectF(6, 6, 108, 108), 10, 10);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(16, 18, 88, 34));
    p.drawRect(QRectF(16, 58, 88, 26));
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(true);
    f.setPixelSize(26);
    p.setFont(f);
    p.setPen(QColor(255, 40, 40));
    // The text box is two pixels narrower than the black display, so the digits end at x 102 and
    // not on its edge at 104.
    p.drawText(QRectF(16, 18, 86, 34), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("250"));
    f.setPixelSize(18);
    // The painter keeps its own copy of the font, so the new size takes effect only when it is set
    // again.
    p.setFont(f);
    p.setPen(QColor(40, 230, 40));
    p.drawText(QRectF(16, 58, 86, 26), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("300"));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i == 0 ? QColor(255, 200, 0) : QColor(90, 90, 90));
        // The four lamps have their centres at x 28, 49, 70 and 91; only the first is lit.
        p.drawEllipse(QPointF(28 + i * 21, 98), 5, 5);
    }
    return pix;
}

// A ramp/soak curve on a chart grid.
QPixmap drawChart() {
    QPixmap pix(160, 120);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, 120);
    background.setColorAt(0, QColor(235, 242, 255));
    background.setColorAt(1, QColor(180, 200, 235));
    p.setPen(QPen(QColor(60, 60, 90), 2));
    p.setBrush(background);
    p.drawRect(QRectF(4, 4, 152, 112));
    p.setPen(QPen(QColor(150, 160, 190), 1, Qt::DotLine));
    // Grid lines fall every 20 pixels: x from 24 to 144, and y from 24 to 104 in the next loop.
    for (int x = 24; x < 156; x += 20)
        p.drawLine(x, 6, x, 114);
    for (int y = 24; y < 116; y += 20)
        p.drawLine(6, y, 154, y);
    QPainterPath ramp;
    // y grows downwards, so going from 104 to 40 is a rise. The curve climbs, holds at 40, drops
    // to 70 and holds again.
    ramp.moveTo(8, 104);
    ramp.lineTo(50, 40);
    ramp.lineTo(95, 40);
    ramp.lineTo(120, 70);
    ramp.lineTo(152, 70);
    p.setPen(QPen(QColor(220, 0, 0), 3));
    // drawPath fills even an open path with the current brush; without this the gradient would
    // cover the grid under the curve.
    p.setBrush(Qt::NoBrush);
    p.drawPath(ramp);
    QPainterPath measured;
    measured.moveTo(8, 104);
    for (int x = 8; x <= 152; x += 2) {
        // Follows the corners of the ramp piece by piece, with a fading ripple on the two level
        // parts. At x 29, halfway up, y is 104 - 21 * 64 / 42 = 72. The curve is then drawn three
        // pixels lower, so that it does not hide the red one.
        const double y = x < 50    ? 104 - (x - 8) * 64.0 / 42
                         : x < 95  ? 40 + 4 * std::sin(x / 4.0) * std::exp(-(x - 50) / 15.0)
                         : x < 120 ? 40 + (x - 95) * 30.0 / 25
                                   : 70 + 3 * std::sin(x / 3.0) * std::exp(-(x - 120) / 10.0);
        measured.lineTo(x, y + 3);
    }
    p.setPen(QPen(QColor(0, 140, 0), 2));
    p.drawPath(measured);
    return pix;
}

// The version the application reports, or the built one when no
// application names it.
QString programVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(MOVIRA_VERSION) : version;
}

// label->font() gives a copy, so the changed font has to be set back. The size is in pixels, like
// the pictures beside it.
QLabel* makeLabel(const QString& text, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TFormaInicio::TFormaInicio(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormaInicio"));
    setWindowTitle(ProductName); // for the window lists; the splash has no frame
    // The selector limits the rule to this class; without it the border would also be drawn round
    // the labels and the button.
    setStyleSheet(
        QStringLiteral("TFormaInicio { background: #f4f6fb; border: 2px solid #26589c; }"));

    Image1 = new QLabel(this);
    Image1->setPixmap(drawController());
    Image2 = new QLabel(this);
    Image2->setPixmap(drawChart());
    // Maker, product and version, in that order; the product is named as the
    // main window's caption names it, the version as --version prints it.
    Label1 = makeLabel(MakerName, 30, true, this);
    Label1->setStyleSheet(QStringLiteral("color: #26589c;"));
    Label2 = makeLabel(ProductName, 17, true, this);
    Label3 = makeLabel(QStringLiteral("Versión %1").arg(programVersion()), 13, false, this);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setDefault(true);

    auto* images = new QHBoxLayout;
    images->addWidget(Image1);
    images->addStretch();
    images->addWidget(Image2);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(OkButton);
    buttonRow->addStretch();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    column->addLayout(images);
    column->addWidget(Label1);
    column->addWidget(Label2);
    column->addWidget(Label3);
    column->addLayout(buttonRow);
    layout()->setSizeConstraint(QLayout::SetFixedSize); // sized to its contents

    Timer1 = new QTimer(this);
    Timer1->setInterval(3000);
    Timer1->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    connect(Timer1, &QTimer::timeout, this, &TFormaInicio::Timer1Timer);
    connect(OkButton, &QPushButton::clicked, this, &TFormaInicio::OkButtonClick);
}

// The timer repeats, so it must be stopped here; left running, it would fire again after three
// seconds and could close a later showing that waits for "OK".
void TFormaInicio::Timer1Timer() {
    Timer1->stop();
    accept();
}

// Stops the timer in case "OK" comes before the three seconds are over; otherwise the pending
// timeout would still call accept.
void TFormaInicio::OkButtonClick() {
    Timer1->stop();
    accept();
}

void TFormaInicio::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, not on the (possibly still hidden) main window.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // An available area of 1920 by 1040 at the origin has its centre at 959, 519, so a window
        // of 400 by 300 goes to 760, 370.
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}
