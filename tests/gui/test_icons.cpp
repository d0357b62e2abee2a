// The toolbar pictures come from SVG files in the program's resources: each
// one must load (the resource is linked, Qt's SVG icon plugin is installed)
// and show its picture, checked at a point inside a filled shape.

#include "app/widgets/app_icon.h"
#include "app/widgets/toolbar_icons.h"
#include "gui/window_icons.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QTest>

#include <cstdlib>

namespace {

// Every sample point in the tables below is a pixel of a picture drawn at this size; another value
// would move the points off the shapes they were chosen for.
constexpr int Side = 32;

// Colours are compared per channel with some room for the renderer's
// antialiasing; the point lies inside a shape, so the alpha is full.
bool near(const QColor& seen, const QColor& wanted) {
    // The tolerance is inclusive: for a wanted red of 210, values from 198 to 222 pass. Full alpha
    // is required because a transparent pixel reads as black and could otherwise match a dark
    // colour.
    return seen.alpha() == 255 && std::abs(seen.red() - wanted.red()) <= 12 &&
           std::abs(seen.green() - wanted.green()) <= 12 &&
           std::abs(seen.blue() - wanted.blue()) <= 12;
}

// QColor::name() gives only the red, green and blue, so the alpha is added: it can be the sole
// reason why near() refused the colour.
QString describe(const QColor& c) {
    return QStringLiteral("%1 alpha %2").arg(c.name()).arg(c.alpha());
}

} // namespace

// The test tables keep their cells as QVariant values, so addColumn and QFETCH need both enums
// known to the meta-type system. The macro has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(WindowIcon)
Q_DECLARE_METATYPE(ToolIcon)

class TestIcons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowIconsShowTheirPicture_data();
    void windowIconsShowTheirPicture();
    void toolbarIconsShowTheirPicture_data();
    void toolbarIconsShowTheirPicture();
    void logoAndProgramIconKeepTheirSizes();
};

// Qt Test pairs this with the test of the same name without _data and runs that once per row.
// Several rows on one icon pin different parts of it.
void TestIcons::windowIconsShowTheirPicture_data() {
    QTest::addColumn<WindowIcon>("icon");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("print: the printer's body") << WindowIcon::Print << QPoint(16, 16) << QColor(120, 120, 130);
    QTest::newRow("delete all: the grid's heading")
        << WindowIcon::DeleteAll << QPoint(6, 7) << QColor(70, 110, 190);
    QTest::newRow("delete all: the red cross") << WindowIcon::DeleteAll << QPoint(21, 21) << QColor(210, 30, 30);
    QTest::newRow("chart: the line") << WindowIcon::Chart << QPoint(24, 7) << QColor(20, 150, 20);
    QTest::newRow("properties: a slider's knob")
        << WindowIcon::Properties << QPoint(16, 9) << QColor(40, 100, 200);
    QTest::newRow("close: the cross") << WindowIcon::Close << QPoint(15, 15) << QColor(200, 30, 30);
    QTest::newRow("zoom in: the lens") << WindowIcon::ZoomIn << QPoint(7, 17) << QColor(210, 235, 255);
    QTest::newRow("zoom in: the plus") << WindowIcon::ZoomIn << QPoint(12, 10) << QColor(20, 20, 20);
    // The same point as the plus of ZoomIn: there it is nearly black, here it must show the lens
    // colour, so the two zoom pictures cannot be exchanged unnoticed.
    QTest::newRow("zoom out: no plus") << WindowIcon::ZoomOut << QPoint(12, 10) << QColor(210, 235, 255);
    QTest::newRow("zoom reset: the lens") << WindowIcon::ZoomReset << QPoint(7, 17) << QColor(210, 235, 255);
    QTest::newRow("export: the sheet") << WindowIcon::Export << QPoint(8, 6) << QColor(255, 255, 255);
    QTest::newRow("export: the arrow") << WindowIcon::Export << QPoint(20, 15) << QColor(20, 130, 40);
    QTest::newRow("filter: the funnel") << WindowIcon::Filter << QPoint(15, 7) << QColor(110, 160, 230);
    QTest::newRow("order: the tallest bar") << WindowIcon::Order << QPoint(23, 15) << QColor(70, 110, 190);
}

void TestIcons::windowIconsShowTheirPicture() {
    QFETCH(WindowIcon, icon);
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    const QIcon picture = windowIcon(icon);
    QVERIFY(!picture.isNull());
    // The points count raster pixels, so the size is checked before any pixel is read.
    const QImage image = picture.pixmap(QSize(Side, Side)).toImage();
    QCOMPARE(image.size(), QSize(Side, Side));
    const QColor seen = image.pixelColor(at);
    QVERIFY2(near(seen, colour), qPrintable(describe(seen)));
    QCOMPARE(image.pixelColor(0, 31).alpha(), 0); // a transparent corner
    // QIcon derives the greyed picture from the normal one when none was supplied, and this must
    // give a usable pixmap too.
    QVERIFY(!picture.pixmap(QSize(Side, Side), QIcon::Disabled).isNull());
}

void TestIcons::toolbarIconsShowTheirPicture_data() {
    QTest::addColumn<ToolIcon>("icon");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("comenzar: the arrow") << ToolIcon::Comenzar << QPoint(13, 15) << QColor(40, 190, 40);
    QTest::newRow("terminar: the square") << ToolIcon::Terminar << QPoint(15, 15) << QColor(215, 30, 30);
    QTest::newRow("tabla multiple: the heading")
        << ToolIcon::TablaMultiple << QPoint(7, 7) << QColor(38, 88, 172);
    QTest::newRow("configurar: the plug") << ToolIcon::Configurar << QPoint(14, 15) << QColor(200, 200, 210);
    QTest::newRow("new instrument: the green sign")
        << ToolIcon::NewInstrument << QPoint(28, 19) << QColor(30, 160, 30);
    // Black is also what a fully transparent pixel reports, so this row depends on the alpha check
    // in near().
    QTest::newRow("new instrument: the display")
        << ToolIcon::NewInstrument << QPoint(7, 9) << QColor(0, 0, 0);
    // The point is the one used for the green sign of NewInstrument; only the colour tells the two
    // icons apart here.
    QTest::newRow("remove instrument: the red sign")
        << ToolIcon::RemoveInstrument << QPoint(28, 19) << QColor(200, 30, 30);
}

void TestIcons::toolbarIconsShowTheirPicture() {
    QFETCH(ToolIcon, icon);
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    const QIcon picture = drawIcon(icon);
    QVERIFY(!picture.isNull());
    const QImage image = picture.pixmap(QSize(Side, Side)).toImage();
    const QColor seen = image.pixelColor(at);
    QVERIFY2(near(seen, colour), qPrintable(describe(seen)));
}

void TestIcons::logoAndProgramIconKeepTheirSizes() {
    const QImage logo = drawLogo().toImage();
    QCOMPARE(logo.size(), QSize(96, 36));
    QVERIFY(near(logo.pixelColor(6, 18), QColor(38, 88, 172)));
    QCOMPARE(logo.pixelColor(48, 1).alpha(), 0); // above the rounded band
    // A clear corner at the smallest and the largest size shows that the dial is drawn without a
    // square background.
    for (const int side : {16, 48, 256}) {
        const QImage dial = drawAppIconPixmap(side).toImage();
        QCOMPARE(dial.size(), QSize(side, side));
        QCOMPARE(dial.pixelColor(0, 0).alpha(), 0);
    }
    // The bezel in the program's blue, the face white.
    const QImage dial = drawAppIconPixmap(64).toImage();
    // This blue has 156 where the logo's has 172. The difference of 16 exceeds the tolerance of
    // 12, so one cannot pass for the other.
    QVERIFY2(near(dial.pixelColor(32, 3), QColor(38, 88, 156)), qPrintable(describe(dial.pixelColor(32, 3))));
    QVERIFY(near(dial.pixelColor(20, 32), QColor(250, 251, 255)));
}

// The macro creates the application object that QPixmap needs before any test runs. The moc file
// is included because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestIcons)
#include "test_icons.moc"
