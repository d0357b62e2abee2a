// The acquisition worker: pacing, hand-over to the GUI thread, stop and
// restart, the pause and errors of a poll. The poll itself is a stand-in here;
// test_poll runs the real one against the simulator.
#include "acquisition/acquisition.h"
#include "instruments/instrument_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <stdexcept>
#include <vector>

// Runs TAdquirirThread with a lambda in place of the poll, which notes the instrument numbers in
// the order they are handed over. Each test gets a new model from init, changes its scan time,
// panels or port, starts the worker and compares the recorded order. The poll runs on the test's
// own thread, so waits must keep the event loop turning, as QTRY_VERIFY_WITH_TIMEOUT and qWait do.
// The worker sees later changes to the model, which the tests use to steer it while it runs.
class TestAcquisitionWorker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void pauseSteps();
    void pollsEnabledInstrumentsOnGuiThread();
    void stopDuringScanPollsNoFurtherAndRestartPollsAgain();
    void endCutsPauseShort();
    void duePauseEndsEarly();
    void scanTimeChangeAppliesFromNextPause();
    void errorOfPollGoesToHandlerAndWorkerGoesOn();
    void removedInstrumentIsNotPolled();
    void closedPortStartsNothing();

private:
    void setUpInstruments(int count);
    std::unique_ptr<InstrumentModel> m;
    std::vector<int> polled;
    std::function<void(int)> extra; // runs inside the poll
};

// Qt Test calls this before each test function. The workers are local to their tests, so none is
// left using the old model when it is replaced here.
void TestAcquisitionWorker::init() {
    m = std::make_unique<InstrumentModel>();
    polled.clear();
    extra = nullptr;
    setUpInstruments(3);
    m->EstadoPuerto.Open = true;
    m->Adquiriendo = true;
    m->Config.TiempoScan = 0;
}

void TestAcquisitionWorker::setUpInstruments(int count) {
    // The count is one more than the number of instruments, because they are numbered from 1:
    // three instruments give 4. ActualizarMemoria must follow the new count and precede the access
    // to Paneles.
    m->CantidadAparatos = static_cast<quint8>(count + 1);
    m->ActualizarMemoria();
    for (int n = 1; n <= count; ++n)
        m->Paneles[std::size_t(n)].Habilitado = true;
}

void TestAcquisitionWorker::pauseSteps() {
    QCOMPARE(TAdquirirThread::pauseSteps(0), 0);
    QCOMPARE(TAdquirirThread::pauseSteps(-3), 0);
    // Ten steps for each unit of scan time. Zero and negative times give no pause, and the result
    // is capped at 65535: 6553 gives 65530, while 7000 would give 70000.
    QCOMPARE(TAdquirirThread::pauseSteps(1), 10);
    QCOMPARE(TAdquirirThread::pauseSteps(6553), 65530);
    QCOMPARE(TAdquirirThread::pauseSteps(7000), 65535);
}

void TestAcquisitionWorker::pollsEnabledInstrumentsOnGuiThread() {
    setUpInstruments(4);
    m->Paneles[2].Habilitado = false;
    m->Paneles[3].EnFalla = true;
    m->Config.TiempoScan = 1;
    bool onGuiThread = true, stamped = true;
    // The flags are combined with &&, so a single bad call stays visible at the end.
    // AparatoConsultado must already hold the number when the poll is called.
    TAdquirirThread worker(*m, [&](int n) {
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
        stamped = stamped && m->AparatoConsultado == n;
        polled.push_back(n);
    });
    worker.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(polled.size() >= 2, 5000);
    // One scan, then the one-second pause: nothing more for a while.
    QTest::qWait(300);
    // Instrument 2 is disabled and 3 is in fault, so a scan passes over both.
    QCOMPARE(polled, (std::vector<int>{1, 4}));
    QVERIFY(onGuiThread);
    QVERIFY(stamped);
    // The next scan follows the pause.
    QTRY_VERIFY_WITH_TIMEOUT(polled.size() >= 4, 5000);
    QCOMPARE(polled, (std::vector<int>{1, 4, 1, 4}));
    worker.endRun();
    QVERIFY(worker.isFinished());
}

void TestAcquisitionWorker::stopDuringScanPollsNoFurtherAndRestartPollsAgain() {
    // The lambda is built before the worker exists, so it reaches it through this pointer, which
    // must be set before startRun.
    TAdquirirThread* self = nullptr;
    // Limits the stop to the first run; otherwise the restarted run would also end at instrument
    // 2.
    bool stopAtTwo = true;
    TAdquirirThread worker(*m, [&](int n) {
        polled.push_back(n);
        if (n == 2 && stopAtTwo) {
            stopAtTwo = false;
            // The operator stops while instrument 2 is polled.
            m->Adquiriendo = false;
            self->requestEnd();
        }
    });
    self = &worker;
    worker.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(worker.isFinished(), 5000);
    // Delivers whatever is still queued for this thread, so a late poll of instrument 3 would show
    // up in the comparison.
    QCoreApplication::processEvents();
    QCOMPARE(polled, (std::vector<int>{1, 2}));

    polled.clear();
    m->Adquiriendo = true;
    worker.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(polled.size() >= 6, 5000);
    // With no scan time the scans follow one another and polled keeps growing, so only the first
    // three entries are compared.
    QCOMPARE(std::vector<int>(polled.begin(), polled.begin() + 3), (std::vector<int>{1, 2, 3}));
    m->Adquiriendo = false;
    worker.endRun();
    const std::size_t atStop = polled.size();
    QTest::qWait(100);
    QCOMPARE(polled.size(), atStop);
}

void TestAcquisitionWorker::endCutsPauseShort() {
    m->Config.TiempoScan = 60;
    TAdquirirThread worker(*m, [&](int n) { polled.push_back(n); });
    worker.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(polled.size() == 3, 5000);
    QTest::qWait(50); // the worker is in its pause now
    QElapsedTimer t;
    t.start();
    worker.endRun();
    // The pause set above would last a minute; ending the run must not wait for it.
    QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
    QVERIFY(worker.isFinished());
}

void TestAcquisitionWorker::duePauseEndsEarly() {
    m->Config.TiempoScan = 60;
    TAdquirirThread worker(*m, [&](int n) { polled.push_back(n); });
    worker.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(polled.size() == 3, 5000);
    QTest::qWait(50);
    m->GrabacionPendiente = true; // a record fell due
    // Three more polls within two seconds can only come from a pause that was cut short, as the
    // scan time is 60.
    QTRY_VERIFY_WITH_TIMEOUT(polled.size() == 6, 2000);
    QVERIFY(!m->GrabacionPendiente); // cleared after the pause
    worker.endRun();
}

void TestAcquisitionWorker::scanTimeChangeAppliesFromNextPause() {
    TAdquirirThread worker(*m, [&](int n) {
        polled.push_back(n);
        // The fourth poll is the first of the second scan. Polls 5 and 6 still follow, and the
        // pause after them already uses 60, so the count stays at 6.
        if (polled.size() == 4) m->Config.TiempoScan = 60; // changed in the second scan
    });
    worker.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(polled.size() >= 6, 5000);
    QTest::qWait(300);
    QCOMPARE(polled.size(), std::size_t(6)); // the second scan ends, then the long pause
    worker.endRun();
}

void TestAcquisitionWorker::errorOfPollGoesToHandlerAndWorkerGoesOn() {
    m->Config.TiempoScan = 60;
    QStringList errors;
    bool handlerOnGuiThread = false;
    TAdquirirThread worker(*m, [&](int n) {
        polled.push_back(n);
        // Thrown after the number is noted, so polled reaching 3 shows that instruments 2 and 3
        // were still polled after the error.
        if (n == 1) throw std::runtime_error("tabla bloqueada");
    });
    worker.setErrorHandler([&](std::exception_ptr e) {
        handlerOnGuiThread = QThread::currentThread() == qApp->thread();
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            errors << QString::fromUtf8(ex.what());
        }
    });
    worker.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(polled.size() == 3, 5000);
    QCOMPARE(errors, QStringList{QStringLiteral("tabla bloqueada")});
    QVERIFY(handlerOnGuiThread);
    QVERIFY(worker.isRunning());
    worker.endRun();
}

void TestAcquisitionWorker::removedInstrumentIsNotPolled() {
    m->Config.TiempoScan = 60;
    TAdquirirThread worker(*m, [&](int n) {
        polled.push_back(n);
        if (n == 1) {
            // The last two instruments are removed between two polls.
            m->CantidadAparatos = 2;
            m->ActualizarMemoria();
        }
    });
    worker.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(polled.size() == 1, 5000);
    QTest::qWait(200);
    QCOMPARE(polled, (std::vector<int>{1}));
    worker.endRun();
}

void TestAcquisitionWorker::closedPortStartsNothing() {
    m->EstadoPuerto.Open = false;
    TAdquirirThread worker(*m, [&](int n) { polled.push_back(n); });
    // Adquiriendo is still true from init, so the closed port alone keeps the thread from
    // starting.
    worker.startRun();
    QTest::qWait(100);
    QVERIFY(polled.empty());
    QVERIFY(!worker.isRunning());
}

QTEST_GUILESS_MAIN(TestAcquisitionWorker)
#include "test_acquisition_worker.moc"
