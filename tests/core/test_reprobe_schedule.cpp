// When a latched instrument is tried again, on a clock the test moves: one
// interval after the latch, an interval after each silent try, never while
// off, the longest waiting first; and which read a try makes.

#include "acquisition/reprobe_schedule.h"

#include <QTest>

#include <memory>

// Checks the retry timing of ReprobeSchedule on a clock the tests move by hand, and the read that
// probeJobFor() picks from an InstrumentModel. The schedule learns of latches through the list
// handed to next(), so that call both starts the wait of a newly listed instrument and returns the
// one that is due. For that reason several tests call next() early and ignore its result. After a
// try, tried() either restarts the wait or, when the instrument answered, drops it. Intervals are
// set in seconds while the clock and untilNext() count milliseconds.
class TestReprobeSchedule : public QObject {
    Q_OBJECT
private slots:
    void triesOneIntervalAfterTheLatchAndAfterEachSilentTry();
    void offNeverTries();
    void theLongestWaitingGoesFirst();
    void aResetLatchIsForgottenAndALatchAgainStartsAfresh();
    void aChangedIntervalAppliesToTheWaitingOnes();
    void theTryIsThePollsFirstRead_data();
    void theTryIsThePollsFirstRead();
    void onlyEnabledLatchedInstrumentsAreTried();
};

namespace {

// A schedule on a clock that only moves when told.
struct Fixture {
    // The clock function keeps its own copy of this pointer, so advance() moves the time the
    // schedule reads. It has to be declared before the schedule, whose initialiser captures it.
    std::shared_ptr<qint64> now = std::make_shared<qint64>(1000);
    ReprobeSchedule schedule{[clock = now] { return *clock; }};
    void advance(qint64 ms) { *now += ms; }
};

} // namespace

void TestReprobeSchedule::triesOneIntervalAfterTheLatchAndAfterEachSilentTry() {
    Fixture f;
    f.schedule.setInterval(30);
    QCOMPARE(f.schedule.next({2}), std::nullopt); // latched now
    // One millisecond short of 30 s gives nothing; the single millisecond added below makes it
    // due, so the limit itself counts as reached.
    f.advance(29'999);
    QCOMPARE(f.schedule.next({2}), std::nullopt);
    QVERIFY(!f.schedule.lastTry(2).isValid());
    f.advance(1);
    QCOMPARE(f.schedule.next({2}), std::optional<int>(2));
    // Due stays due until it is tried.
    QCOMPARE(f.schedule.next({2}), std::optional<int>(2));
    // The date given to tried() is only kept for lastTry(). The next wait runs on the fixture's
    // clock, hence a full 30'000 ms right after the call, whatever this date says.
    const QDateTime when(QDate(2026, 12, 16), QTime(3, 4, 5));
    f.schedule.tried(2, false, when);
    QCOMPARE(f.schedule.lastTry(2), when);
    QCOMPARE(f.schedule.untilNext(2), std::optional<qint64>(30'000));
    f.advance(29'000);
    QCOMPARE(f.schedule.next({2}), std::nullopt);
    f.advance(1'000);
    QCOMPARE(f.schedule.next({2}), std::optional<int>(2));
    // It answered: nothing more to try, even while the model still says latched
    // for a moment, until the latch is seen anew.
    f.schedule.tried(2, true);
    QVERIFY(!f.schedule.lastTry(2).isValid());
    QCOMPARE(f.schedule.untilNext(2), std::nullopt);
}

void TestReprobeSchedule::offNeverTries() {
    Fixture f;
    QVERIFY(!f.schedule.enabled()); // off unless asked for
    QCOMPARE(f.schedule.next({1, 2}), std::nullopt);
    f.advance(24 * 3600 * 1000LL);
    QCOMPARE(f.schedule.next({1, 2}), std::nullopt);
    // A negative interval is stored as 0, which means off.
    f.schedule.setInterval(-5);
    QCOMPARE(f.schedule.interval(), 0);
    QCOMPARE(f.schedule.next({1, 2}), std::nullopt);
    QCOMPARE(f.schedule.untilNext(1), std::nullopt);
}

void TestReprobeSchedule::theLongestWaitingGoesFirst() {
    Fixture f;
    f.schedule.setInterval(10);
    // Instrument 3 starts waiting at 1000 and instrument 1 at 5000. At 25'000 they have waited 24
    // s and 20 s, both past the 10 s interval. The list names 1 first, so getting 3 shows that
    // waiting time decides and not position.
    f.schedule.next({3});
    f.advance(4'000);
    f.schedule.next({1, 3});
    f.advance(20'000); // both due; 3 since longer
    QCOMPARE(f.schedule.next({1, 3}), std::optional<int>(3));
    f.schedule.tried(3, false);
    QCOMPARE(f.schedule.next({1, 3}), std::optional<int>(1));
    f.schedule.tried(1, false);
    QCOMPARE(f.schedule.next({1, 3}), std::nullopt);
}

void TestReprobeSchedule::aResetLatchIsForgottenAndALatchAgainStartsAfresh() {
    Fixture f;
    f.schedule.setInterval(5);
    f.schedule.next({2});
    f.advance(4'000);
    f.schedule.tried(2, false);
    // Leaving 2 out of the list drops its entry, with its last try.
    QCOMPARE(f.schedule.next({}), std::nullopt); // the operator reset it
    QVERIFY(!f.schedule.lastTry(2).isValid());
    // Longer than the 5 s interval: had the old entry survived, 2 would be due at once in the next
    // call.
    f.advance(10'000);
    QCOMPARE(f.schedule.next({2}), std::nullopt); // latched again: counted from now
    f.advance(5'000);
    QCOMPARE(f.schedule.next({2}), std::optional<int>(2));
    f.schedule.forget(2);
    QCOMPARE(f.schedule.untilNext(2), std::nullopt);
}

void TestReprobeSchedule::aChangedIntervalAppliesToTheWaitingOnes() {
    Fixture f;
    f.schedule.setInterval(60);
    f.schedule.next({4});
    f.advance(10'000);
    QCOMPARE(f.schedule.next({4}), std::nullopt);
    // The start of the wait is kept when the interval changes: 10 s have passed, too few for 60
    // but enough for 5, so 4 is due without a new wait.
    f.schedule.setInterval(5);
    QCOMPARE(f.schedule.next({4}), std::optional<int>(4));
    f.schedule.setInterval(0);
    QCOMPARE(f.schedule.next({4}), std::nullopt);
}

void TestReprobeSchedule::theTryIsThePollsFirstRead_data() {
    QTest::addColumn<QString>("off"); // the reads switched off, in poll order
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("reg");
    const TAvanzadas1 a;
    QTest::newRow("measured value") << QString() << 3 << int(a.VActual);
    QTest::newRow("set point") << QStringLiteral("VA") << 3 << int(a.SetPointL);
    // The program number and alarm rows expect function 1, the other rows function 3.
    QTest::newRow("program number") << QStringLiteral("VA SP") << 1 << int(a.NProg);
    QTest::newRow("segment time") << QStringLiteral("VA SP NP NS") << 3 << int(a.Temp);
    QTest::newRow("alarm 4") << QStringLiteral("VA SP NP NS TM PW A1 A2 A3") << 1 << int(a.Alarma4);
    // With every read switched off the try falls back to the measured value.
    QTest::newRow("nothing read") << QStringLiteral("VA SP NP NS TM PW A1 A2 A3 A4") << 3
                                  << int(a.VActual);
}

void TestReprobeSchedule::theTryIsThePollsFirstRead() {
    QFETCH(QString, off);
    QFETCH(int, function);
    QFETCH(int, reg);
    InstrumentModel model;
    model.CantidadAparatos = 3;
    model.ActualizarMemoria();
    // Differs from the instrument number, so the job's address must come from the panel.
    model.Paneles[2].Direccion = 17;
    TAvanzadas1& a = model.Avanzadas1[2];
    a.CRC = false;
    // Skipping empty parts matters for the first row: an empty name would give index -1 into the
    // switches below.
    const QStringList flags = off.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Must stay in the same order as the names below, since a name's index selects its switch.
    // Switches that a row doesn't name keep their default, which the rows need to be on.
    bool* const switches[] = {&a.PCheckVA,   &a.PCheckSPRd, &a.PCheckNProg, &a.PCheckNSeg,
                              &a.PCheckTemp, &a.PCheckPOT,  &a.PCheckAl1,   &a.PCheckAl2,
                              &a.PCheckAl3,  &a.PCheckAl4};
    const QStringList names{"VA", "SP", "NP", "NS", "TM", "PW", "A1", "A2", "A3", "A4"};
    for (const QString& name : flags)
        *switches[names.indexOf(name)] = false;
    const std::optional<ProbeJob> job = probeJobFor(model, 2);
    QVERIFY(job);
    QCOMPARE(job->Instrument, 2);
    QCOMPARE(int(job->Address), 17);
    QCOMPARE(int(job->Function), function);
    QCOMPARE(int(job->Register), reg);
    QCOMPARE(job->Crc, false);
    // Instruments are numbered from 1 and slot 0 is not one of them, so a count of 3 leaves 1 and
    // 2 as valid numbers; 0 and 3 give no job.
    QCOMPARE(probeJobFor(model, 0), std::nullopt);
    QCOMPARE(probeJobFor(model, 3), std::nullopt);
}

void TestReprobeSchedule::onlyEnabledLatchedInstrumentsAreTried() {
    InstrumentModel model;
    model.CantidadAparatos = 5;
    model.ActualizarMemoria();
    for (int n = 1; n <= 4; ++n)
        model.Paneles[std::size_t(n)].Habilitado = true;
    // Of the four, 2 is enabled but not latched and 4 is latched but disabled, which leaves 1 and
    // 3.
    model.Paneles[1].EnFalla = true;
    model.Paneles[3].EnFalla = true;
    model.Paneles[4].EnFalla = true;
    model.Paneles[4].Habilitado = false;
    QCOMPARE(latchedInstruments(model), (std::vector<int>{1, 3}));
}

QTEST_GUILESS_MAIN(TestReprobeSchedule)
#include "test_reprobe_schedule.moc"
