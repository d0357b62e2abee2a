/*
 * Draws a plate with three round lamps and keeps it in step with a communication object. Of that
 * object's two signals, one leads to lampsChanged(), which matches visibility and repaints, the
 * other to a warning box. paintEvent() fetches the lamp states and hands them to the static
 * Paint(), which draws from back to front.
 */
#include "acquisition/widgets/moviracomm_lamps.h"

#include "acquisition/serial_link.h"
#include "gui/message_box.h"

#include <QPainter>

namespace {

const QColor Shadow(128, 128, 128);
const QColor Body(38, 88, 172);
const QColor Lime(0, 255, 0);
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

// A shape given by its corners (x1,y1)-(x2,y2), the right and bottom edges
// excluded as the original drawing calls count them.
QRect box(int x1, int y1, int x2, int y2) {
    // QRect takes both corner points as inside, hence the - 1: box(4, 4, 99, 39) covers x 4 to 98,
    // 95 pixels wide.
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

void lamp(QPainter& p, int left, const QColor& colour, const QString& label) {
    p.setPen(QPen(colour, 1));
    p.setBrush(colour);
    p.drawEllipse(box(left, 8, left + 21, 29));
    // The label sits on the lamp's own colour.
    p.setPen(Qt::yellow);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(colour);
    p.drawText(QRect(left + 3, 11, 16, 14), Qt::AlignLeft | Qt::AlignTop, label);
    p.setBackgroundMode(Qt::TransparentMode);
}

} // namespace

TMoviraCommLamps::TMoviraCommLamps(TMoviraComm* comm, QWidget* parent)
    : QWidget(parent), m_comm(comm) {
    setObjectName(QStringLiteral("ModComm1"));
    setFixedSize(Width, Height);
    if (m_comm) {
        connect(m_comm, &TMoviraComm::lampsChanged, this, &TMoviraCommLamps::lampsChanged);
        connect(m_comm, &TMoviraComm::portWarning, this, &TMoviraCommLamps::portWarning);
        if (!m_comm->Visible()) setVisible(false);
    }
}

void TMoviraCommLamps::lampsChanged() {
    if (!m_comm) return;
    // isHidden() tells the widget's own hidden flag, whereas isVisible() would also be false under
    // a hidden parent. Equal values here mean that the two disagree.
    if (m_comm->Visible() == isHidden()) setVisible(m_comm->Visible());
    // At once: the GUI thread may be inside a transaction and process no events.
    repaint();
}

void TMoviraCommLamps::portWarning(const QString& text) {
    showMessage(window(), QMessageBox::Warning, QStringLiteral("Atención"), text, QMessageBox::Ok);
}

void TMoviraCommLamps::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The QPointer turns null when the component is destroyed; all lamps are then drawn off.
    const bool on = m_comm != nullptr;
    Paint(p, on && m_comm->LampTx(), on && m_comm->LampRx(), on && m_comm->LampAl());
}

void TMoviraCommLamps::Paint(QPainter& p, bool tx, bool rx, bool al) {
    p.save();
    p.setClipRect(0, 0, Width, Height);
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(11);
    p.setFont(font);

    p.setPen(QPen(Shadow, 2));
    p.setBrush(Shadow);
    p.drawRoundedRect(box(4, 4, 99, 39), 10, 10);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Body);
    p.drawRoundedRect(box(1, 1, 96, 36), 10, 10);

    p.setPen(QPen(Qt::cyan, 1));
    p.setBrush(Qt::black);
    // Each black disc is 25 pixels wide; the 21-pixel lamp drawn later starts 2 pixels further in,
    // which leaves a black rim.
    for (int left : {6, 36, 66})
        p.drawEllipse(box(left, 6, left + 25, 31));

    lamp(p, 8, tx ? Lime : Green, QStringLiteral("Tx"));
    lamp(p, 38, rx ? Lime : Green, QStringLiteral("Rx"));
    lamp(p, 68, al ? Red : Blue, QStringLiteral("Al"));
    p.restore();
}
