// What the panel writes reaches an instrument: movira-sim on a pseudo-terminal,
// checked in its request log.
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
struct Escritura {
    int fn;
    int reg;
    int valor;
    bool operator==(const Escritura&) const = default;
};

// Found by QTest through argument-dependent lookup when a comparison fails.
char* toString(const Escritura& e) {
    return qstrdup(qPrintable(QStringLiteral("fn%1 %2=%3").arg(e.fn).arg(e.reg).arg(e.valor)));
}

} // namespace

class TestPanelSerial : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void setPoint_data();
    void setPoint();
    void setPointNoNumericoNoEnvia();
    void setPointFueraDelRegistro();
    void errorAlLeerDecimales();
    void potenciaManual();
    void potenciaInvalidaNoEnvia_data();
    void potenciaInvalidaNoEnvia();
    void salidaAutomatica();
    void programaSegmentoYTiempo();
    void direccionDelPanel();

private:
    // Starts the simulator with args, opens its port and builds panel 1.
    void arrancar(const QStringList& args, quint8 direccion = 1);
    QList<Escritura> peticiones() const;
    // Waits until the simulator has logged at least `cuantas` requests.
    QList<Escritura> esperar(int cuantas) const;
    // Sends "automatic output" as a marker and returns every request before it:
    // what the action under test sent, once the line is known to be idle.
    QList<Escritura> enviadoAntesDeMarca();
    bool cajaAbierta() const { return !panel->GroupBox1->isHidden(); }

    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<InstrumentModel> model;
    std::unique_ptr<TMoviraComm> comm;
    std::unique_ptr<TFormaInstP> panel;
    // Answers the boxes from arrancar to cleanup.
    std::unique_ptr<MessageBoxRecorder> mensajes;
};

void TestPanelSerial::arrancar(const QStringList& args, quint8 direccion) {
    sim = std::make_unique<SimProcess>();
    QVERIFY2(sim->start(args + QStringList{QStringLiteral("--frozen")}), qPrintable(sim->error()));
    model = std::make_unique<InstrumentModel>();
    model->CantidadAparatos = 2;
    model->ActualizarMemoria();
    comm = std::make_unique<TMoviraComm>();
    comm->setTimeOuts(100);
    comm->setRetries(1);
    model->EstadoPuerto = comm->OpenPort(sim->devicePath());
    QVERIFY(model->EstadoPuerto.Open);
    model->Paneles[1].Direccion = direccion;
    panel = std::make_unique<TFormaInstP>(*model, *comm, 1);
    mensajes = std::make_unique<MessageBoxRecorder>(QMessageBox::Ok);
}

void TestPanelSerial::cleanup() {
    mensajes.reset();
    panel.reset();
    if (comm && model) model->EstadoPuerto = comm->ClosePort(model->EstadoPuerto.Handle);
    comm.reset();
    model.reset();
    sim.reset();
}

QList<Escritura> TestPanelSerial::peticiones() const {
    QList<Escritura> l;
    const QList<Request> reqs = sim->requests();
    for (const Request& r : reqs)
        l << Escritura{r.function, r.reg, r.signedValue};
    return l;
}

QList<Escritura> TestPanelSerial::esperar(int cuantas) const {
    QList<Escritura> l;
    const bool llegaron = QTest::qWaitFor(
        [&] {
            l = peticiones();
            return l.size() >= cuantas;
        },
        5000);
    if (!llegaron) qWarning("only %d of %d requests arrived", int(l.size()), cuantas);
    return l;
}

QList<Escritura> TestPanelSerial::enviadoAntesDeMarca() {
    const int antes = peticiones().size();
    panel->Button_autoClick();
    QList<Escritura> l = esperar(antes + 1);
    if (l.isEmpty() || !(l.last() == Escritura{5, 228, 0})) return {{-1, -1, -1}};
    l.removeLast();
    return l;
}

void TestPanelSerial::setPoint_data() {
    QTest::addColumn<int>("registroSensor");
    QTest::addColumn<int>("sensor");
    QTest::addColumn<int>("registroSP");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("esperado");
    QTest::newRow("25.5, one decimal") << 16440 << 1 << 4 << "25.5" << 255;
    QTest::newRow("2.10, two decimals") << 16440 << 2 << 4 << "2.10" << 210;
    QTest::newRow("12.34, one decimal") << 16440 << 1 << 4 << "12.34" << 123;
    QTest::newRow("1.15, two decimals") << 16440 << 2 << 4 << "1.15" << 115;
    QTest::newRow("negative") << 16440 << 1 << 4 << "-5.55" << -55;
    QTest::newRow("no decimals") << 16440 << 0 << 4 << "7.9" << 7;
    QTest::newRow("decimals out of range") << 16440 << 7 << 4 << "42" << 42;
    QTest::newRow("sensor type 11") << 46001 << 11 << 4 << "1.234" << 1234;
    QTest::newRow("sensor type 0") << 47000 << 0 << 4 << "30.25" << 302;
    QTest::newRow("other SP1 register") << 16440 << 1 << 6 << "100" << 1000;
}

void TestPanelSerial::setPoint() {
    QFETCH(int, registroSensor);
    QFETCH(int, sensor);
    QFETCH(int, registroSP);
    QFETCH(QString, texto);
    QFETCH(int, esperado);
    arrancar({QStringLiteral("--address"), QStringLiteral("1"), QStringLiteral("--set"),
              QStringLiteral("1:%1=%2").arg(registroSensor).arg(sensor)});
    model->Avanzadas1[1].Sensor = registroSensor;
    model->Avanzadas2[1].SP1 = registroSP;
    panel->SetPointDblClick();
    QVERIFY(cajaAbierta());
    panel->Edit1->setText(texto);
    panel->BotonAceptar->click();
    QVERIFY(!cajaAbierta());
    QCOMPARE(panel->SetPoint->text(), texto);
    QVERIFY(mensajes->isEmpty());
    const QList<Escritura> l = esperar(2);
    // The decimals read (value word 0), then the write of the scaled value.
    QCOMPARE(l, (QList<Escritura>{{1, registroSensor, 0}, {6, registroSP, esperado}}));
    QCOMPARE(sim->requests().last().reply, QStringLiteral("normal"));
}

void TestPanelSerial::setPointNoNumericoNoEnvia() {
    arrancar({QStringLiteral("--address"), QStringLiteral("1")});
    panel->SetPointDblClick();
    panel->Edit1->setText(QStringLiteral("25,5"));
    panel->BotonAceptarClick();
    QVERIFY(cajaAbierta());
    QCOMPARE(enviadoAntesDeMarca(), QList<Escritura>{});
}

// 4000.0 with one decimal is 40000, beyond a signed 16-bit register: refused
// rather than written wrapped around as -25536.
void TestPanelSerial::setPointFueraDelRegistro() {
    arrancar({QStringLiteral("--address"), QStringLiteral("1"), QStringLiteral("--set"),
              QStringLiteral("1:16440=1")});
    panel->SetPointDblClick();
    panel->Edit1->setText(QStringLiteral("4000"));
    panel->BotonAceptarClick();
    QVERIFY(cajaAbierta());
    QCOMPARE(panel->Edit1->selectedText(), QStringLiteral("4000"));
    QCOMPARE(mensajes->size(), 1);
    QVERIFY(mensajes->texts().first().contains(QStringLiteral("fuera del rango")));
    QCOMPARE(enviadoAntesDeMarca(), (QList<Escritura>{{1, 16440, 0}}));
}

void TestPanelSerial::errorAlLeerDecimales() {
    arrancar({QStringLiteral("--address"), QStringLiteral("1"), QStringLiteral("--fault"),
              QStringLiteral("1:silent")});
    panel->SetPointDblClick();
    panel->Edit1->setText(QStringLiteral("30.0"));
    panel->BotonAceptarClick();
    QCOMPARE(mensajes->texts(), QStringList{QStringLiteral("Error al leer")});
    QVERIFY(!cajaAbierta());
    // The typed value shows until the next poll.
    QCOMPARE(panel->SetPoint->text(), QStringLiteral("30.0"));
    QVERIFY(sim->control(QStringLiteral("fault 1 none")));
    for (const Escritura& e : enviadoAntesDeMarca())
        QCOMPARE(e.fn, 1); // the read and its retry; no write
}

void TestPanelSerial::potenciaManual() {
    arrancar({QStringLiteral("--address"), QStringLiteral("1")});
    panel->Button_manClick();
    panel->Edit1->setText(QStringLiteral("50"));
    panel->BotonAceptar->click();
    QVERIFY(!cajaAbierta());
    const QList<Escritura> l = esperar(2);
    QCOMPARE(l, (QList<Escritura>{{5, 228, 2}, {5, 236, 500}}));
    const QList<Request> reqs = sim->requests();
    QVERIFY(reqs[1].time - reqs[0].time >= 0.003);
}

void TestPanelSerial::potenciaInvalidaNoEnvia_data() {
    QTest::addColumn<QString>("texto");
    QTest::newRow("101") << "101";
    QTest::newRow("-1") << "-1";
}

void TestPanelSerial::potenciaInvalidaNoEnvia() {
    QFETCH(QString, texto);
    arrancar({QStringLiteral("--address"), QStringLiteral("1")});
    panel->Button_manClick();
    panel->Edit1->setText(texto);
    panel->BotonAceptarClick();
    QVERIFY(cajaAbierta());
    QCOMPARE(enviadoAntesDeMarca(), QList<Escritura>{});
}

void TestPanelSerial::salidaAutomatica() {
    arrancar({QStringLiteral("--address"), QStringLiteral("1")});
    QTest::mouseClick(panel->Button_auto, Qt::LeftButton);
    QCOMPARE(esperar(1), (QList<Escritura>{{5, 228, 0}}));
}

void TestPanelSerial::programaSegmentoYTiempo() {
    arrancar({QStringLiteral("--address"), QStringLiteral("1:programmer")});
    panel->Button1Click();
    QVERIFY(!panel->GroupBox2->isHidden());
    panel->Edit2->setText(QStringLiteral("7"));
    panel->Edit3->setText(QStringLiteral("3"));
    panel->Edit4->setText(QStringLiteral("45"));
    panel->BitBtn1->click();
    QVERIFY(panel->GroupBox2->isHidden());
    QCOMPARE(panel->NProg->text(), QStringLiteral("07"));
    QCOMPARE(panel->NSeg->text(), QStringLiteral("03"));
    QCOMPARE(panel->Temp->text(), QStringLiteral("0045"));
    QCOMPARE(esperar(3), (QList<Escritura>{{5, 252, 7}, {5, 268, 3}, {6, 300, 45}}));
}

void TestPanelSerial::direccionDelPanel() {
    arrancar({QStringLiteral("--address"), QStringLiteral("2")}, 2);
    panel->Button_autoClick();
    QTRY_COMPARE_WITH_TIMEOUT(sim->requests().size(), 1, 5000);
    QCOMPARE(sim->requests().first().address, 2);
    QCOMPARE(sim->requests().first().reply, QStringLiteral("normal"));
}

QTEST_MAIN(TestPanelSerial)
#include "test_panel_serial.moc"
