// The instrument table window: one per instrument, titled by the
// instrument's names, read-only unless allowed, following new rows, emptied
// on request, closing its chart, and never left on a closed database.

#include "acquisition/recorder.h"
#include "charts/widgets/graf_form.h"
#include "gui/mdi_child.h"
#include "storage/database.h"
#include "support/gui/message_box_recorder.h"
#include "support/recorded_database.h"
#include "support/test_app_context.h"
#include "tables/paged_table_model.h"
#include "acquisition/acquisition_session.h"
#include "tables/widgets/forma_base.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <qcustomplot.h>

#include <memory>

// Opens real table windows in a work area and checks the grid, the chart opened from it and the
// stored rows after each action. init builds a context for two instruments, a database and the
// area before each test, and cleanup takes them down in reverse. Tests insert rows straight into
// the database, so a window learns of them only through RefrescarTabla or the session's recorded
// signal. Windows go away by deferred deletion, so a test sends those events itself before it
// checks that one is gone.
class TestFormaBase : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the area, so that even without cleanup the area and its windows are
    // destroyed first, while the context they were opened with still exists.
    std::unique_ptr<TestAppContext> m_app;
    std::unique_ptr<QMdiArea> m_area;

    // The second argument ends up in the title: instrument 1 gives "Horno 1" and so "Datos
    // adquiridos de: Horno 1". A second call for the same instrument returns the window already
    // open.
    TFormaBase* openTable(int n = 1) {
        return TFormaBase::open(m_app->context, n, QStringLiteral("Horno %1").arg(n), m_area.get());
    }
    // Counts in the database and not through the window's model, so a grid that shows the wrong
    // rows cannot hide what is stored. A count that returns no row gives -1, which never passes
    // for an empty table.
    int rowsStored(int n = 1) {
        QSqlQuery q = m_app->database.exec(
            QStringLiteral("SELECT count(*) FROM %1").arg(TDatabase::instrumentTable(n)));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // The window registry's open mark of instrument n's table.
    QWidget* entry(int n = 1) { return m_app->windows.tableWindow(n); }

private slots:
    // QtTest calls init before and cleanup after each test slot, so settings changed in the model
    // by one test do not reach the next.
    void init() {
        m_app = std::make_unique<TestAppContext>(2);
        openTemplateCopy(m_app->database, m_dir.path());
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1200, 800);
        // Child windows become visible only with their parent, and the tests on cell editors and
        // on the active window need visible ones.
        m_area->show();
    }
    void cleanup() {
        m_area.reset();
        // Deletions posted while the area went down must run before the context is reset, since
        // the objects waiting for them were opened with it.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app.reset();
    }

    void opensOneWindowPerInstrumentTitledByItsNames() {
        auto& names = m_app->model.Avanzadas1[1];
        names.NombreVA = QStringLiteral("Temperatura");
        names.NombreAl4 = QStringLiteral("Puerta");
        // The grid has one column before the first value given here, so a value lands one column
        // further on: 12.50, the third, is in column 3 (Temperatura) and alarm 4, the ninth, in
        // column 9 (Puerta).
        insertRows(m_app->database, 1,
                   {{"05/01/2024", "10:00:07", "12.50", "20", "50", "100", "0", "0", "0"}});
        TFormaBase* w = openTable();
        QVERIFY(w);
        // Opening again must hand back the same window and add no second frame to the area.
        QCOMPARE(openTable(), w);
        QCOMPARE(m_area->subWindowList().size(), 1);
        QVERIFY(entry());
        QCOMPARE(w->windowTitle(), QStringLiteral("Datos adquiridos de: Horno 1"));
        QCOMPARE(w->Tabla->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Temperatura"));
        QCOMPARE(w->Tabla->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Puerta"));
        QCOMPARE(w->Tabla->headerData(10, Qt::Horizontal).toString(), QStringLiteral("Partida"));
        QCOMPARE(w->Tabla->index(0, 1).data().toString(), QStringLiteral("05/01/2024"));
        // Read-only by default: no clearing, no editing.
        QVERIFY(!w->BotonBorrar->isEnabled());
        QCOMPARE(w->DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(w->Tabla->isReadOnly());
        // Another instrument gets its own window.
        QVERIFY(openTable(2) != w);
        QCOMPARE(m_area->subWindowList().size(), 2);
    }

    void aTableThatCannotBeReadLeavesNoWindow() {
        m_app->database.exec(QStringLiteral("DROP TABLE Instrumento2"));
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, openTable(2));
        // Checked before the deferred deletions run: the registry must hold no mark as soon as the
        // exception is out, while the frame may go a little later.
        QVERIFY(!entry(2));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_area->subWindowList().size(), 0);
    }

    void followsEachStoredRowToTheLast() {
        insertSequentialRows(m_app->database, 1, 1000);
        TFormaBase* w = openTable();
        // Rows count from 0, so the last of 1000 is row 999, and the window opens with the cursor
        // there.
        QCOMPARE(w->DBGrid1->currentIndex().row(), 999);
        insertRows(m_app->database, 1,
                   {{"02/03/2024", "00:00:00", "7", "1", "2", "0", "0", "0", "0"}});
        w->RefrescarTabla();
        QCOMPARE(w->Tabla->rowCount(), 1001);
        QCOMPARE(w->DBGrid1->currentIndex().row(), 1000);
        QCOMPARE(w->DBGrid1->currentIndex().siblingAtColumn(3).data().toString(),
                 QStringLiteral("7"));
    }

    // The window follows the session's stored rows of its own instrument:
    // the grid goes to the new last row and an open chart draws the row,
    // unless the chart is set not to follow the recording.
    void followsTheSessionsRecordedRows() {
        insertSequentialRows(m_app->database, 1, 10);
        TFormaBase* w = openTable();
        w->BotonGrafico->click();
        QVERIFY(w->VentanaGrafico);
        // The chart loads in the background. Its points are counted only once that is over, or
        // rows still arriving would be taken for newly recorded ones.
        QTRY_VERIFY(!w->VentanaGrafico->loading());
        const int points = w->VentanaGrafico->graph(SeriesValorActual)->dataCount();
        // Plays the part of the recording: the row is stored first and announced second, because
        // the grid reads it from the table when the signal comes. The checks follow with no event
        // loop between, so the window must have reacted by the time the emit returns.
        const auto store = [&](int n, const QString& time) {
            const TestRow row{"02/03/2024", time, "7", "1", "2", "0", "0", "0", "0"};
            insertRows(m_app->database, n, {row});
            Q_EMIT m_app->session.recorded(n, StoredReading{row.date, row.time, row.vm, row.sp,
                                                            row.pot, row.al1, row.al2, row.al3,
                                                            row.al4});
        };
        store(2, QStringLiteral("00:00:00")); // another instrument's row
        QCOMPARE(w->Tabla->rowCount(), 10);
        QCOMPARE(w->VentanaGrafico->graph(SeriesValorActual)->dataCount(), points);
        store(1, QStringLiteral("00:00:01"));
        QCOMPARE(w->Tabla->rowCount(), 11);
        QCOMPARE(w->DBGrid1->currentIndex().row(), 10);
        QCOMPARE(w->VentanaGrafico->graph(SeriesValorActual)->dataCount(), points + 1);
        // Switched off with the chart already open, so the setting has to be read for each row.
        // The grid still grows to 12 rows while the chart stays at one point more than at the
        // start.
        m_app->model.Gindividual[1].Actualizacion_Automatica = false;
        store(1, QStringLiteral("00:00:02"));
        QCOMPARE(w->Tabla->rowCount(), 12);
        QCOMPARE(w->VentanaGrafico->graph(SeriesValorActual)->dataCount(), points + 1);
    }

    void deletesEveryRowOnlyWhenTheAnswerIsYes() {
        m_app->model.Config.TableReadOnly = false;
        insertSequentialRows(m_app->database, 1, 20);
        insertSequentialRows(m_app->database, 2, 5);
        TFormaBase* w = openTable();
        QVERIFY(w->BotonBorrar->isEnabled());
        MessageBoxRecorder boxes(QMessageBox::No);
        w->BotonBorrar->click();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QuestionTitle);
        QCOMPARE(boxes[0].text,
                 QStringLiteral("¿Desea que se borren los valores capturados del instrumento?"));
        QCOMPARE(rowsStored(), 20);
        boxes.setAnswer(QMessageBox::Yes);
        w->BotonBorrar->click();
        QCOMPARE(rowsStored(), 0);
        QCOMPARE(w->Tabla->rowCount(), 0);
        QCOMPARE(rowsStored(2), 5);
        // After clearing, the window is back on the plain query over the whole table.
        QCOMPARE(w->sqlText(), QStringLiteral("SELECT * FROM INSTRUMENTO1"));
    }

    // An edited cell is checked before it is stored; a refused one shows why
    // and the table keeps its old value.
    void editingRefusesABadValueWithAMessage() {
        m_app->model.Config.TableReadOnly = false;
        insertSequentialRows(m_app->database, 1, 3);
        TFormaBase* w = openTable();
        MessageBoxRecorder boxes;
        // Types through the view's own editor, as a user would, so the text passes the same check
        // and commit. The QVERIFY inside leaves only the lambda, not the test function.
        const auto typeInto = [&](int row, int column, const QString& text) {
            const QModelIndex index = w->Tabla->index(row, column);
            w->DBGrid1->setCurrentIndex(index);
            w->DBGrid1->edit(index);
            // Takes the first line edit found under the grid, so an editor left from an earlier
            // call would be picked up instead. The deferred deletions at the end of the lambda
            // prevent that.
            auto* editor = w->DBGrid1->findChild<QLineEdit*>();
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            // The view commits an editor's text from a queued call.
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        typeInto(1, 3, QStringLiteral("abc"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QVERIFY(boxes[0].text.contains(QStringLiteral("abc")));
        // Row 1 of the grid is the record with Id 2. It is read from the database to show that the
        // refused text was not stored behind the message.
        QSqlQuery q = m_app->database.exec(
            QStringLiteral("SELECT Valor_medido FROM Instrumento1 WHERE Id = 2"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("1"));
        typeInto(1, 3, QStringLiteral("33.5"));
        // The recorder keeps its count, so 1 here means that the good value brought no second box.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(w->Tabla->index(1, 3).data().toString(), QStringLiteral("33.5"));
    }

    void deletingOneRowAsksFirst() {
        m_app->model.Config.TableReadOnly = false;
        insertSequentialRows(m_app->database, 1, 3);
        TFormaBase* w = openTable();
        w->DBGrid1->setCurrentIndex(w->Tabla->index(0, 3));
        MessageBoxRecorder boxes(QMessageBox::No);
        QTest::keyClick(w->DBGrid1, Qt::Key_Delete);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(rowsStored(), 3);
        boxes.setAnswer(QMessageBox::Yes);
        QTest::keyClick(w->DBGrid1, Qt::Key_Delete);
        QCOMPARE(rowsStored(), 2);
        QCOMPARE(w->Tabla->rowCount(), 2);
    }

    void closingTheTableClosesItsChartAndAllowsAFreshWindow() {
        insertSequentialRows(m_app->database, 1, 100);
        TFormaBase* w = openTable();
        w->BotonGrafico->click();
        // A guarded pointer turns null when the chart is destroyed, so it tells a deleted chart
        // from one that is merely hidden.
        QPointer<TGrafForm> chart = w->VentanaGrafico.data();
        QVERIFY(chart);
        // The button stays off while its chart exists, which keeps a table to one chart.
        QVERIFY(!w->BotonGrafico->isEnabled());
        QVERIFY(m_app->windows.ChartOpen(1));
        mdiFrameOf(w)->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!chart);
        QVERIFY(!m_app->windows.ChartOpen(1));
        QVERIFY(!entry());
        TFormaBase* again = openTable();
        QVERIFY(again);
        QVERIFY(again->BotonGrafico->isEnabled());
    }

    void closingTheChartEnablesGraficarAgain() {
        insertSequentialRows(m_app->database, 1, 10);
        TFormaBase* w = openTable();
        w->BotonGrafico->click();
        QVERIFY(w->VentanaGrafico);
        w->VentanaGrafico->closeChart();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w->BotonGrafico->isEnabled());
        QVERIFY(!m_app->windows.ChartOpen(1));
    }

    void deletingWhileTheChartLoadsIsSafe() {
        m_app->model.Config.TableReadOnly = false;
        // Enough rows to keep the chart loading while the button is clicked and the table emptied
        // under it.
        insertSequentialRows(m_app->database, 1, 50000);
        TFormaBase* w = openTable();
        w->BotonGrafico->click();
        QVERIFY(w->VentanaGrafico);
        MessageBoxRecorder boxes(QMessageBox::Yes);
        w->BotonBorrar->click();
        QCOMPARE(rowsStored(), 0);
        QTRY_VERIFY(!w->VentanaGrafico->loading());
        QCOMPARE(w->Tabla->rowCount(), 0);
        // The chart was loaded again from the emptied table.
        QCOMPARE(w->VentanaGrafico->graph(SeriesValorActual)->dataCount(), 0);
    }

    void aClosedDatabaseTakesItsWindowsAlong() {
        insertSequentialRows(m_app->database, 1, 10);
        QPointer<TFormaBase> w = openTable();
        w->BotonGrafico->click();
        // Only the database is closed here. The table window and its chart have to leave by
        // themselves, without a call from the test.
        m_app->database.close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
        QVERIFY(!entry());
        QVERIFY(!m_app->windows.ChartOpen(1));
        QCOMPARE(m_area->subWindowList().size(), 0);
    }

    // An editable grid moves with new rows only while the user is on the
    // last row and edits nothing: a double-click aimed at a row edits that row.
    void editableGridKeepsTheUsersRow() {
        m_app->model.Config.TableReadOnly = false;
        insertSequentialRows(m_app->database, 1, 5);
        TFormaBase* w = openTable();
        QCOMPARE(w->DBGrid1->currentIndex().row(), 4);
        int stored = 0;
        const auto storeRow = [&] {
            // Each row gets its own time, padded to two digits: the first is 00:00:01, the second
            // 00:00:02.
            const QString time = QStringLiteral("00:00:%1").arg(++stored, 2, 10, QLatin1Char('0'));
            const TestRow row{"02/03/2024", time, "7", "1", "2", "0", "0", "0", "0"};
            insertRows(m_app->database, 1, {row});
            Q_EMIT m_app->session.recorded(1, StoredReading{row.date, row.time, row.vm, row.sp,
                                                            row.pot, row.al1, row.al2, row.al3,
                                                            row.al4});
        };
        // The cursor on row 2 stays there.
        w->DBGrid1->setCurrentIndex(w->Tabla->index(2, 3));
        storeRow();
        QCOMPARE(w->Tabla->rowCount(), 6);
        QCOMPARE(w->DBGrid1->currentIndex(), w->Tabla->index(2, 3));

        // An editor open on the last row: neither it nor the cursor moves.
        const QModelIndex last = w->Tabla->index(5, 3);
        w->DBGrid1->setCurrentIndex(last);
        w->DBGrid1->edit(last);
        auto* editor = w->DBGrid1->findChild<QLineEdit*>();
        QVERIFY(editor && editor->isVisible());
        // Taken before the row is stored, so a grid that scrolled under the open editor would show
        // as a changed position.
        const QRect where = editor->geometry();
        storeRow();
        QCOMPARE(w->Tabla->rowCount(), 7);
        QCOMPARE(w->DBGrid1->currentIndex(), last);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->geometry(), where);
        // Escape drops the edit without storing it. An editor still open would hold the cursor in
        // the next step too.
        QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();

        // On the last row with no edit, the new last row becomes current.
        w->DBGrid1->setCurrentIndex(w->Tabla->index(6, 3));
        storeRow();
        QCOMPARE(w->DBGrid1->currentIndex(), w->Tabla->index(7, 3));
        // A second row shows that following goes on: the cursor moved to row 7 by the grid itself
        // counts as being on the last row, so it moves on to 8.
        storeRow();
        QCOMPARE(w->DBGrid1->currentIndex(), w->Tabla->index(8, 3));
    }

    // A read-only grid follows the recording wherever the cursor is.
    void readOnlyGridFollowsEveryRow() {
        insertSequentialRows(m_app->database, 1, 5);
        TFormaBase* w = openTable();
        w->DBGrid1->setCurrentIndex(w->Tabla->index(1, 3));
        insertRows(m_app->database, 1,
                   {{"02/03/2024", "00:00:00", "7", "1", "2", "0", "0", "0", "0"}});
        w->RefrescarTabla();
        // Five rows plus one make row 5 the last. The cursor leaves row 1 for it but keeps column
        // 3.
        QCOMPARE(w->DBGrid1->currentIndex(), w->Tabla->index(5, 3));
    }

    // "Borrar Tabla" with the chart open: the chart of the emptied table is
    // page 1 of 1, and so it is once the recording stores the next reading.
    void clearedTableChartsAsOnePage() {
        m_app->model.Config.TableReadOnly = false;
        insertSequentialRows(m_app->database, 1, 300);
        TFormaBase* w = openTable();
        w->BotonGrafico->click();
        QPointer<TGrafForm> chart = w->VentanaGrafico.data();
        QVERIFY(chart);
        QTRY_VERIFY(!chart->loading());
        // Reads the page shown and the number of pages from the chart's labels, found by object
        // name, and joins them as in "1/1".
        const auto pages = [&] {
            return chart->findChild<QLabel*>(QStringLiteral("Label4"))->text() + QLatin1Char('/') +
                   chart->findChild<QLabel*>(QStringLiteral("Label2"))->text();
        };
        MessageBoxRecorder boxes(QMessageBox::Yes);
        w->BotonBorrar->click();
        QTRY_VERIFY(!chart->loading());
        QCOMPARE(pages(), QStringLiteral("1/1"));
        const TestRow row{"15/12/2026", "22:30:00", "7", "1", "2", "0", "0", "0", "0"};
        insertRows(m_app->database, 1, {row});
        Q_EMIT m_app->session.recorded(1, StoredReading{row.date, row.time, row.vm, row.sp, row.pot,
                                                        row.al1, row.al2, row.al3, row.al4});
        // Exactly one point: the row is neither lost after the clearing nor drawn twice.
        QCOMPARE(chart->graph(SeriesValorActual)->dataCount(), 1);
        QCOMPARE(pages(), QStringLiteral("1/1"));
        QCOMPARE(boxes.size(), 1);
    }

    // Closing a chart brings back the table window it was opened from, not
    // the work area's first window.
    void closingTheChartReturnsToItsTable() {
        // With this order the area, left to itself, would not favour the table the chart came
        // from, so a return to it must come from the program's own code.
        m_area->setActivationOrder(QMdiArea::CreationOrder);
        // The panels' window comes first, as in the program.
        auto* first = new QWidget;
        first->setWindowTitle(QStringLiteral("Instrumentos"));
        m_area->addSubWindow(first)->show();
        insertSequentialRows(m_app->database, 1, 10);
        insertSequentialRows(m_app->database, 2, 10);
        TFormaBase* w = openTable();
        TFormaBase* other = openTable(2);
        // Opening the second table put it in front. The first is made active again so that the
        // chart is opened from the window in use.
        m_area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(mdiFrameOf(w)));
        w->BotonGrafico->click();
        QVERIFY(w->VentanaGrafico);
        QCOMPARE(m_area->activeSubWindow()->widget(),
                 static_cast<QWidget*>(w->VentanaGrafico.data()));
        w->VentanaGrafico->closeChart();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w->VentanaGrafico);
        QCOMPARE(static_cast<QWidget*>(m_area->activeSubWindow()), mdiFrameOf(w));
        // Stacking order lists the topmost window last, so the table must be in front as well as
        // active.
        QCOMPARE(static_cast<QWidget*>(m_area->subWindowList(QMdiArea::StackingOrder).constLast()),
                 mdiFrameOf(w));

        // A table that closes takes its chart along and is not brought back.
        other->BotonGrafico->click();
        QVERIFY(other->VentanaGrafico);
        mdiFrameOf(other)->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!entry(2));
    }

    void screenshot() {
        auto& names = m_app->model.Avanzadas1[1];
        names.NombreVA = QStringLiteral("Temperatura");
        insertSequentialRows(m_app->database, 1, 500);
        TFormaBase* w = openTable();
        // Lets pending layout and painting finish, so that the picture shows the filled grid.
        QApplication::processEvents();
        // Saving does not create directories and would return false without this one.
        QDir().mkpath(QStringLiteral("/tmp/shots"));
        QVERIFY(mdiFrameOf(w)->grab().save(QStringLiteral("/tmp/shots/forma_base.png")));
    }
};

QTEST_MAIN(TestFormaBase)
#include "test_forma_base.moc"
