// The alarm lamp: geometry, defaults, the flashing algorithm and its colours.
#include "instruments/widgets/alarma.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Red and Grey equal the lamp's default flash colours, so the tests that set only ForeColor can
// still wait for these two. Blue and Green differ from each default colour, so a restored colour
// cannot be mistaken for one that was there from the start.
const QColor Blue(0, 0, 255);
const QColor Green(0, 128, 0);
const QColor Grey(128, 128, 128);
const QColor Red(255, 0, 0);

// A lamp that flashes quickly: FlashOn 40 ms, FlashOff 80 ms.
void flashQuickly(TAlarma& a) {
    // The two times add up to 120 ms, against 1000 ms at the defaults, so the 2000 ms waits below
    // leave ample room on a slow machine.
    a.setFlashOn(40);
    a.setFlashOff(80);
}
} // namespace

// Each test builds its own lamps on the stack, so no colour or running timer passes from one test
// to the next. The flashing needs a running event loop, which the QTRY_ macros and qWait provide;
// between them the lamp's colours stand still.
class TestAlarma : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialValues();
    void ledGeometryFollowsTheSize_data();
    void ledGeometryFollowsTheSize();
    void percentRoundsHalfToEven();
    void flashingAlternatesColours();
    void stoppingRestoresTheSavedColour();
    void flashingTwiceDoesNotSaveTheColourAgain();
    void colourSetWhileFlashingIsSaved();
    void equalFlashColoursStaySteady();
    void flashOffColorChangesOnlyThatColour();
    void twoLampsAreIndependent();
    void ledPainting();
    void numberOnlyWithATag();
    void onChangeWhenEnabledChanges();
};

// Reads a lamp before any setter has run. Later tests lean on these values, for instance when they
// wait for red and grey without setting them.
void TestAlarma::initialValues() {
    TAlarma a;
    QCOMPARE(a.size(), QSize(65, 65));
    QCOMPARE(a.AlarmaType(), taLed);
    QCOMPARE(a.Flash(), false);
    QCOMPARE(a.FlashOn(), 500);
    QCOMPARE(a.FlashOff(), 500);
    QCOMPARE(a.ForeColor(), QColor(255, 255, 0));
    QCOMPARE(a.BackColor(), QColor(Qt::white));
    QCOMPARE(a.FlashColor(), Red);
    QCOMPARE(a.FlashOffColor(), Grey);
    QCOMPARE(a.Pen().color(), QColor(Qt::black));
    QCOMPARE(a.Pen().width(), 1);
    QCOMPARE(a.Pen().style(), Qt::SolidLine);
    QCOMPARE(a.Brush().color(), QColor(Qt::white));
    QCOMPARE(a.glintColor(), QColor(Qt::white));
    QCOMPARE(a.Tag(), 0);
}

// Rectangles are given by their two corners because QRect counts its right and bottom edges in: a
// side of 15 ends at pixel 14. The percentages are taken of that last pixel: for side 15, 65 % of
// 14 is 9.1 and 25 % is 3.5, which gives the first glint point (9, 4).
void TestAlarma::ledGeometryFollowsTheSize_data() {
    QTest::addColumn<int>("lado");
    QTest::addColumn<int>("pluma");
    QTest::addColumn<QRect>("anillo");
    QTest::addColumn<QRect>("lampara");
    QTest::addColumn<QPoint>("b1");
    QTest::addColumn<QPoint>("b2");
    QTest::addColumn<QPoint>("b3");
    // The panel's lamps.
    QTest::newRow("15 pen 1") << 15 << 1 << QRect(QPoint(0, 0), QPoint(14, 14))
                              << QRect(QPoint(1, 1), QPoint(13, 13)) << QPoint(9, 4)
                              << QPoint(10, 8) << QPoint(7, 6);
    // A pen of width 0 draws one pixel less.
    QTest::newRow("15 pen 0") << 15 << 0 << QRect(QPoint(0, 0), QPoint(14, 14))
                              << QRect(QPoint(1, 1), QPoint(13, 13)) << QPoint(9, 4)
                              << QPoint(10, 8) << QPoint(7, 6);
    // The default size: 10 % of 64 is 6.4, 65 % is 41.6, 25 % is 16.
    QTest::newRow("65 pen 1") << 65 << 1 << QRect(QPoint(0, 0), QPoint(64, 64))
                              << QRect(QPoint(6, 6), QPoint(58, 58)) << QPoint(42, 16)
                              << QPoint(45, 35) << QPoint(32, 26);
    // A thick pen moves the box in by half its width.
    QTest::newRow("20 pen 4") << 20 << 4 << QRect(QPoint(2, 2), QPoint(18, 18))
                              << QRect(QPoint(4, 4), QPoint(16, 16)) << QPoint(14, 6)
                              << QPoint(15, 12) << QPoint(11, 9);
}

void TestAlarma::ledGeometryFollowsTheSize() {
    QFETCH(int, lado);
    QFETCH(int, pluma);
    // Width and height are the same here, so the rows cover square lamps. QTEST then compares with
    // the named column of the current row, without a QFETCH for it.
    const LedGeometry g = ledGeometry(lado, lado, pluma);
    QTEST(g.Ring, "anillo");
    QTEST(g.Lamp, "lampara");
    QTEST(g.Glint[0], "b1");
    QTEST(g.Glint[1], "b2");
    QTEST(g.Glint[2], "b3");
}

// A tie goes to the even neighbour: 2.5 becomes 2 while 3.5 becomes 4. Rounding halves up would
// give 3 for the first and move the glint by a pixel at some sizes.
void TestAlarma::percentRoundsHalfToEven() {
    QCOMPARE(roundedPercent(25, 14), 4); // 3.5
    QCOMPARE(roundedPercent(50, 5), 2);  // 2.5
    QCOMPARE(roundedPercent(10, 25), 2); // 2.5
    QCOMPARE(roundedPercent(10, 35), 4); // 3.5
    QCOMPARE(roundedPercent(10, 14), 1); // 1.4
    QCOMPARE(roundedPercent(40, 14), 6); // 5.6
    // The tie rule holds below zero too: -2.5 goes to -2, not to -3.
    QCOMPARE(roundedPercent(50, -5), -2);
}

void TestAlarma::flashingAlternatesColours() {
    TAlarma a;
    flashQuickly(a);
    a.setFlashColor(Red);
    a.setFlashOffColor(Grey);
    a.setForeColor(Blue);
    a.setFlash(true);
    // The lamp keeps its own colour for the first FlashOn ms.
    QCOMPARE(a.ForeColor(), Blue);
    // The wait runs the event loop, so the lamp's timer can fire. Waiting for red, grey and red
    // again proves the order and that the cycle repeats.
    QTRY_COMPARE_WITH_TIMEOUT(a.ForeColor(), Red, 2000);
    QCOMPARE(a.glintColor(), QColor(Qt::white));
    QTRY_COMPARE_WITH_TIMEOUT(a.ForeColor(), Grey, 2000);
    // The glint is white while FlashColor shows and takes FlashOffColor in the other phase, so the
    // whole lamp looks unlit.
    QCOMPARE(a.glintColor(), Grey);
    QTRY_COMPARE_WITH_TIMEOUT(a.ForeColor(), Red, 2000);
    QCOMPARE(a.glintColor(), QColor(Qt::white));
    // Flashing never touches the saved colour.
    QCOMPARE(a.savedColor(), Blue);
}

void TestAlarma::stoppingRestoresTheSavedColour() {
    TAlarma a;
    flashQuickly(a);
    a.setForeColor(Blue);
    a.setFlash(true);
    // Stops in the grey phase on purpose: the glint is grey then as well, which lets the test tell
    // that only the lamp colour is restored.
    QTRY_COMPARE_WITH_TIMEOUT(a.ForeColor(), Grey, 2000);
    a.setFlash(false);
    QCOMPARE(a.ForeColor(), Blue);
    QCOMPARE(a.Flash(), false);
    // The glint keeps its last colour, and no timer changes the lamp any more.
    QCOMPARE(a.glintColor(), Grey);
    // 300 ms is more than two full cycles of 120 ms, so a timer still running would have changed
    // the colour by now.
    QTest::qWait(300);
    QCOMPARE(a.ForeColor(), Blue);
}

void TestAlarma::flashingTwiceDoesNotSaveTheColourAgain() {
    TAlarma a;
    flashQuickly(a);
    a.setForeColor(Blue);
    a.setFlash(true);
    // The shown colour must differ from the saved one first. With blue still showing, a second
    // save would store blue again and go unnoticed.
    QTRY_COMPARE_WITH_TIMEOUT(a.ForeColor(), Red, 2000);
    a.setFlash(true); // already flashing: must not take red as the colour to return to
    a.setFlash(false);
    QCOMPARE(a.ForeColor(), Blue);
}

void TestAlarma::colourSetWhileFlashingIsSaved() {
    TAlarma a;
    flashQuickly(a);
    a.setForeColor(Blue);
    a.setFlash(true);
    QTRY_COMPARE_WITH_TIMEOUT(a.ForeColor(), Red, 2000);
    // A colour set during flashing goes to the screen at once and also replaces the saved blue, so
    // stopping leads to green.
    a.setForeColor(Green);
    QCOMPARE(a.ForeColor(), Green); // shows until the next tick
    QTRY_COMPARE_WITH_TIMEOUT(a.ForeColor(), Grey, 2000);
    a.setFlash(false);
    QCOMPARE(a.ForeColor(), Green);
}

void TestAlarma::equalFlashColoursStaySteady() {
    // As on the panel: both flash colours grey.
    TAlarma a;
    flashQuickly(a);
    a.setForeColor(QColor(128, 0, 0));
    a.setFlashColor(Grey);
    a.setFlashOffColor(Grey);
    a.setFlash(true);
    QTRY_COMPARE_WITH_TIMEOUT(a.ForeColor(), Grey, 2000);
    for (int i = 0; i < 5; ++i) {
        // Five waits of 30 ms span 150 ms, more than one cycle of 120 ms, so a change in either
        // phase would be seen.
        QTest::qWait(30);
        QCOMPARE(a.ForeColor(), Grey);
    }
    a.setFlash(false);
    QCOMPARE(a.ForeColor(), QColor(128, 0, 0));
}

void TestAlarma::flashOffColorChangesOnlyThatColour() {
    TAlarma a;
    a.setFlashOffColor(Green);
    QCOMPARE(a.FlashOffColor(), Green);
    QCOMPARE(a.FlashColor(), Red);
    QCOMPARE(a.ForeColor(), QColor(255, 255, 0));
    QCOMPARE(a.BackColor(), QColor(Qt::white));
    QCOMPARE(a.savedColor(), QColor(255, 255, 0));
}

void TestAlarma::twoLampsAreIndependent() {
    TAlarma a, b;
    flashQuickly(a);
    flashQuickly(b);
    a.setForeColor(Blue);
    b.setForeColor(Green);
    // Magenta instead of red for the second lamp: a colour shared between the lamps would show up
    // in one of the two waits.
    b.setFlashColor(QColor(255, 0, 255));
    a.setFlash(true);
    b.setFlash(true);
    QTRY_COMPARE_WITH_TIMEOUT(a.ForeColor(), Red, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(b.ForeColor(), QColor(255, 0, 255), 2000);
    a.setFlash(false);
    QCOMPARE(a.ForeColor(), Blue);
    // Stopping one lamp must leave the other flashing and keep its own saved green.
    QVERIFY(b.Flash());
    b.setFlash(false);
    QCOMPARE(b.ForeColor(), Green);
}

void TestAlarma::ledPainting() {
    TAlarma a;
    a.resize(15, 15);
    a.setForeColor(Blue);
    a.setBackColor(QColor(Qt::white));
    // grab() paints the widget into a picture without showing it. The glint lies up and right of
    // the centre, so (4, 9) and (7, 11) are plain lamp colour.
    const QImage img = a.grab().toImage();
    // Inside the lamp, away from the glint: the lamp colour.
    QCOMPARE(img.pixelColor(4, 9), Blue);
    QCOMPARE(img.pixelColor(7, 11), Blue);
    // The ring is drawn, the corners stay untouched.
    QVERIFY(img.pixelColor(7, 0) != Blue);
    QVERIFY(img.pixelColor(0, 0) != Blue);

    // The same pixel is read again with the other type: it is no longer blue, so the blue came
    // from the LED drawing.
    a.setAlarmaType(taSound);
    const QImage empty = a.grab().toImage();
    QVERIFY(empty.pixelColor(4, 9) != Blue);
}

// Compares whole pictures: a Tag of 0 paints exactly like a lamp never given one, and 7 adds
// something visible.
void TestAlarma::numberOnlyWithATag() {
    TAlarma withoutNumber, withZero, withNumber;
    withZero.setTag(0);
    withNumber.setTag(7);
    const QImage a = withoutNumber.grab().toImage();
    QCOMPARE(withZero.grab().toImage(), a);
    QVERIFY(withNumber.grab().toImage() != a);
}

void TestAlarma::onChangeWhenEnabledChanges() {
    TAlarma a;
    QSignalSpy change(&a, &TAlarma::OnChange);
    // The count is read after a grab each time, so the lamp has been painted. The first painting
    // is no change and gives no signal; a repeated one with the same state adds none.
    a.grab();
    QCOMPARE(change.count(), 0);
    a.setEnabled(false);
    a.grab();
    QCOMPARE(change.count(), 1);
    a.grab();
    QCOMPARE(change.count(), 1);
    a.setEnabled(true);
    a.grab();
    QCOMPARE(change.count(), 2);
}

QTEST_MAIN(TestAlarma)
#include "test_alarma.moc"
