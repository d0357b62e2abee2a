// What the panel writes reaches an instrument: movira-sim on a pseudo-terminal,
// checked in its request log.
#include "acquisition/acquisition_session.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/panel_parts.h"
#include "support/gui/message_box_recorder.h"
#include "support/sim_process.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

using Request = SimProcess::Request;

// Function, register and signed value of a request, for comparisons.
struct Write {
    int fn;
    int reg;
    // Signed, so a register holding a negative set point compares as -55 and not as 65481. Reads
    // carry 0 here.
    int value;
    // Lets QCOMPARE compare whole lists of requests, in order.
    bool operator==(const Write&) const = default;
};

// Found by QTest through argument-dependent lookup when a comparison fails.
char* toString(const Write& e) {
    // QtTest frees the text with delete[], so it must come from qstrdup. A write of 255 to
    // register 4 prints as "fn6 4=255".
    return qstrdup(qPrintable(QStringLiteral("fn%1 %2=%3").arg(e.fn).arg(e.reg).arg(e.value)));
}

} // namespace

// Each test calls startPanel(), works the panel's boxes and buttons, and compares the simulator's
// log with the exact requests expected. Tests that expect silence use sentBeforeMark(), since an
// empty log alone could just mean that a request had not arrived yet.
class TestPanelSerial : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void setPoint_data();
    void setPoint();
    void nonNumericSetPointSendsNothing();
    void setPointOutOfRegisterRange();
    void decimalsReadError();
    void manualPower();
    void invalidPowerSendsNothing_data();
    void invalidPowerSendsNothing();
    void automaticOutput();
    void programSegmentAndTime();
    void programBoxRefusesBeforeWriting_data();
    void programBoxRefusesBeforeWriting();
    void panelAddress();

private:
    // Starts the simulator with args, opens its port and builds panel 1.
    void startPanel(const QStringList& args, quint8 busAddress = 1);
    // Holds every logged request in order, reads included, and not just the writes.
    QList<Write> loggedWrites() const;
    // Waits until the simulator has logged at least `count` requests.
    QList<Write> waitFor(int count) const;
    // Sends "automatic output" as a marker and returns every request before it:
    // what the action under test sent, once the line is known to be idle.
    QList<Write> sentBeforeMark();
    // Asks isHidden() because these tests never show the panel: isVisible() would be false even
    // for an open box.
    bool boxOpen() const { return !panel->GroupBox1->isHidden(); }

    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<InstrumentModel> model;
    std::unique_ptr<TMoviraComm> comm;
    std::unique_ptr<AcquisitionSession> session;
    std::unique_ptr<TFormaInstP> panel;
    // Answers the boxes from startPanel to cleanup.
    std::unique_ptr<MessageBoxRecorder> messages;
};

// Builds from the bottom up: simulator, model, open port, session, panel. The session keeps to the
// model and link given here, so both must exist first and go after it.
void TestPanelSerial::startPanel(const QStringList& args, quint8 busAddress) {
    sim = std::make_unique<SimProcess>();
    QVERIFY2(sim->start(args + QStringList{QStringLiteral("--frozen")}), qPrintable(sim->error()));
    model = std::make_unique<InstrumentModel>();
    // Panel numbers start at 1, so a count of 2 goes with panel 1.
    model->CantidadAparatos = 2;
    model->ActualizarMemoria();
    comm = std::make_unique<TMoviraComm>();
    comm->setTimeOuts(100);
    // One retry means that an unanswered request is sent twice, which decimalsReadError() allows
    // for.
    comm->setRetries(1);
    model->EstadoPuerto = comm->OpenPort(sim->devicePath());
    QVERIFY(model->EstadoPuerto.Open);
    // The bus address is separate from the panel number; panelAddress() runs panel 1 on address 2.
    model->Paneles[1].Direccion = busAddress;
    session = std::make_unique<AcquisitionSession>(*model, *comm);
    panel = std::make_unique<TFormaInstP>(*model, *session, 1);
    messages = std::make_unique<MessageBoxRecorder>(QMessageBox::Ok);
}

// Undoes startPanel() in reverse: the panel goes before the session and the port closes while link
// and model still exist. The simulator stops last, after its device is no longer in use.
void TestPanelSerial::cleanup() {
    messages.reset();
    panel.reset();
    // The check covers a test whose startPanel() stopped at a failed simulator start, before model
    // and link were built.
    if (comm && model) model->EstadoPuerto = comm->ClosePort(model->EstadoPuerto.Handle);
    session.reset();
    comm.reset();
    model.reset();
    sim.reset();
}

QList<Write> TestPanelSerial::loggedWrites() const {
    QList<Write> l;
    const QList<Request> reqs = sim->requests();
    for (const Request& r : reqs)
        l << Write{r.function, r.reg, r.signedValue};
    return l;
}

// Polls the log for up to five seconds while events keep running. On timeout it returns what did
// arrive, so the caller's comparison shows the difference; it may also return more than count.
QList<Write> TestPanelSerial::waitFor(int count) const {
    QList<Write> l;
    const bool arrived = QTest::qWaitFor(
        [&] {
            l = loggedWrites();
            return l.size() >= count;
        },
        5000);
    if (!arrived) qWarning("only %d of %d requests arrived", int(l.size()), count);
    return l;
}

// The marker is one write of 0 to register 228. Requests keep their order on the line, so once the
// marker is logged, whatever the panel sent earlier is logged too. The result covers everything
// since startPanel(), not just since this call.
QList<Write> TestPanelSerial::sentBeforeMark() {
    const int before = loggedWrites().size();
    panel->Button_autoClick();
    QList<Write> l = waitFor(before + 1);
    // If the last request is not the marker, the result is an entry that no real request can
    // equal, so the caller's check fails even when it expects an empty list.
    if (l.isEmpty() || !(l.last() == Write{5, 228, 0})) return {{-1, -1, -1}};
    l.removeLast();
    return l;
}

// The expected value is the typed number times ten per decimal place, cut towards zero. The place
// count comes from the sensor register: its value is the number of decimals for 16440, while for
// 46001 and 47000 it is a sensor type.
void TestPanelSerial::setPoint_data() {
    QTest::addColumn<int>("registroSensor");
    QTest::addColumn<int>("sensor");
    QTest::addColumn<int>("registroSP");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("esperado");
    QTest::newRow("25.5, one decimal") << 16440 << 1 << 4 << "25.5" << 255;
    QTest::newRow("2.10, two decimals") << 16440 << 2 << 4 << "2.10" << 210;
    // 12.34 becomes 123.4 and is cut to 123, not refused for having too many decimals.
    QTest::newRow("12.34, one decimal") << 16440 << 1 << 4 << "12.34" << 123;
    // In binary floating point 1.15 * 100 comes out just below 115, so plain truncation would send
    // 114.
    QTest::newRow("1.15, two decimals") << 16440 << 2 << 4 << "1.15" << 115;
    // -5.55 becomes -55.5 and is cut towards zero to -55; rounding down would give -56.
    QTest::newRow("negative") << 16440 << 1 << 4 << "-5.55" << -55;
    QTest::newRow("no decimals") << 16440 << 0 << 4 << "7.9" << 7;
    // A decimals value of 7 is not used as a scale; the number goes out as if it had no decimals.
    QTest::newRow("decimals out of range") << 16440 << 7 << 4 << "42" << 42;
    // Type 11 scales by 1000, so 1.234 becomes 1234.
    QTest::newRow("sensor type 11") << 46001 << 11 << 4 << "1.234" << 1234;
    // Type 0 scales by 10: 30.25 becomes 302.5 and is cut to 302.
    QTest::newRow("sensor type 0") << 47000 << 0 << 4 << "30.25" << 302;
    QTest::newRow("other SP1 register") << 16440 << 1 << 6 << "100" << 1000;
}

void TestPanelSerial::setPoint() {
    QFETCH(int, registroSensor);
    QFETCH(int, sensor);
    QFETCH(int, registroSP);
    QFETCH(QString, texto);
    QFETCH(int, esperado);
    startPanel({QStringLiteral("--address"), QStringLiteral("1"), QStringLiteral("--set"),
                QStringLiteral("1:%1=%2").arg(registroSensor).arg(sensor)});
    // Despite its name this field holds the register to read, and SP1 the register to write. Both
    // are set after startPanel(), which creates a new model.
    model->Avanzadas1[1].Sensor = registroSensor;
    model->Avanzadas2[1].SP1 = registroSP;
    panel->SetPointDblClick();
    QVERIFY(boxOpen());
    panel->Edit1->setText(texto);
    panel->BotonAceptar->click();
    QVERIFY(!boxOpen());
    // The display keeps the text as typed: "12.34" stays even though the instrument receives 123.
    QCOMPARE(panel->SetPoint->text(), texto);
    QVERIFY(messages->isEmpty());
    const QList<Write> l = waitFor(2);
    // The decimals read (value word 0), then the write of the scaled value.
    QCOMPARE(l, (QList<Write>{{1, registroSensor, 0}, {6, registroSP, esperado}}));
    // The simulator accepted the write; the log alone would also list a request that it refused.
    QCOMPARE(sim->requests().last().reply, QStringLiteral("normal"));
}

void TestPanelSerial::nonNumericSetPointSendsNothing() {
    startPanel({QStringLiteral("--address"), QStringLiteral("1")});
    panel->SetPointDblClick();
    // A decimal comma is not accepted as a number. The text is checked before the decimals are
    // read, so not even that read goes out.
    panel->Edit1->setText(QStringLiteral("25,5"));
    panel->BotonAceptarClick();
    QVERIFY(boxOpen());
    QCOMPARE(sentBeforeMark(), QList<Write>{});
}

// 4000.0 with one decimal is 40000, beyond a signed 16-bit register: refused
// rather than written wrapped around as -25536.
void TestPanelSerial::setPointOutOfRegisterRange() {
    startPanel({QStringLiteral("--address"), QStringLiteral("1"), QStringLiteral("--set"),
                QStringLiteral("1:16440=1")});
    panel->SetPoint->setText(QStringLiteral("250.0")); // the last reading
    panel->SetPointDblClick();
    panel->Edit1->setText(QStringLiteral("4000"));
    panel->BotonAceptarClick();
    QVERIFY(boxOpen());
    // The refused text is left selected, so typing replaces it.
    QCOMPARE(panel->Edit1->selectedText(), QStringLiteral("4000"));
    QCOMPARE(messages->size(), 1);
    QVERIFY(messages->texts().first().contains(QStringLiteral("fuera del rango")));
    QCOMPARE((*messages)[0].icon, QMessageBox::Critical);
    QCOMPARE((*messages)[0].title, ErrorTitle);
    // The refused value never showed as the set point.
    QCOMPARE(panel->SetPoint->text(), QStringLiteral("250.0"));
    // The decimals read does go out, because the range can only be checked after scaling: 4000
    // fits a register, 40000 does not.
    QCOMPARE(sentBeforeMark(), (QList<Write>{{1, 16440, 0}}));
}

void TestPanelSerial::decimalsReadError() {
    startPanel({QStringLiteral("--address"), QStringLiteral("1"), QStringLiteral("--fault"),
                QStringLiteral("1:silent")});
    panel->SetPoint->setText(QStringLiteral("250.0")); // the last reading
    panel->SetPointDblClick();
    panel->Edit1->setText(QStringLiteral("30.0"));
    panel->BotonAceptarClick();
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("Error al leer")});
    QCOMPARE((*messages)[0].icon, QMessageBox::Critical);
    QCOMPARE((*messages)[0].title, ErrorTitle);
    // Unlike a refused value, a failed read closes the box.
    QVERIFY(!boxOpen());
    // Nothing was written: the display keeps the last reading.
    QCOMPARE(panel->SetPoint->text(), QStringLiteral("250.0"));
    // The fault is lifted before the marker is sent, or the marker would go unanswered and be
    // retried as well.
    QVERIFY(sim->control(QStringLiteral("fault 1 none")));
    for (const Write& e : sentBeforeMark())
        QCOMPARE(e.fn, 1); // the read and its retry; no write
}

void TestPanelSerial::manualPower() {
    startPanel({QStringLiteral("--address"), QStringLiteral("1")});
    panel->Button_manClick();
    panel->Edit1->setText(QStringLiteral("50"));
    panel->BotonAceptar->click();
    QVERIFY(!boxOpen());
    const QList<Write> l = waitFor(2);
    // Register 228 is set to 2 before the power is written. The power goes out in tenths of a
    // percent, so 50 becomes 500.
    QCOMPARE(l, (QList<Write>{{5, 228, 2}, {5, 236, 500}}));
    const QList<Request> reqs = sim->requests();
    // The panel must leave a pause between the two writes. Both indexes exist because the
    // comparison above requires two requests.
    QVERIFY(reqs[1].time - reqs[0].time >= 0.003);
}

// The two values lie just outside the accepted 0 to 100.
void TestPanelSerial::invalidPowerSendsNothing_data() {
    QTest::addColumn<QString>("texto");
    QTest::newRow("101") << "101";
    QTest::newRow("-1") << "-1";
}

void TestPanelSerial::invalidPowerSendsNothing() {
    QFETCH(QString, texto);
    startPanel({QStringLiteral("--address"), QStringLiteral("1")});
    panel->Button_manClick();
    panel->Edit1->setText(texto);
    panel->BotonAceptarClick();
    QVERIFY(boxOpen());
    // Empty means that the write of 2 to register 228 is held back too: the power is checked
    // before the first of the pair goes out.
    QCOMPARE(sentBeforeMark(), QList<Write>{});
}

void TestPanelSerial::automaticOutput() {
    startPanel({QStringLiteral("--address"), QStringLiteral("1")});
    // Goes through the button's mouse handling and its connection, which the direct call in
    // sentBeforeMark() bypasses.
    QTest::mouseClick(panel->Button_auto, Qt::LeftButton);
    QCOMPARE(waitFor(1), (QList<Write>{{5, 228, 0}}));
}

void TestPanelSerial::programSegmentAndTime() {
    startPanel({QStringLiteral("--address"), QStringLiteral("1:programmer")});
    panel->Button1Click();
    QVERIFY(!panel->GroupBox2->isHidden());
    panel->Edit2->setText(QStringLiteral("7"));
    panel->Edit3->setText(QStringLiteral("3"));
    panel->Edit4->setText(QStringLiteral("45"));
    panel->BitBtn1->click();
    QVERIFY(panel->GroupBox2->isHidden());
    // The captions are padded with zeros, to two digits for program and segment and four for the
    // time.
    QCOMPARE(panel->NProg->text(), QStringLiteral("07"));
    QCOMPARE(panel->NSeg->text(), QStringLiteral("03"));
    QCOMPARE(panel->Temp->text(), QStringLiteral("0045"));
    // Program, segment and time go out in this order, the time with function 6 and the others with
    // function 5.
    QCOMPARE(waitFor(3), (QList<Write>{{5, 252, 7}, {5, 268, 3}, {6, 300, 45}}));
}

// Each row spoils one field and leaves the other two good, so the message expected can only come
// from that field.
void TestPanelSerial::programBoxRefusesBeforeWriting_data() {
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QString>("segmento");
    QTest::addColumn<QString>("tiempo");
    QTest::addColumn<QString>("mensaje");
    const QString segment =
        QStringLiteral("El segmento debe ser un número entero entre 0 y 65535.");
    const QString time =
        QStringLiteral("El tiempo del segmento debe ser un número entero entre 0 y 65535.");
    QTest::newRow("segment not a number") << "7"
                                          << "tres"
                                          << "45" << segment;
    QTest::newRow("segment negative") << "7"
                                      << "-1"
                                      << "45" << segment;
    // 65536 is one more than a 16-bit register can hold.
    QTest::newRow("segment beyond a word") << "7"
                                           << "65536"
                                           << "45" << segment;
    QTest::newRow("segment empty") << "7"
                                   << ""
                                   << "45" << QStringLiteral("Ingrese el número de segmento.");
    QTest::newRow("time empty") << "7"
                                << "3"
                                << "" << QStringLiteral("Ingrese el tiempo del segmento.");
    // Spaces alone count as empty and get the "enter a value" message, not the range one.
    QTest::newRow("time blank") << "7"
                                << "3"
                                << "  " << QStringLiteral("Ingrese el tiempo del segmento.");
    QTest::newRow("time decimal") << "7"
                                  << "3"
                                  << "4.5" << time;
    QTest::newRow("time beyond a word") << "7"
                                        << "3"
                                        << "70000" << time;
    QTest::newRow("program 51") << "51"
                                << "3"
                                << "45"
                                << QStringLiteral(
                                       "El número de programa debe ser un entero entre 0 y 50.");
}

// A value refused anywhere in the box: nothing at all reaches the instrument
// (not even the good program number before it), the captions stay, the box
// stays open and an error box says why.
void TestPanelSerial::programBoxRefusesBeforeWriting() {
    QFETCH(QString, programa);
    QFETCH(QString, segmento);
    QFETCH(QString, tiempo);
    QFETCH(QString, mensaje);
    startPanel({QStringLiteral("--address"), QStringLiteral("1:programmer")});
    // Starting captions that differ from the typed values, so that a caption changed too early
    // would show.
    panel->NProg->setText(QStringLiteral("02"));
    panel->NSeg->setText(QStringLiteral("01"));
    panel->Temp->setText(QStringLiteral("0010"));
    panel->Button1Click();
    panel->Edit2->setText(programa);
    panel->Edit3->setText(segmento);
    panel->Edit4->setText(tiempo);
    panel->BitBtn1->click();
    // Comparing the whole list also requires that exactly one box appeared.
    QCOMPARE(messages->texts(), QStringList{mensaje});
    QCOMPARE((*messages)[0].icon, QMessageBox::Critical);
    QCOMPARE((*messages)[0].title, ErrorTitle);
    QVERIFY(!panel->GroupBox2->isHidden());
    QCOMPARE(panel->NProg->text(), QStringLiteral("02"));
    QCOMPARE(panel->NSeg->text(), QStringLiteral("01"));
    QCOMPARE(panel->Temp->text(), QStringLiteral("0010"));
    QCOMPARE(sentBeforeMark(), QList<Write>{});
}

// Panel 1 is given bus address 2 and the simulator serves only that address, so a normal reply
// shows that requests use Direccion and not the panel number.
void TestPanelSerial::panelAddress() {
    startPanel({QStringLiteral("--address"), QStringLiteral("2")}, 2);
    panel->Button_autoClick();
    QTRY_COMPARE_WITH_TIMEOUT(sim->requests().size(), 1, 5000);
    QCOMPARE(sim->requests().first().address, 2);
    QCOMPARE(sim->requests().first().reply, QStringLiteral("normal"));
}

QTEST_MAIN(TestPanelSerial)
#include "test_panel_serial.moc"
