// The "Eventos" window on a real journal: newest first, live, filtered,
// coloured by family, written as CSV and printed to a PDF read back.

#include "gui/print_output.h"
#include "storage/event_journal.h"
#include "support/gui/message_box_recorder.h"
#include "support/recorded_database.h"
#include "support/test_app_context.h"
#include "tables/widgets/event_table_model.h"
#include "tables/widgets/events_window.h"
#include "tables/widgets/table_edit_journal.h"
#include "acquisition/event_watcher.h"
#include "tables/paged_table_model.h"

#include <QBrush>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a journal event on a fixed day at hour 9, always at level 3. Keep minute within 0 to 59,
// since QTime turns invalid outside that range. Before and after stay empty unless the caller
// fills them in.
JournalEvent makeEvent(EventKind kind, int n, const QString& text, int minute) {
    JournalEvent e;
    e.when = QDateTime(QDate(2026, 12, 15), QTime(9, minute, 0));
    e.kind = kind;
    e.instrument = n;
    e.level = 3;
    e.text = text;
    return e;
}

} // namespace

// QtTest runs each private slot as a separate test. Each one copies the template database into its
// own temporary directory, so no journal rows carry over from one test to the next. Events go in
// through the journal, are flushed or awaited, and are then checked from the other side: in the
// window's grid, in exported files, or by reading the journal back.
class TestEventsWindow : public QObject {
    Q_OBJECT
private slots:
    void showsNewestFirstLiveAndFiltered();
    void writesCsvAndPdf();
    void tableEditsAreJournaled();
};

void TestEventsWindow::showsNewestFirstLiveAndFiltered() {
    QTemporaryDir dir;
    TestAppContext app;
    openTemplateCopy(app.database, dir.path());
    // Even i gives AlarmOn and odd i AlarmOff, over instruments 1 to 5. Minutes wrap at 60, so
    // event 499 carries minute 19 while event 479 carries 59. Finding 499 in row 0 therefore shows
    // that newest means last appended, not latest time.
    for (int i = 0; i < 500; ++i)
        app.journal.append(makeEvent(i % 2 ? EventKind::AlarmOff : EventKind::AlarmOn, i % 5 + 1,
                                     QStringLiteral("evento %1").arg(i), i % 60));
    QVERIFY(app.journal.flush());

    EventsWindow window(app.context);
    window.show();
    QTableView* grid = window.Grid;
    QCOMPARE(grid->model()->rowCount(), 500);
    QCOMPARE(grid->model()->index(0, EventTableModel::Text).data().toString(),
             QStringLiteral("evento 499"));
    // Reading the far end as well makes the block limit below meaningful: both ends of 500 rows
    // have been visited by then.
    QCOMPARE(grid->model()->index(499, EventTableModel::Text).data().toString(),
             QStringLiteral("evento 0"));
    // Only the blocks looked at are read.
    QVERIFY(window.Model->cachedBlocks() <= 3);

    // A new event comes in at the top, in its family's colour.
    QSignalSpy stored(&app.journal, &EventJournal::appended);
    JournalEvent change = makeEvent(EventKind::SetPointWritten, 2, QStringLiteral("Set point"), 59);
    change.before = QStringLiteral("120.0");
    change.after = QStringLiteral("135.0");
    app.journal.append(change);
    // The spy has to exist before the append, or the signal could be missed. The wait runs the
    // event loop for up to two seconds, which also lets the window take in the new row.
    QVERIFY(stored.wait(2000));
    QCOMPARE(grid->model()->rowCount(), 501);
    const QModelIndex top = grid->model()->index(0, EventTableModel::After);
    QCOMPARE(top.data().toString(), QStringLiteral("135.0"));
    // Blue for the written set point. Row 1 is now event 499, an AlarmOff, and is expected in red.
    QCOMPARE(top.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 0xC0));
    QCOMPARE(grid->model()->index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
             QColor(0xC0, 0, 0));

    // Instrument 2's alarms that went on.
    window.InstrumentChoice->setCurrentIndex(window.InstrumentChoice->findData(2));
    // The choice is looked up by its item data, the kind's stored name, so the visible label can
    // change without touching this test.
    window.KindChoice->setCurrentIndex(window.KindChoice->findData(QStringLiteral("alarma_activa")));
    window.applyFilter();
    // i % 5 + 1 == 2 and i even: i = 6, 16, 26 ... 496
    QCOMPARE(grid->model()->rowCount(), 50);
    // The count above is (496 - 6) / 10 + 1 = 50. The set point event also belongs to instrument
    // 2, but its kind keeps it out, so 496 is on top.
    QCOMPARE(grid->model()->index(0, EventTableModel::Text).data().toString(),
             QStringLiteral("evento 496"));
    // A picture for people to look at (not compared).
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    window.resize(1000, 420);
    window.Grid->scrollToTop();
    // Lets the pending resize and scroll take effect before the picture is taken.
    QApplication::processEvents();
    window.grab().save(QStringLiteral("/tmp/shots/eventos.png"));
    // An event outside the filter does not come in.
    app.journal.append(makeEvent(EventKind::PortLost, 0, QStringLiteral("x"), 1));
    // Without this wait the count could still be 50 merely because the event had not arrived yet.
    QVERIFY(stored.wait(2000));
    QCOMPARE(grid->model()->rowCount(), 50);
}

void TestEventsWindow::writesCsvAndPdf() {
    QTemporaryDir dir;
    TestAppContext app;
    openTemplateCopy(app.database, dir.path());
    // Quotes, a comma, a line break and Greek letters in one text: the cases that need quoting in
    // CSV and a suitable font and encoding in the PDF.
    const QString awkward = QStringLiteral("Partida \"Ωμέγα, 1\"\nsegunda línea");
    app.journal.append(makeEvent(EventKind::BatchNamed, 3, awkward, 1));
    app.journal.append(makeEvent(EventKind::AcquisitionStopped, 0, QStringLiteral("Adquisición detenida"), 2));
    QVERIFY(app.journal.flush());
    EventsWindow window(app.context);

    const QString csv = dir.filePath(QStringLiteral("eventos.csv"));
    QVERIFY(window.exportCsvTo(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(QStringLiteral("Id,Secuencia,Momento")));
    // The whole field is quoted, inner quotes are doubled, and the line break stays as it is
    // inside the field.
    QVERIFY2(text.contains(QStringLiteral("\"Partida \"\"Ωμέγα, 1\"\"\nsegunda línea\"")),
             qPrintable(text));
    // The file runs oldest first, the reverse of the grid. The search is case sensitive, so the
    // capitalised "Partida" in the event text does not match.
    QVERIFY(text.indexOf(QStringLiteral("partida")) < text.indexOf(QStringLiteral("adquisicion_fin")));

    const QString pdf = dir.filePath(QStringLiteral("eventos.pdf"));
    // These three objects must be alive before print() runs: no printer is reported, the PDF path
    // comes from the hook, and message boxes are answered Yes, so nothing waits for a person.
    ScopedPrinterPresence noPrinter(false);
    ScopedPdfPathHook path([&](const QString&) { return pdf; });
    MessageBoxRecorder boxes(QMessageBox::Yes);
    window.print();
    QVERIFY2(QFile::exists(pdf), qPrintable(boxes.texts().join('\n')));
    // QFile::copy refuses to overwrite, so a picture from an earlier run has to go first.
    QFile::remove(QStringLiteral("/tmp/shots/eventos.pdf"));
    QFile::copy(pdf, QStringLiteral("/tmp/shots/eventos.pdf"));
    QProcess pdftotext;
    // The final dash sends the text to standard output. The pdftotext program must be installed,
    // otherwise the wait below fails the test.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(20000));
    const QString page = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const QString& expected : {QStringLiteral("Eventos"), QStringLiteral("Partida"),
                                    QStringLiteral("Ωμέγα"), QStringLiteral("Adquisición detenida"),
                                    QStringLiteral("15/12/2026")})
        QVERIFY2(page.contains(expected), qPrintable(expected + QStringLiteral(" in\n") + page));
}

// A cell edited and a row deleted by hand in a table window: before and
// after, at the level in force.
void TestEventsWindow::tableEditsAreJournaled() {
    QTemporaryDir dir;
    TestAppContext app;
    openTemplateCopy(app.database, dir.path());
    insertRows(app.database, 2, {{"15/12/2026", "10:00:00", "1.0", "2", "3", "0", "0", "0", "0"},
                                 {"15/12/2026", "10:00:01", "1.5", "2", "3", "0", "0", "0", "0"}});
    EventWatcher watcher(app.session, app.journal);
    // The level is set before any edit, because the edit's event is later expected to carry this 3
    // although no level is passed along with it.
    watcher.setLevel(3);
    PagedTableModel model(app.database);
    model.setTable(QStringLiteral("Instrumento2"));
    model.setReadOnly(false);
    // Attached before the edits below, so that both changes made through the model reach the
    // journal.
    journalTableEdits(model, app.session, 2, QStringLiteral("Instrumento2"));
    // Found by name, not position; indexOf gives -1 when the column is missing.
    const int vm = int(model.columnNames().indexOf(QStringLiteral("Valor_medido")));
    QVERIFY(vm >= 0);
    QVERIFY(model.setData(model.index(0, vm), QStringLiteral("9.9")));
    QVERIFY(model.removeRows(1, 1));
    // Called directly with the session, as this event does not come from a change made through the
    // model.
    journalTableCleared(app.session, 2, QStringLiteral("Instrumento2"));
    QVERIFY(app.journal.flush());
    // An empty filter returns everything, newest first, so the indexes run backwards: events[2] is
    // the cell edit, events[1] the deleted row and events[0] the cleared table.
    const std::vector<StoredEvent> events = EventJournal::read(app.database, {});
    QCOMPARE(events.size(), std::size_t(3));
    QCOMPARE(events[2].kind, QStringLiteral("fila_editada"));
    QCOMPARE(events[2].before, QStringLiteral("1.0"));
    QCOMPARE(events[2].after, QStringLiteral("9.9"));
    QCOMPARE(events[2].level, 3);
    QCOMPARE(events[2].instrument, 2);
    QCOMPARE(events[1].kind, QStringLiteral("fila_borrada"));
    // Looks for the measured value of the second inserted row inside the recorded text, without
    // fixing the rest of its format.
    QVERIFY2(events[1].before.contains(QStringLiteral("1.5")), qPrintable(events[1].before));
    QCOMPARE(events[0].kind, QStringLiteral("tabla_borrada"));
}

// Supplies the main function and the QApplication that the widgets need. The moc file is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestEventsWindow)
#include "test_events_window.moc"
