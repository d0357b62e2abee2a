// "Adquirir datos" and "Terminar adquisición" in the main window, against
// movira-sim: panels fill with readings, a silent instrument latches its fault
// and is skipped until reset, the port closes on stop and at exit, and a port
// that cannot open leaves everything stopped; with "Reintentar instrumentos en
// falla" on, a latched instrument is tried again and its panel comes back.
#include "acquisition/serial_link.h"
#include "app/widgets/conf_opciones.h"
#include "app/widgets/main_form.h"
#include "app/widgets/movira_application.h"
#include "instruments/widgets/alarma.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/inst_form.h"
#include "instruments/widgets/panel_parts.h"
#include "support/gui/message_box_recorder.h"
#include "support/sim_process.h"
#include "support/test_paths.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Three controllers at addresses 1..3 on the simulator's line.
struct Fixture {
    QTemporaryDir home;
    SimProcess sim;
    // Members are destroyed in reverse order, so the window goes first of these three, while the
    // simulator and the folder that holds its database still exist.
    std::unique_ptr<TMainForm> window;
    MessageBoxRecorder boxes{QMessageBox::Yes};

    // Prepares everything in the order the window needs: simulator running, settings and database
    // on disk, then the window. An empty port means the simulator's own device. With another path
    // the simulator still runs, but the window is pointed elsewhere. Any step that fails gives
    // false, which the caller checks with QVERIFY.
    bool start(const QStringList& simArgs, const QString& port = {}) {
        if (!sim.start(QStringList{"--frozen", "--address", "1", "--address", "2", "--address", "3",
                                   "--set", "1:4096=-1234", "--set", "2:4096=-50", "--set",
                                   "3:4096=777"} +
                       simArgs)) {
            qWarning() << sim.error();
            return false;
        }
        QDir(home.path()).mkpath(QStringLiteral("MVdatos"));
        QFile ini(home.filePath(QStringLiteral("MVdatos/Movira.ini")));
        if (!ini.open(QIODevice::WriteOnly)) return false;
        QByteArray text =
            "[Puertos]\nPuerto=" + (port.isEmpty() ? sim.devicePath() : port).toUtf8() +
            "\n[General]\nTiempoScan=0\ncantidad de aparatos=4\n";
        // ID equals the instrument's number, so panel n shows the controller at address n and
        // requestsTo(n) counts the traffic of panel n.
        for (int n = 1; n <= 3; ++n)
            text += QStringLiteral("[Instrumento%1]\nHabilitado=1\nID=%1\n").arg(n).toUtf8();
        ini.write(text);
        ini.close();
        const QString base = home.filePath(QStringLiteral("base.mdb"));
        // QFile::copy does not overwrite, which is no obstacle here because the folder is new for
        // every fixture.
        if (!QFile::copy(binPath(QStringLiteral("Modelo.mod")), base)) return false;
        StartOptions options;
        options.programDir = home.path();
        options.databasePath = base;
        options.noSplash = true;
        window = std::make_unique<TMainForm>(options);
        // Set before any test starts acquiring. A silent read then costs 72 ms, so the five reads
        // that latch an instrument take about 360 ms, far inside the 5 s waits below.
        window->ModComm1.setTimeOuts(40); // a silent read fails in 40 + 8 x 4 ms
        window->show();
        return window->StartUp();
    }

    InstrumentModel& m() { return window->model(); }
    TFormaInstP* panel(int n) { return window->InstrumentsWindow->panel(n); }
    // Counts over everything the simulator has received since it started, so a test either expects
    // the total or subtracts a count it took earlier.
    int requestsTo(int address) {
        int count = 0;
        const auto reqs = sim.requests();
        for (const auto& r : reqs)
            count += r.address == address;
        return count;
    }
};

} // namespace

// Each test builds its own Fixture, with its own simulator, folder and database, so none depends
// on what another left behind.
class TestMainFormAcquisition : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startFillsPanelsAndStopClosesPort();
    void silentInstrumentLatchesAndIsSkippedUntilReset();
    void withTheOptionALatchedInstrumentIsTriedUntilItAnswers();
    void startAndStopAgain();
    void portThatCannotOpenLeavesAcquisitionStopped();
    void exitWhileAcquiringStopsAndClosesPort();
};

void TestMainFormAcquisition::startFillsPanelsAndStopClosesPort() {
    Fixture f;
    QVERIFY(f.start({}));
    TMainForm& w = *f.window;
    QVERIFY(w.Comenzar->isEnabled());
    QVERIFY(!w.Terminar->isEnabled());

    w.Comenzar->trigger();
    // These checks follow the trigger without running the event loop, so the port must be open and
    // the actions switched by the time the trigger returns.
    QVERIFY(f.m().Adquiriendo);
    QVERIFY(f.m().EstadoPuerto.Open);
    QVERIFY(!w.Comenzar->isEnabled());
    QVERIFY(w.Terminar->isEnabled());
    // Leaving through Salir is barred while acquiring. Closing the window itself still works,
    // which exitWhileAcquiringStopsAndClosesPort covers.
    QVERIFY(!w.Salir->isEnabled());
    QVERIFY(w.ModComm1.Visible());
    QVERIFY(f.m().PrimeraRonda);
    // The simulator serves whole numbers and the panel shows them with one decimal: -1234 becomes
    // -123.4, -50 becomes -5.0 and 777 becomes 77.7.
    QTRY_COMPARE_WITH_TIMEOUT(f.panel(1)->valorActual->text(), QStringLiteral("-123.4"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f.panel(2)->valorActual->text(), QStringLiteral("-5.0"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f.panel(3)->valorActual->text(), QStringLiteral("77.7"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(w.statusText(0).startsWith(QStringLiteral("Consultando en linea: ")),
                             5000);
    QVERIFY(f.boxes.isEmpty());

    w.Terminar->trigger();
    // Stopping is checked without a wait too: the port must be closed when the trigger returns,
    // not some time after.
    QVERIFY(!f.m().Adquiriendo);
    QVERIFY(!f.m().EstadoPuerto.Open);
    QCOMPARE(f.m().EstadoPuerto.Handle, InvalidPortHandle);
    QCOMPARE(w.statusText(0), QStringLiteral("Sistema fuera de linea"));
    QVERIFY(w.Comenzar->isEnabled());
    QVERIFY(!w.Terminar->isEnabled());
    QVERIFY(w.Salir->isEnabled());
    QVERIFY(!w.ModComm1.Visible());
    // Nothing goes out on the line any more.
    const int sent = f.sim.requests().size();
    QTest::qWait(200);
    QCOMPARE(f.sim.requests().size(), sent);
}

void TestMainFormAcquisition::silentInstrumentLatchesAndIsSkippedUntilReset() {
    Fixture f;
    QVERIFY(f.start({"--fault", "2:silent"}));
    TMainForm& w = *f.window;
    w.Comenzar->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(f.m().Paneles[2].EnFalla, 5000);
    // One poll latched it: five failed reads made the latch certain and ended it.
    QCOMPARE(f.requestsTo(2), 5);
    QVERIFY(f.panel(2)->ComLed->Flash());
    // Instrument 2 has not answered once, so this is still the text from before the first reading.
    // A failed read does not write to it.
    QCOMPARE(f.panel(2)->valorActual->text(), QStringLiteral("00.00")); // kept
    // Later scans skip it and go on with the others.
    const int toThree = f.requestsTo(3);
    QTRY_VERIFY_WITH_TIMEOUT(f.requestsTo(3) >= toThree + 20, 5000);
    QCOMPARE(f.requestsTo(2), 5);

    // The reset button puts it back into the scan.
    QVERIFY(f.sim.control(QStringLiteral("fault 2 none")));
    f.panel(2)->BotonReset->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.panel(2)->valorActual->text(), QStringLiteral("-5.0"), 5000);
    QVERIFY(!f.m().Paneles[2].EnFalla);
    w.Terminar->trigger();
}

// The panel's picture in both states, side by side, for a person to look at.
void savePanels(const QImage& latched, const QImage& back) {
    const QString dir = QStringLiteral("/tmp/shots");
    QDir().mkpath(dir);
    // Wide enough for both pictures and a gap of 10 pixels: two panels of 200 give 410, with the
    // second drawn from x = 210.
    QImage both(latched.width() + back.width() + 10, std::max(latched.height(), back.height()),
                QImage::Format_RGB32);
    // A new QImage holds undefined pixels. The fill covers the gap and the space under the shorter
    // picture.
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, latched);
    painter.drawImage(latched.width() + 10, 0, back);
    painter.end();
    QVERIFY(both.save(QDir(dir).filePath(QStringLiteral("reprobe_panel.png"))));
}

void TestMainFormAcquisition::withTheOptionALatchedInstrumentIsTriedUntilItAnswers() {
    Fixture f;
    QVERIFY(f.start({"--fault", "2:silent"}));
    TMainForm& w = *f.window;
    QCOMPARE(f.m().Config.Reintentar_Falla, 0); // off unless the plant turns it on
    // Recorded in the callback and checked afterwards, because a QVERIFY inside the lambda would
    // leave only the lambda and not the test.
    bool offAtFirst = false;
    // Queued before OpcionesExecute, which does not return until the dialog is done. The callback
    // fires while the dialog is open and closes it with BitBtn1, so the captured references are
    // still alive.
    QTimer::singleShot(0, qApp, [&w, &offAtFirst] {
        TConf_Opciones& d = *w.Conf_Opciones;
        offAtFirst = !d.CheckBox3->isChecked() && !d.SpinEdit1->isEnabled();
        d.CheckBox3->setChecked(true);
        d.SpinEdit1->setValue(1);
        d.BitBtn1->click();
    });
    w.OpcionesExecute();
    QVERIFY(offAtFirst);
    QCOMPARE(f.m().Config.Reintentar_Falla, 1);
    w.SaveSettingsExecute();
    QFile ini(f.home.filePath(QStringLiteral("MVdatos/Movira.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The leading line break ties the match to the start of a line, so a longer key that ends in
    // the same name does not count.
    QVERIFY(ini.readAll().contains("\nReintentar_Falla=1"));

    w.Comenzar->trigger();
    TFormaInstP& two = *f.panel(2);
    QTRY_VERIFY_WITH_TIMEOUT(f.m().Paneles[2].EnFalla, 5000);
    QVERIFY(two.ComLed->Flash());
    // BotonReset and BotonConfig take turns at this point of the panel. childAt gives the one that
    // is showing: the reset button while latched, the other one once the instrument is back.
    QCOMPARE(two.Panel1->childAt(150, 15), two.BotonReset);
    // Taken now because the latched look is gone by the time the second picture is made.
    const QImage latched = two.grab().toImage();
    // While silent: one read a second, and the panel stays latched.
    const int latchedReads = f.requestsTo(2);
    QElapsedTimer silent;
    silent.start();
    QTest::qWait(3500);
    const int tries = f.requestsTo(2) - latchedReads;
    // With 3500 ms measured, the upper bound is 3500 / 1000 + 1 = 4. It uses the real elapsed
    // time, so a slow machine that waits longer is allowed more tries; the lower bound leaves room
    // for a late start.
    QVERIFY2(tries >= 2 && tries <= silent.elapsed() / 1000 + 1,
             qPrintable(QString::number(tries)));
    QVERIFY(f.m().Paneles[2].EnFalla);
    QVERIFY(two.ComLed->Flash());

    // BotonReset is not clicked in this test: the next try, at most about a second away, has to
    // clear the latch by itself.
    QVERIFY(f.sim.control(QStringLiteral("fault 2 none")));
    QTRY_VERIFY_WITH_TIMEOUT(!f.m().Paneles[2].EnFalla, 3000);
    QVERIFY(!two.ComLed->Flash());
    QCOMPARE(two.Panel1->childAt(150, 15), two.BotonConfig);
    // The latch can clear before the reading reaches the panel, so the value gets a wait of its
    // own.
    QTRY_COMPARE_WITH_TIMEOUT(two.valorActual->text(), QStringLiteral("-5.0"), 3000);
    savePanels(latched, two.grab().toImage());
    w.Terminar->trigger();
}

void TestMainFormAcquisition::startAndStopAgain() {
    Fixture f;
    QVERIFY(f.start({}));
    TMainForm& w = *f.window;
    for (int round = 0; round < 3; ++round) {
        // Every round serves a new value, 100, 101 and 102, shown as 10.0, 10.1 and 10.2. Text
        // left over from the round before therefore cannot satisfy the wait.
        f.sim.control(QStringLiteral("set 1 4096=%1").arg(100 + round));
        w.Comenzar->trigger();
        QCOMPARE(w.statusText(0).isEmpty(), false);
        QTRY_COMPARE_WITH_TIMEOUT(f.panel(1)->valorActual->text(),
                                  QStringLiteral("10.%1").arg(round), 5000);
        w.Terminar->trigger();
        QVERIFY(!f.m().EstadoPuerto.Open);
    }
    // Stopping a stopped acquisition does nothing.
    w.TerminarExecute();
    QCOMPARE(w.statusText(0), QStringLiteral("Sistema fuera de linea"));
    QVERIFY(f.boxes.isEmpty());
}

void TestMainFormAcquisition::portThatCannotOpenLeavesAcquisitionStopped() {
    Fixture f;
    const QString missing = f.home.filePath(QStringLiteral("no-such-port"));
    // StartUp succeeds with a bad port, because the port is opened only when acquisition starts.
    QVERIFY(f.start({}, missing));
    TMainForm& w = *f.window;
    w.Comenzar->trigger();
    // Two boxes come up in turn while the trigger runs: first a warning, then the critical one
    // that names the port. Both are answered by the recorder, so neither blocks the test.
    QCOMPARE(f.boxes.size(), 2);
    QCOMPARE(f.boxes[0].title, QStringLiteral("Atención"));
    QCOMPARE(f.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(f.boxes[1].title, QStringLiteral("ATENCION: PREGUNTA!!!"));
    QCOMPARE(f.boxes[1].icon, QMessageBox::Critical);
    QCOMPARE(f.boxes[1].text,
             QStringLiteral("No se pudo abrir el puerto de comunicaciones: ") + missing +
                 QStringLiteral(". Verifique que el puerto sea el correcto, o que no este siendo "
                                "usado por otro programa"));
    // The state is the same as after an ordinary stop, so the user can correct the port and start
    // again.
    QVERIFY(!f.m().Adquiriendo);
    QVERIFY(!f.m().EstadoPuerto.Open);
    QVERIFY(w.Comenzar->isEnabled());
    QVERIFY(!w.Terminar->isEnabled());
    QVERIFY(w.Salir->isEnabled());
    QVERIFY(!w.ModComm1.Visible());
    QCOMPARE(w.statusText(0), QStringLiteral("Sistema fuera de linea"));
}

void TestMainFormAcquisition::exitWhileAcquiringStopsAndClosesPort() {
    Fixture f;
    QVERIFY(f.start({}));
    TMainForm& w = *f.window;
    w.Comenzar->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(f.panel(1)->valorActual->text(), QStringLiteral("-123.4"), 5000);
    QVERIFY(w.close());
    QCOMPARE(f.boxes.size(), 1); // the question, answered Yes
    QVERIFY(!f.m().Adquiriendo);
    QVERIFY(!f.m().EstadoPuerto.Open);
    const int sent = f.sim.requests().size();
    QTest::qWait(200);
    QCOMPARE(f.sim.requests().size(), sent);
    f.window.reset(); // the worker is joined with the window
}

int main(int argc, char** argv) {
    MoviraApplication app(argc, argv);
    // The exit test closes its only window and then keeps waiting in the event loop. Without this,
    // that close would ask the application to quit in the middle of the run.
    app.setQuitOnLastWindowClosed(false);
    TestMainFormAcquisition test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_form_acquisition.moc"
