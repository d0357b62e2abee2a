// Renders the instruments window with one controller and one programmer, as
// a poll leaves them, to a PNG (MOVIRA_SCREENSHOT_DIR, else the test's working
// folder) and checks that the plates read as instrument fronts: dark displays
// with bright digits, filled bars, lit lamps.
#include "acquisition/acquisition_session.h"
#include "acquisition/poll.h"
#include "instruments/widgets/alarma.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/gauge.h"
#include "instruments/widgets/inst_form.h"
#include "instruments/widgets/panel_parts.h"

#include <QDir>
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

QTEST_MAIN(TestPanelsScreenshot)
#include "test_panels_screenshot.moc"
