// What the session reports, turned into journal events: alarm and
// out-of-range edges with the measured value, a latched instrument and its
// return, the port lost and found. A real journal on a template copy.

#include "acquisition/acquisition_session.h"
#include "acquisition/event_watcher.h"
#include "acquisition/poll.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "storage/event_journal.h"
#include "support/recorded_database.h"

#include <QTemporaryDir>
#include <QTest>

// Feeds a hand-written run of readings and line signals to an EventWatcher and compares the
// resulting journal with an exact list of events. Readings go straight into takeReading, while the
// loss and return of the port come through the session's own signals. The journal is flushed and
// then read back from the database, and the whole list is compared, so one event too many fails
// the test just as a missing one does.
class TestEventWatcher : public QObject {
    Q_OBJECT
private slots:
    void journalsEdgesOnly();
};

namespace {

// Alarms 3 and 4 hold the same texts in each reading, and neither appears in the expected events.
StoredReading texts(const QString& vm, const QString& al1, const QString& al2) {
    StoredReading r;
    r.VM = vm;
    r.AL1 = al1;
    r.AL2 = al2;
    r.AL3 = QStringLiteral("0");
    r.AL4 = QStringLiteral("N.I.");
    return r;
}

PanelReading panel(int n, quint8 errors = 0, bool latched = false, bool enFalla = false) {
    PanelReading p;
    p.Instrument = n;
    p.ErroresConsulta = errors;
    p.FaultLatched = latched;
    p.EnFalla = enFalla;
    return p;
}

} // namespace

void TestEventWatcher::journalsEdgesOnly() {
    // Declared before the database so that it is destroyed after it: the folder has to outlive the
    // file opened inside it.
    QTemporaryDir dir;
    TDatabase db;
    openTemplateCopy(db, dir.path());
    EventJournal journal(db);
    InstrumentModel model;
    TMoviraComm link;
    AcquisitionSession session(model, link);
    EventWatcher watcher(session, journal);
    watcher.setLevel(3);

    // First reading: alarm 2 already on is news, alarm 1 off is not.
    watcher.takeReading(panel(3), texts("101.5", "40", "100"));
    watcher.takeReading(panel(3), texts("101.6", "40", "100")); // nothing changed
    watcher.takeReading(panel(3), texts("Err", "Err", "Err"));  // a failed read says nothing
    // One reading gives three events, in the order alarm 1, alarm 2, range. AL1 goes from 40 to
    // 100 and AL2 from 100 to 0, measured against the last good reading, since the failed one in
    // between changed nothing. The journal shows the value without its blanks, as oF.
    watcher.takeReading(panel(3), texts(" oF ", "100", "0"));
    watcher.takeReading(panel(3), texts("99.0", "100", "0"));
    watcher.takeReading(panel(4, 5, true, true), texts("Err", "Err", "Err"));
    watcher.takeReading(panel(4, 0, false, false), texts("20.0", "0", "0"));
    Q_EMIT session.lineLost();
    Q_EMIT session.lineRestored();
    QVERIFY(journal.flush());

    QStringList seen;
    for (const StoredEvent& e : EventJournal::read(db, {}))
        seen.prepend(QStringLiteral("%1 %2 %3: %4").arg(e.instrument).arg(e.kind).arg(e.level).arg(e.text));
    QCOMPARE(seen, (QStringList{
                       "3 alarma_activa 3: Alarma 2 activada (valor medido 101.5)",
                       "3 alarma_activa 3: Alarma 1 activada (valor medido oF)",
                       "3 alarma_inactiva 3: Alarma 2 desactivada (valor medido oF)",
                       "3 fuera_de_rango 3: Fuera de rango (oF)",
                       "3 en_rango 3: En rango de nuevo (valor medido 99.0)",
                       "4 falla_comunicacion 3: Instrumento 4 no responde: 5 fallas en una consulta",
                       "4 responde 3: Instrumento 4 responde de nuevo",
                       "0 puerto_perdido 3: Puerto desconectado",
                       "0 puerto_recuperado 3: Puerto conectado de nuevo",
                   }));
}

QTEST_GUILESS_MAIN(TestEventWatcher)
#include "test_event_watcher.moc"
