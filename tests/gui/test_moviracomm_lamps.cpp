// The lamp plate of the serial link: what it paints for each lamp state,
// repainting while the GUI thread is blocked in a transaction, visibility,
// and the port warnings it shows.

#include "acquisition/serial_link.h"
#include "acquisition/widgets/moviracomm_lamps.h"
#include "support/gui/message_box_recorder.h"
#include "support/sim_process.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Paints the plate straight into an image, with no widget or link. The white fill marks the pixels
// that Paint() leaves untouched, which paintsPlate() relies on at the rounded corner.
QImage painted(bool tx, bool rx, bool al) {
    QImage image(TMoviraCommLamps::Width, TMoviraCommLamps::Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    TMoviraCommLamps::Paint(p, tx, rx, al);
    return image;
}

// Both bounds are inclusive, as QRect defines them: QRect(90, 30, 6, 6) covers 90 to 95 and 30 to
// 35. One matching pixel is enough, so the exact shape of a letter or an edge does not matter.
bool hasColour(const QImage& image, const QRect& area, QColor colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

// Records the lamp states the widget painted, as "txrxal" digits.
class PaintLog : public QObject {
public:
    PaintLog(TMoviraCommLamps* w) : m_w(w) { w->installEventFilter(this); }
    QStringList states;

protected:
    // Runs before the widget handles the event, so it notes the state about to be painted.
    // Returning false lets the paint go on.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            const TMoviraComm* c = m_w->comm();
            states << QStringLiteral("%1%2%3")
                          .arg(int(c->LampTx()))
                          .arg(int(c->LampRx()))
                          .arg(int(c->LampAl()));
        }
        return false;
    }

private:
    TMoviraCommLamps* m_w;
};

} // namespace

// The pixel tests call painted() and need no link. The other tests attach the widget to a
// TMoviraComm and check what it does as the link works, changes visibility or fails to open.
class TestMoviraCommLamps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paintsLampColours_data();
    void paintsLampColours();
    void paintsPlate();
    void repaintsWhileTransactionBlocks();
    void visibilityFollowsComponent();
    void showsPortWarning();
};

// Counts through the eight combinations, one bit per lamp: bits = 5 gives tx 1, rx 0, al 1.
void TestMoviraCommLamps::paintsLampColours_data() {
    QTest::addColumn<bool>("tx");
    QTest::addColumn<bool>("rx");
    QTest::addColumn<bool>("al");
    for (int bits = 0; bits < 8; ++bits)
        QTest::addRow("tx%d rx%d al%d", bits & 1, (bits >> 1) & 1, (bits >> 2) & 1)
            << bool(bits & 1) << bool(bits & 2) << bool(bits & 4);
}

void TestMoviraCommLamps::paintsLampColours() {
    QFETCH(bool, tx);
    QFETCH(bool, rx);
    QFETCH(bool, al);
    const QImage image = painted(tx, rx, al);
    const QColor lime(0, 255, 0), green(0, 128, 0), red(255, 0, 0), blue(0, 0, 255);
    // A point low in each lamp, below its label.
    QCOMPARE(image.pixelColor(18, 26), tx ? lime : green);
    QCOMPARE(image.pixelColor(48, 26), rx ? lime : green);
    // The alarm lamp is blue when off, unlike the other two, which go dark green.
    QCOMPARE(image.pixelColor(78, 26), al ? red : blue);
    // Bold yellow labels inside each lamp.
    for (int left : {8, 38, 68})
        QVERIFY(hasColour(image, QRect(left + 3, 11, 16, 14), Qt::yellow));
}

void TestMoviraCommLamps::paintsPlate() {
    const QImage image = painted(false, false, false);
    QCOMPARE(image.pixelColor(48, 33), QColor(38, 88, 172)); // body below the sockets
    QCOMPARE(image.pixelColor(33, 18), QColor(38, 88, 172)); // body between two sockets
    // The sockets are 30 pixels apart and start 2 pixels left of the lamps at 8, 38 and 68, so
    // left + 1 falls on the strip between socket edge and lamp.
    for (int left : {6, 36, 66}) {
        QVERIFY(hasColour(image, QRect(left + 11, 5, 4, 3), Qt::cyan)); // socket rim, top
        QCOMPARE(image.pixelColor(left + 1, 18), QColor(Qt::black));    // socket, left of the lamp
    }
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white)); // outside the rounded corner
    QVERIFY(hasColour(image, QRect(90, 30, 6, 6), QColor(128, 128, 128))); // shadow, bottom right
}

void TestMoviraCommLamps::repaintsWhileTransactionBlocks() {
    SimProcess sim;
    // Address 1 answers and address 2 stays silent, which gives one good transaction and one that
    // times out.
    QVERIFY2(sim.start({"--address", "1", "--address", "2", "--fault", "2:silent"}),
             qPrintable(sim.error()));
    TMoviraComm comm;
    // With no retries each transaction is a single attempt, so the expected lamp sequences below
    // stay short and fixed.
    comm.setRetries(0);
    comm.setTimeOuts(50);
    TMoviraCommLamps lamps(&comm);
    lamps.show();
    // The first paint must be over before the log is attached, or it would appear as an extra
    // state.
    QVERIFY(QTest::qWaitForWindowExposed(&lamps));
    const TPortState port = comm.OpenPort(sim.devicePath());
    QVERIFY(port.Open);

    // No event is processed inside a transaction: each state seen here was painted at once.
    PaintLog log(&lamps);
    QVERIFY(comm.ReadFn3(port.Handle, 1, 4096, 0, true).Ok);
    // An answered read lights Rx and ends with all lamps off.
    QCOMPARE(log.states, (QStringList{"000", "010", "000"}));
    log.states.clear();
    QVERIFY(!comm.WriteFn6(port.Handle, 2, 4, 250, true).Ok);
    // An unanswered write shows Tx, then all off, and ends with the alarm lit.
    QCOMPARE(log.states, (QStringList{"000", "100", "000", "001"}));
    comm.ClosePort(port.Handle);
}

void TestMoviraCommLamps::visibilityFollowsComponent() {
    QWidget toolbar;
    TMoviraComm comm;
    // Hidden before the widget exists, so its constructor has to take over the state; a later
    // change signal would not cover this case.
    comm.setVisible(false);
    auto* lamps = new TMoviraCommLamps(&comm, &toolbar);
    QCOMPARE(lamps->size(), QSize(96, 36));
    // isVisible() is false while the parent is hidden, so the toolbar must be shown for the checks
    // below to mean anything.
    toolbar.show();
    QVERIFY(!lamps->isVisible());
    comm.setVisible(true);
    QVERIFY(lamps->isVisible());
    comm.setVisible(false);
    QVERIFY(!lamps->isVisible());
}

void TestMoviraCommLamps::showsPortWarning() {
    TMoviraComm comm;
    // Never shown: the widget only has to exist for the warning to appear.
    TMoviraCommLamps lamps(&comm);
    // Installed before OpenPort(), because the warning is raised during that call.
    MessageBoxRecorder shown(QMessageBox::Ok);
    const TPortState s = comm.OpenPort(QStringLiteral("/dev/movira-no-such-device"));
    QVERIFY(!s.Open);
    QCOMPARE(shown.boxes(),
             (QList<MessageBoxRecorder::Box>{
                 {QMessageBox::Warning, QStringLiteral("Atención"),
                  QStringLiteral("El puerto solicitado es inválido o está siendo usado por otro "
                                 "dispositivo"),
                  QMessageBox::Ok}}));
}

QTEST_MAIN(TestMoviraCommLamps)
#include "test_moviracomm_lamps.moc"
