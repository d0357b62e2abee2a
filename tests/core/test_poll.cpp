// The poll of one instrument over a real pseudo-terminal, against movira-sim:
// the order of the reads, the texts of the readings, the captions of the
// panel, the fault latch and the recording step.
#include "acquisition/acquisition_session.h"
#include "acquisition/poll.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "support/recorded_database.h"
#include "support/sim_process.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>


using Sets = QStringList; // movira-sim "--set" values, "REG=VALUE" of address 1

class TestPoll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readsInOrderWithPauses();
    void displayTexts_data();
    void displayTexts();
    void programTexts();
    void powerAndLamps();
    void zeroFullScaleShowsZeroPercent();
    void switchedOffValuesKeepTheirElements();
    void faultLatch_data();
    void faultLatch();
    void display2WithoutDecimalsFailsEveryPoll();
    void silentInstrumentCostsFiveTimeOuts();
    void oneSilentRegisterCostsOnlyItsValue();
    void lateRepliesNeverAnswerAnotherRead();
    void recordingStep();
    void recordDueDuringReadsWaitsForNextPoll();
    void oneRowPerSecondPerInstrument();
    void failingRecordEndsPollAfterPanelWrite();

private:
    // Starts the simulator (address 1, frozen process, the given pins) and opens the line.
    bool startSim(const QStringList& sets, const QStringList& extra = {});
    // One poll; its whole result stays in `last`.
    PanelReading poll();
    PollResult last;

    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<TMoviraComm> comm;
    std::unique_ptr<InstrumentModel> m;
    TAvanzadas1& a() { return m->Avanzadas1[1]; }
};

void TestPoll::init() {
    sim = std::make_unique<SimProcess>();
    comm = std::make_unique<TMoviraComm>();
    comm->setRetries(0);
    m = std::make_unique<InstrumentModel>();
    m->CantidadAparatos = 2;
    m->ActualizarMemoria();
    m->Paneles[1].Direccion = 1;
    m->Paneles[1].Habilitado = true;
    m->AparatoConsultado = 1;
}

void TestPoll::cleanup() {
    if (m->EstadoPuerto.Open) m->EstadoPuerto = comm->ClosePort(m->EstadoPuerto.Handle);
    sim.reset();
}

bool TestPoll::startSim(const QStringList& sets, const QStringList& extra) {
    QStringList args{QStringLiteral("--address"), QStringLiteral("1:programmer"),
                     QStringLiteral("--frozen")};
    for (const QString& s : sets)
        args << QStringLiteral("--set") << QStringLiteral("1:") + s;
    if (!sim->start(args + extra)) {
        qWarning() << sim->error();
        return false;
    }
    m->EstadoPuerto = comm->OpenPort(sim->devicePath());
    return m->EstadoPuerto.Open;
}

PanelReading TestPoll::poll() {
    last = Consultar(*m, *comm);
    return last.Panel;
}

void TestPoll::lateRepliesNeverAnswerAnotherRead() {
    // Every register of the poll holds a value of its own. The instrument first
    // answers in time, then 2.5 times the read total late (T = 100: 180 ms read
    // total, 450 ms late): each read may fail, none may hold another's value.
    a().FueraRango2 = 4130;
    a().Sensor2 = 16442;
    const QList<QPair<int, int>> pins{
        {4096, 1111}, {16440, 1}, {4128, 3},   {4104, 2222}, {16442, 2},  {4130, 4},   {252, 7},
        {268, 12},    {300, 45},  {4112, 500}, {4120, 601},  {4122, 602}, {4124, 603}, {4126, 604}};
    QStringList sets;
    for (const auto& [reg, value] : pins)
        sets << QStringLiteral("%1=%2").arg(reg).arg(value);
    QVERIFY(startSim(sets, {QStringLiteral("--fault"), QStringLiteral("1:delay=20")}));
    comm->setTimeOuts(100);
    auto results = [&] {
        const LineResults r = readInstrument(*comm, m->EstadoPuerto.Handle, *pollJobFor(*m, 1));
        return QList<TCommResult>{r.VA, r.SENS, r.FR, r.SP, r.SENS2, r.FR2, r.NP,
                                  r.NS, r.TM,   r.PW, r.A1, r.A2,    r.A3,  r.A4};
    };
    QList<TCommResult> r = results();
    for (int i = 0; i < pins.size(); ++i) {
        QVERIFY(r[i].Ok);
        QCOMPARE(r[i].Value, pins[i].second);
    }
    QVERIFY(sim->control(QStringLiteral("fault 1 delay=450")));
    QStringList wrong;
    for (int poll = 0; poll < 2; ++poll) {
        r = results();
        for (int i = 0; i < pins.size(); ++i)
            if (r[i].Ok && r[i].Value != pins[i].second)
                wrong << QStringLiteral("%1 read as %2").arg(pins[i].first).arg(r[i].Value);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
}

void TestPoll::readsInOrderWithPauses() {
    a().FueraRango2 = 4130;
    a().Sensor2 = 16442;
    QVERIFY(startSim({}));
    QElapsedTimer timer;
    timer.start();
    const PanelReading l = poll();
    const qint64 elapsedMs = timer.elapsed();
    QCOMPARE(int(l.ErroresConsulta), 0);
    const auto reqs = sim->requests();
    QCOMPARE(reqs.size(), 14);
    const QList<QPair<int, int>> expected{{3, 4096}, {1, 16440}, {1, 4128}, {3, 4104}, {1, 16442},
                                          {1, 4130}, {1, 252},   {1, 268},  {3, 300},  {1, 4112},
                                          {1, 4120}, {1, 4122},  {1, 4124}, {1, 4126}};
    for (int i = 0; i < reqs.size(); ++i) {
        QCOMPARE(qMakePair(reqs[i].function, reqs[i].reg), expected[i]);
        QCOMPARE(reqs[i].address, 1);
        QCOMPARE(reqs[i].value, 0);
    }
    // Every read waits 3 ms before its request and the 8 ms turn-around
    // after it: 14 reads take at least 154 ms, and the requests of the 13
    // gaps spread over at least 143 ms (single gaps jitter with the
    // simulator's own scheduling).
    QVERIFY2(elapsedMs >= 154, qPrintable(QString::number(elapsedMs)));
    const double spread = reqs.last().time - reqs.first().time;
    QVERIFY2(spread >= 0.143, qPrintable(QString::number(spread)));
}

void TestPoll::displayTexts_data() {
    QTest::addColumn<Sets>("sets");
    QTest::addColumn<int>("sensorReg");
    QTest::addColumn<QString>("vm");
    QTest::addColumn<QString>("sp");
    QTest::newRow("one decimal") << Sets{"4096=-1234", "4104=250"} << 16440 << "-123.4"
                                 << "25.0";
    QTest::newRow("sensor type 11")
        << Sets{"4096=-1234", "46001=11", "4104=250"} << 46001 << "-1.234"
        << "0.250";
    QTest::newRow("negative, one decimal") << Sets{"4096=-50"} << 16440 << "-5.0"
                                           << "";
    QTest::newRow("two decimals") << Sets{"4096=5", "16440=2"} << 16440 << "0.05"
                                  << "";
    QTest::newRow("decimals out of range") << Sets{"4096=1234", "16440=7"} << 16440 << "1234"
                                           << "";
    // Display 2 has no range register of its own (FueraRango2 0): it shows its number.
    QTest::newRow("over range") << Sets{"4096=100", "4128=1", "4104=250"} << 16440 << " oF "
                                << "25.0";
    QTest::newRow("under range") << Sets{"4128=2"} << 16440 << " uF "
                                 << "";
    QTest::newRow("other range state") << Sets{"4096=100", "4128=3"} << 16440 << "10.0"
                                       << "";
}

void TestPoll::displayTexts() {
    QFETCH(Sets, sets);
    QFETCH(int, sensorReg);
    QFETCH(QString, vm);
    QFETCH(QString, sp);
    a().Sensor = sensorReg;
    a().Sensor2 = sensorReg;
    QVERIFY(startSim(sets));
    const PanelReading l = poll();
    QCOMPARE(last.Reading.VM, vm);
    QCOMPARE(l.valorActual.value_or(QStringLiteral("(kept)")), vm);
    if (!sp.isEmpty()) {
        QCOMPARE(last.Reading.SP, sp);
        QCOMPARE(l.SetPoint.value_or(QStringLiteral("(kept)")), sp);
    }
    QCOMPARE(int(l.ErroresConsulta), 0);
}

void TestPoll::programTexts() {
    QVERIFY(startSim({"252=7", "268=12", "300=5"}));
    PanelReading l = poll();
    QCOMPARE(l.NProg, QStringLiteral("07"));
    QCOMPARE(l.NSeg, QStringLiteral("12"));
    QCOMPARE(l.Temp, QStringLiteral("0005"));
    QVERIFY(sim->control(QStringLiteral("set 1 300=45")));
    l = poll();
    QCOMPARE(l.Temp, QStringLiteral("0045"));
}

void TestPoll::powerAndLamps() {
    a().NombreAl1 = QStringLiteral("Desv");
    a().ValumbA3 = 500;
    a().A3colorOn = Colors::Blue;
    QVERIFY(startSim({"4112=500", "4120=999", "4122=999", "4124=500", "4126=-3"}));
    const PanelReading l = poll();
    QCOMPARE(l.StaticText1, QStringLiteral("Pot:50%"));
    QCOMPARE(last.Reading.Pot, QStringLiteral("50"));
    QCOMPARE(l.Potencia, (ReadingBar{500, 1000}));
    QCOMPARE(l.Label4, QStringLiteral("Desv:99%"));
    QCOMPARE(last.Reading.AL1, QStringLiteral("99"));
    QCOMPARE(l.Alarma1, (ReadingBar{999, 1000}));
    // Lamp 2: 999 is below the threshold 1000, off, stored as 999 * 100 / 255.
    QCOMPARE(l.Alarma2, std::optional<qint32>(Colors::Maroon));
    QCOMPARE(last.Reading.AL2, QStringLiteral("391"));
    // Lamp 3: at its threshold, on.
    QCOMPARE(l.Alarma3, std::optional<qint32>(Colors::Blue));
    QCOMPARE(last.Reading.AL3, QStringLiteral("100"));
    // Lamp 4: a negative value truncates toward zero.
    QCOMPARE(l.Alarma4, std::optional<qint32>(Colors::Maroon));
    QCOMPARE(last.Reading.AL4, QStringLiteral("-1"));
    QCOMPARE(l.ComLed, Colors::Maroon);
}

void TestPoll::zeroFullScaleShowsZeroPercent() {
    a().Val100Pot = 0;
    a().Val100A1 = 0;
    QVERIFY(startSim({"4112=500", "4120=300"}));
    const PanelReading l = poll();
    QCOMPARE(l.StaticText1, QStringLiteral("Pot:0%"));
    QCOMPARE(last.Reading.Pot, QStringLiteral("0"));
    QCOMPARE(l.Label4, QStringLiteral("AL1:0%"));
    QCOMPARE(last.Reading.AL1, QStringLiteral("0"));
    QCOMPARE(l.Potencia, (ReadingBar{0, 1}));
    QCOMPARE(int(l.ErroresConsulta), 0);
}

void TestPoll::switchedOffValuesKeepTheirElements() {
    TAvanzadas1& av = a();
    av.PCheckVA = av.PCheckSPRd = av.PCheckPOT = av.PCheckAl1 = av.PCheckAl2 = av.PCheckAl3 =
        av.PCheckAl4 = false;
    av.PCheckNProg = av.PCheckNSeg = av.PCheckTemp = false;
    QVERIFY(startSim({}));
    const PanelReading l = poll();
    QCOMPARE(sim->requests().size(), 0);
    const StoredReading& t = last.Reading;
    for (const QString* v : {&t.VM, &t.SP, &t.Pot, &t.AL1, &t.AL2, &t.AL3, &t.AL4})
        QCOMPARE(*v, QStringLiteral("N.I."));
    QVERIFY(!l.valorActual && !l.SetPoint && !l.StaticText1 && !l.Label4);
    QVERIFY(!l.Potencia && !l.Alarma1 && !l.Alarma2 && !l.Alarma3 && !l.Alarma4);
    // Program displays off read as zero.
    QCOMPARE(l.NProg, QStringLiteral("00"));
    QCOMPARE(l.NSeg, QStringLiteral("00"));
    QCOMPARE(l.Temp, QStringLiteral("0000"));
    QCOMPARE(int(l.ErroresConsulta), 0);
}

void TestPoll::faultLatch_data() {
    // Reads left on; the instrument is silent, so each counts one failure
    // (a display group counts once for its three reads).
    // Once five failures make the latch certain the poll ends: the reads left
    // are not made and count as failed, as their values show "Err".
    QTest::addColumn<QStringList>("on");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("requests");
    QTest::newRow("four reads") << QStringList{"POT", "Al1", "Al2", "Al3"} << 4 << 4;
    QTest::newRow("five reads") << QStringList{"POT", "Al1", "Al2", "Al3", "Al4"} << 5 << 5;
    QTest::newRow("two groups and three reads")
        << QStringList{"VA", "SPRd", "NProg", "NSeg", "Temp"} << 5 << 5;
    QTest::newRow("everything") << QStringList{"VA",  "SPRd", "NProg", "NSeg", "Temp",
                                               "POT", "Al1",  "Al2",   "Al3",  "Al4"}
                                << 10 << 5;
}

void TestPoll::faultLatch() {
    QFETCH(QStringList, on);
    QFETCH(int, failures);
    QFETCH(int, requests);
    TAvanzadas1& av = a();
    const std::pair<const char*, bool*> flags[] = {
        {"VA", &av.PCheckVA},     {"SPRd", &av.PCheckSPRd}, {"NProg", &av.PCheckNProg},
        {"NSeg", &av.PCheckNSeg}, {"Temp", &av.PCheckTemp}, {"POT", &av.PCheckPOT},
        {"Al1", &av.PCheckAl1},   {"Al2", &av.PCheckAl2},   {"Al3", &av.PCheckAl3},
        {"Al4", &av.PCheckAl4}};
    for (const auto& [name, flag] : flags)
        *flag = on.contains(QLatin1String(name));
    comm->setTimeOuts(30); // a silent reply fails after 30 + 8 x 3 ms
    QVERIFY(startSim({}, {QStringLiteral("--fault"), QStringLiteral("1:silent")}));
    const PanelReading l = poll();
    QCOMPARE(int(l.ErroresConsulta), failures);
    QCOMPARE(int(sim->requests().size()), requests);
    QCOMPARE(int(m->ErroresConsulta), 0); // counted again from zero in the next poll
    const bool latches = failures >= 5;
    QCOMPARE(l.FaultLatched, latches);
    QCOMPARE(l.EnFalla, latches);
    QCOMPARE(m->Paneles[1].EnFalla, latches);
    QVERIFY(!l.valorActual && !l.Potencia && !l.Alarma2 && !l.StaticText1);
    QCOMPARE(last.Reading.VM, on.contains("VA") ? QStringLiteral("Err") : QStringLiteral("N.I."));
    QCOMPARE(last.Reading.Pot, on.contains("POT") ? QStringLiteral("Err") : QStringLiteral("N.I."));
    if (on.contains("NProg")) QVERIFY(!l.NProg);

    // A fault latched earlier is not latched again.
    const PanelReading again = poll();
    QVERIFY(!again.FaultLatched);
    QCOMPARE(again.EnFalla, latches);
}

// A silent instrument with every value on: five reads make the latch
// certain, their function codes taking turns; the values it did not read
// are "Err" and count as failed.
void TestPoll::silentInstrumentCostsFiveTimeOuts() {
    a().FueraRango2 = 4130;
    a().Sensor2 = 16442;
    comm->setTimeOuts(200); // 360 ms a read; the guard after a failure as long again
    QVERIFY(startSim({}, {QStringLiteral("--fault"), QStringLiteral("1:silent")}));
    QElapsedTimer timer;
    timer.start();
    const PanelReading l = poll();
    const qint64 elapsedMs = timer.elapsed();
    QVERIFY(l.FaultLatched);
    QCOMPARE(int(l.ErroresConsulta), 10);
    QList<int> functions;
    for (const auto& r : sim->requests())
        functions << r.function;
    QCOMPARE(functions, (QList<int>{3, 1, 3, 1, 3}));
    // Five time-outs and two guards (a read with another function code than
    // the failed one before it goes at once, not two in a row): 2.6 s; a guard
    // before every read after the first failure would be 3.3 s.
    QVERIFY2(elapsedMs < 3000, qPrintable(QString::number(elapsedMs)));
    const StoredReading& t = last.Reading;
    for (const QString& text : {t.VM, t.SP, t.Pot, t.AL1, t.AL2, t.AL3, t.AL4})
        QCOMPARE(text, QStringLiteral("Err"));
}

// An instrument that fails one read gets all the others, in another order,
// with their own values; the failed display alone shows "Err".
void TestPoll::oneSilentRegisterCostsOnlyItsValue() {
    a().FueraRango2 = 4130;
    a().Sensor2 = 16442;
    QVERIFY(startSim({"4104=250", "4112=500", "16442=1"},
                     {QStringLiteral("--fault"), QStringLiteral("1:silent,reg=4096")}));
    comm->setTimeOuts(30);
    const PanelReading l = poll();
    QCOMPARE(int(l.ErroresConsulta), 1);
    QVERIFY(!l.EnFalla);
    QCOMPARE(int(sim->requests().size()), 14);
    QCOMPARE(last.Reading.VM, QStringLiteral("Err"));
    QCOMPARE(last.Reading.SP, QStringLiteral("25.0"));
    QCOMPARE(last.Reading.Pot, QStringLiteral("50"));
    QVERIFY(l.NProg && l.NSeg && l.Temp && l.Alarma2 && l.Alarma3 && l.Alarma4);
}

void TestPoll::display2WithoutDecimalsFailsEveryPoll() {
    a().PCheckVA = false;
    a().FueraRango2 = 0;
    QVERIFY(startSim({"4104=250"}));
    for (int i = 0; i < 2; ++i) {
        const PanelReading l = poll();
        QCOMPARE(last.Reading.SP, QStringLiteral("Err"));
        QVERIFY(!l.SetPoint);
        QCOMPARE(int(l.ErroresConsulta), 1);
    }
}

// The session's road of a poll: status, the panel's reading, and, only when
// the record is due, the stored row (under the poll's stamp) and the status.
void TestPoll::recordingStep() {
    QVERIFY(startSim({"4096=-50"}));
    QTemporaryDir dir;
    TDatabase db;
    openTemplateCopy(db, dir.path());
    TRecorder recorder(*m, db);
    AcquisitionSession session(*m, *comm);
    session.setRecorder(&recorder);
    QStringList events;
    QObject::connect(&session, &AcquisitionSession::statusText,
                     [&](const QString& t) { events << t; });
    QObject::connect(&session, &AcquisitionSession::reading,
                     [&](const PanelReading& l) { events << "panel " + *l.valorActual; });
    StoredReading stored;
    QObject::connect(&session, &AcquisitionSession::recorded,
                     [&](int n, const StoredReading& row) {
                         events << QStringLiteral("row %1 %2").arg(n).arg(row.VM);
                         stored = row;
                     });

    // No record due: no row.
    PollResult result = session.poll(1);
    QVERIFY(!result.RecordDue);
    QCOMPARE(events, (QStringList{"Consultando en linea: 1", "panel -5.0"}));

    events.clear();
    m->Paneles[1].Grabar = true;
    result = session.poll(1);
    QVERIFY(result.RecordDue);
    QCOMPARE(events, (QStringList{"Consultando en linea: 1", "panel -5.0", "row 1 -5.0",
                                  "Actualizando Tabla: 1"}));
    QVERIFY(!m->Paneles[1].Grabar);
    // The row stored is the poll's reading, stamped when the poll began.
    QCOMPARE(stored, result.Reading);
    QVERIFY(QDate::fromString(stored.Date, ShortDateFormat).isValid());
    QVERIFY(QTime::fromString(stored.Time, TimeFormat).isValid());
    QSqlQuery q = db.exec(QStringLiteral("SELECT Valor_medido, Hora FROM INSTRUMENTO1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("-5.0"));
    QCOMPARE(q.value(1).toString(), stored.Time);
}

// The schedule's step can fall due while a poll's reads are on the line. That
// poll's reading is stamped from before the step: storing it would put two
// rows in one second. The record waits for the next poll instead.
void TestPoll::recordDueDuringReadsWaitsForNextPoll() {
    QVERIFY(startSim({"4096=-50"}));
    m->Paneles[1].Grabar = false;
    const std::optional<PollJob> stamped = pollJobFor(*m, 1);
    QVERIFY(stamped);
    const LineResults results = readInstrument(*comm, m->EstadoPuerto.Handle, *stamped);
    m->Paneles[1].Grabar = true; // the clock's step, between the reads and their use
    QVERIFY(!applyPoll(*m, *stamped, results).RecordDue);
    QVERIFY(m->Paneles[1].Grabar);

    const std::optional<PollJob> next = pollJobFor(*m, 1);
    QVERIFY(next);
    QVERIFY(applyPoll(*m, *next, readInstrument(*comm, m->EstadoPuerto.Handle, *next)).RecordDue);
    // A record taken away meanwhile (recording switched off) is not made either.
    const std::optional<PollJob> due = pollJobFor(*m, 1);
    m->Paneles[1].Grabar = false;
    QVERIFY(!applyPoll(*m, *due, readInstrument(*comm, m->EstadoPuerto.Handle, *due)).RecordDue);
}

// A clock step that comes late makes the record due twice in one second:
// the second reading waits, still due, for a poll stamped in a later second.
void TestPoll::oneRowPerSecondPerInstrument() {
    m->CantidadAparatos = 3;
    m->ActualizarMemoria();
    QTemporaryDir dir;
    TDatabase db;
    openTemplateCopy(db, dir.path());
    TRecorder recorder(*m, db);
    AcquisitionSession session(*m, *comm);
    session.setRecorder(&recorder);
    m->Config.Sincronismo = false;
    const auto rowAt = [](const QString& time, const QString& value) {
        StoredReading r;
        r.Date = QStringLiteral("15/12/2026");
        r.Time = time;
        r.VM = value;
        return r;
    };
    const auto due = [&](int n, const StoredReading& r) {
        m->Paneles[std::size_t(n)].Grabar = true;
        session.recordIfDue(n, r);
    };
    due(1, rowAt("10:00:05", "1"));
    due(1, rowAt("10:00:05", "2"));
    QVERIFY(m->Paneles[1].Grabar);
    due(2, rowAt("10:00:05", "3")); // another instrument's own row
    session.recordIfDue(1, rowAt("10:00:06", "4"));
    QVERIFY(!m->Paneles[1].Grabar);
    QSqlQuery q = db.exec(QStringLiteral("SELECT Hora, Valor_medido FROM INSTRUMENTO1"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + " " + q.value(1).toString();
    QCOMPARE(rows, (QStringList{"10:00:05 1", "10:00:06 4"}));
    q = db.exec(QStringLiteral("SELECT count(*) FROM INSTRUMENTO2"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestPoll::failingRecordEndsPollAfterPanelWrite() {
    QVERIFY(startSim({}));
    TDatabase closed; // no database open: the row cannot be stored
    TRecorder recorder(*m, closed);
    AcquisitionSession session(*m, *comm);
    session.setRecorder(&recorder);
    bool shown = false;
    QObject::connect(&session, &AcquisitionSession::reading, [&] { shown = true; });
    m->Paneles[1].Grabar = true;
    QVERIFY_THROWS_EXCEPTION(TDatabaseError, session.poll(1));
    QVERIFY(shown);
    QVERIFY(m->Paneles[1].Grabar); // still due: the next poll tries again
}

QTEST_GUILESS_MAIN(TestPoll)
#include "test_poll.moc"
