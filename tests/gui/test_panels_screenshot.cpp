// Renders the instruments window with one controller and one programmer, as
// a poll leaves them, to a PNG (MOVIRA_SCREENSHOT_DIR, else the test's working
// folder) and checks that the plates read as instrument fronts: dark displays
// with bright digits, filled bars, lit lamps. Also renders the main window
// on two screen sizes with 1, 3 and 20 instruments, scrolled to the bottom.
#include "acquisition/acquisition_session.h"
#include "acquisition/poll.h"
#include "app/widgets/main_form.h"
#include "instruments/widgets/alarma.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/gauge.h"
#include "instruments/widgets/inst_form.h"
#include "instruments/widgets/panel_parts.h"
#include "support/gui/message_box_recorder.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

PanelReading reading(int n, bool programmer) {
    PanelReading l;
    l.Instrument = n;
    l.valorActual = programmer ? QStringLiteral("1045.3") : QStringLiteral("248.7");
    l.SetPoint = programmer ? QStringLiteral("1050.0") : QStringLiteral("250.0");
    l.NProg = programmer ? QStringLiteral("07") : QStringLiteral("00");
    l.NSeg = programmer ? QStringLiteral("03") : QStringLiteral("00");
    l.Temp = programmer ? QStringLiteral("0045") : QStringLiteral("0000");
    l.StaticText1 = programmer ? QStringLiteral("Pot:72%") : QStringLiteral("Pot:38%");
    l.Label4 = programmer ? QStringLiteral("AL1:15%") : QStringLiteral("AL1:4%");
    l.Potencia = ReadingBar{programmer ? 720 : 380, 1000};
    l.Alarma1 = ReadingBar{programmer ? 150 : 40, 1000};
    l.Alarma2 = programmer ? Colors::Red : Colors::Maroon;
    l.Alarma3 = Colors::Maroon;
    l.Alarma4 = programmer ? Colors::Maroon : Colors::Red;
    return l;
}

// Share of the pixels of a display's face that are bright (the digits).
double brightShare(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y).value() > 180) ++n;
    return double(n) / (r.width() * r.height());
}

} // namespace

class TestPanelsScreenshot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controllerAndProgrammer();
    void mainWindow_data();
    void mainWindow();
};

void TestPanelsScreenshot::controllerAndProgrammer() {
    InstrumentModel model;
    TMoviraComm comm;
    AcquisitionSession session(model, comm);
    TInstForm form(model, session);
    form.resize(2 * TFormaInstP::Width + 60, TFormaInstP::Height + 40);
    form.AparatoCreate(ControllerType);
    form.AparatoCreate(ProgrammerType);
    model.ArrayConfig[1].Titulo = QStringLiteral("Horno 1");
    model.ArrayConfig[2].Titulo = QStringLiteral("Rampa 2");
    for (int n = 1; n <= 2; ++n) {
        TFormaInstP* p = form.panel(n);
        p->GroupBox4->setTitle(model.ArrayConfig[static_cast<std::size_t>(n)].Titulo);
        p->HabClick();
        p->showReading(reading(n, n == 2));
    }
    model.Config.Pedir_Partida = false;
    form.panel(2)->AdquirirClick();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    const QImage img = form.grab().toImage();
    const QString dir = qEnvironmentVariable("MOVIRA_SCREENSHOT_DIR", QDir::currentPath());
    const QString file = QDir(dir).filePath(QStringLiteral("instrumentos.png"));
    QVERIFY(img.save(file));
    qInfo("screenshot: %s", qPrintable(file));

    for (int n = 1; n <= 2; ++n) {
        TFormaInstP* p = form.panel(n);
        const QPoint origin = p->mapTo(&form, QPoint(0, 0));
        const QRect face = p->valorActual->geometry().translated(origin).adjusted(2, 2, -2, -2);
        // A dark face with bright digits.
        QCOMPARE(img.pixelColor(face.topLeft() + QPoint(1, 1)), TDisplay::background());
        const double share = brightShare(img, face);
        QVERIFY2(share > 0.05 && share < 0.6, qPrintable(QString::number(share)));
        // The power bar is filled in its colour up to its reading.
        const QRect barFor = p->Potencia->geometry().translated(origin);
        QCOMPARE(img.pixelColor(barFor.left() + 3, barFor.center().y()), QColor(255, 255, 0));
        QCOMPARE(img.pixelColor(barFor.right() - 3, barFor.center().y()), QColor(128, 128, 128));
    }
    // Lamp 2 of the programmer is lit red; its centre shows the lamp colour.
    TFormaInstP* prog = form.panel(2);
    const QPoint lamp = prog->Alarma2->mapTo(&form, QPoint(4, 9));
    QCOMPARE(img.pixelColor(lamp), QColor(255, 0, 0));
}

void TestPanelsScreenshot::mainWindow_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("count");
    for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024)})
        for (const int count : {1, 3, 20})
            QTest::addRow("%dx%d, %d", screen.width(), screen.height(), count) << screen << count;
}

// The main window as a screen of that size shows it, every second instrument
// enabled and read, the instruments window scrolled to its bottom. The
// picture is kept as main-<width>x<height>-<count>.png.
void TestPanelsScreenshot::mainWindow() {
    QFETCH(QSize, screen);
    QFETCH(int, count);
    MessageBoxRecorder boxes(QMessageBox::No);
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("MVdatos"));
    QFile ini(home.filePath(QStringLiteral("MVdatos/Movira.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[General]\ncantidad de aparatos=%1\nPedir_Partida=0\n")
                  .arg(count + 1)
                  .toLatin1());
    ini.close();
    StartOptions options;
    options.programDir = home.path();
    options.noSplash = true;
    options.databasePath = home.filePath(QStringLiteral("MVdatos/prueba.mdb"));
    QVERIFY(QFile::copy(binPath(QStringLiteral("Modelo.mod")), options.databasePath));
    TMainForm window(options);
    window.setWindowState(Qt::WindowNoState);
    window.resize(screen);
    QVERIFY(window.StartUp());
    TInstForm* form = window.InstrumentsWindow;
    for (int n = 1; n <= count; n += 2) {
        TFormaInstP* p = form->panel(n);
        if (!window.model().Paneles[static_cast<std::size_t>(n)].Habilitado) p->HabClick();
        p->showReading(reading(n, false));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());

    const QImage img = window.grab().toImage();
    QCOMPARE(img.size(), screen);
    const QString dir = qEnvironmentVariable("MOVIRA_SCREENSHOT_DIR", QDir::currentPath());
    const QString file = QDir(dir).filePath(
        QStringLiteral("main-%1x%2-%3.png").arg(screen.width()).arg(screen.height()).arg(count));
    QVERIFY(img.save(file));
    qInfo("screenshot: %s", qPrintable(file));

    // The last panel's button bar is drawn: its face colour shows under it.
    const QFrame* bar = form->panel(count)->Panel1;
    const QPoint below = bar->mapTo(&window, QPoint(bar->width() / 2, bar->height() - 2));
    QVERIFY(QRect(QPoint(0, 0), screen).contains(below));
    QCOMPARE(img.pixelColor(below), QColor(212, 208, 200));
}

QTEST_MAIN(TestPanelsScreenshot)
#include "test_panels_screenshot.moc"
