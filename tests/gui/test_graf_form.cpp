// The instrument chart window on a real SQLite file made from the template,
// shown offscreen: the full load in steps with its progress box, the cancel
// question, failing rows, the axis-limit check, pages and their buttons, the
// page length edits, the live append, zoom, readout, crosshair and markers,
// and a load that meets a closing window or a closing connection.
#include "acquisition/acquisition_session.h"
#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "app/widgets/movira_application.h"
#include "charts/chart_time.h"
#include "charts/widgets/chart_overlay.h"
#include "charts/widgets/graf_form.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "storage/event_journal.h"
#include "support/gui/chart_parts.h"
#include "support/gui/message_box_recorder.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <qcustomplot.h>

#include <memory>

namespace {

// The texts for a full load and for a live reading are spelled differently: here "valors" and
// "escla", in LiveFailure "valores" and "escala". Tests compare the whole string, so the spelling
// shows which of the two paths raised the box. Changing a letter in either one breaks its test.
const QString LoadFailure = QStringLiteral(
    "No se pudieron graficar todos los valores. Posiblemente haya valors fuera de escla en la "
    "tabla");
const QString LiveFailure = QStringLiteral(
    "No se pudieron graficar todos los valores. Posiblemente haya valores fuera de escala en la "
    "tabla");
// Compared whole as well, including the two spaces before "eje" and the carriage return between
// the sentences.
const QString AxisLimits =
    QStringLiteral("El mínimo de un  eje del gráfico no puede ser mayor que el máximo\r"
                   "PROVISORIAMENTE SE UTILIZARÁ VALORES DE EJES EN FORMA AUTOMÁTICA");
const QString CancelQuestion = QStringLiteral("Desea cancelar la actualización del gráfico?");

// The chart position of a date as dd/mm/yyyy and a time, in seconds: ten minutes later is 600
// more. The result of chartX is dereferenced unchecked, so pass a date and time that exist.
double at(const QString& date, const QString& time) {
    return *chartX(date, time);
}

// What the main window hands its windows, over a copy of the template.
struct Fixture {
    // The order of the members matters. The later ones are built from the earlier ones, context
    // from nearly all of them, and C++ destroys them in reverse: the context goes first and the
    // folder last, after the database whose file lies in it.
    QTemporaryDir dir;
    InstrumentModel model;
    TMoviraComm link;
    AcquisitionSession session{model, link};
    TDatabase database;
    TRecorder recorder{model, database};
    WindowRegistry windows;
    EventJournal journal{database};
    AppContext context{model, link, session, database, recorder, windows, journal};

    // Instruments count from 1, and the loop gives slots 1 to 3 their settings once the count is
    // set and ActualizarMemoria has run. With dias at "00" and Tiempo at its initial "00:10:00", a
    // page is 600 seconds long. The database is a copy in the temporary folder, so inserted rows
    // don't reach the template.
    Fixture() {
        model.CantidadAparatos = 4;
        model.ActualizarMemoria();
        for (int n = 1; n <= 3; ++n) {
            model.ArrayConfig[std::size_t(n)] = InstrumentModel::defaultArrayConfig(n);
            // Ten-minute pages, so a few dozen rows span several.
            model.Gindividual[std::size_t(n)].dias = QStringLiteral("00");
        }
        const QString path = dir.filePath(QStringLiteral("base.mdb"));
        QFile::copy(binPath(QStringLiteral("Modelo.mod")), path);
        database.open(path);
    }
    // Closed charts are deleted through a posted event. It is delivered here because the
    // destructor's body runs before the members go, so such a window is destroyed while the
    // context it was given still exists.
    ~Fixture() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A reference into the model itself: a test changes a setting through it, and reads back
    // through it what the chart has stored.
    TGindividual& g(int n = 1) { return model.Gindividual[std::size_t(n)]; }

    // The row needs nine texts in the order of the columns. Dates go into the table as 2024-05-06,
    // whereas a reading handed to ActualizarGrafico has 06/05/2024. The table name can't be a
    // bound value in SQL, so it is put into the statement's text; the values are bound.
    void insert(int n, const QStringList& row) {
        database.exec(
            QStringLiteral("INSERT INTO %1 (Fecha, Hora, Valor_medido, Set_point, Potencia, "
                           "Alarma_1, Alarma_2, Alarma_3, Alarma_4) VALUES (?,?,?,?,?,?,?,?,?)")
                .arg(TDatabase::instrumentTable(n)),
            QVariantList(row.begin(), row.end()));
    }
    // count readings every step seconds from 06/05/2024 10:00:07.
    void fill(int n, int count, int step = 60, int from = 36007) {
        // One transaction around the whole batch. Without it SQLite would commit after each
        // INSERT, which makes the tests with 50000 rows very slow.
        database.database().transaction();
        // The values tell the rows apart: row i measures 100 + i, alarm 1 is active on the odd
        // rows, alarm 3 on all of them. Only the time advances, not the date, so from + i * step
        // should stay below 86400: 50000 rows one second apart from 36007 end at 86006, shortly
        // before midnight.
        for (int i = 0; i < count; ++i)
            insert(n, {"2024-05-06", chartTimeText(from + i * step), QString::number(100 + i),
                       "300", QString::number(i % 100), i % 2 ? "100" : "0", "0", "100", "0"});
        database.database().commit();
    }

    // The null last argument makes the chart a window of its own; the tests with a work area call
    // TGrafForm::open with a QMdiArea instead. The load is still running on return, so follow with
    // waitLoaded unless the test is about the load itself.
    TGrafForm* open(int n = 1) {
        return TGrafForm::open(context, n, QStringLiteral("Horno %1").arg(n), nullptr);
    }
};

// False means the time ran out with the load unfinished. The form is read through a plain pointer
// after events have run, so don't use this where the window may be deleted meanwhile; those tests
// wait for their QPointer to become null.
bool waitLoaded(TGrafForm* form, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    // The load advances in steps from the event loop, so the wait must process events. A plain
    // sleep would leave it where it is.
    while (form->loading() && t.elapsed() < ms)
        QTest::qWait(5);
    return !form->loading();
}

// Types text into a page length edit and finishes it with Enter, as the user does.
void enterPageLength(QLineEdit* edit, const QString& text) {
    // setText alone doesn't finish the edit; the key press does, and that is what makes the form
    // take the text.
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Shows the window and gives it the focus, so that focus changes inside it are real.
bool activate(QWidget* window) {
    // Focus exists only in an active window. Without this, hasFocus() stays false and setFocus()
    // on another control doesn't make the edit lose the focus. The result is false if the window
    // doesn't become active in time.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

int points(TGrafForm* form, int series) {
    return form->graph(series)->data()->size();
}

} // namespace

// Each test builds its own Fixture, so no rows, settings or open charts pass from one to the next.
// Where a MessageBoxRecorder is declared, it takes the message boxes so that a test can count and
// compare them without anyone to answer. The form is held in a QPointer, which turns null once the
// window is deleted; that is how the closing tests see the deletion.
class TestGrafForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The program's fonts and number format, so that captions fit as they do there.
    void initTestCase() {
        // Qt Test runs this once before the first test, so every chart below is built with these
        // fonts and this number format already set.
        MoviraApplication::setFonts();
        MoviraApplication::setNumberFormat();
    }
    void opensAndLoadsASmallTable();
    void emptyTableIsOnePageAtTheZeroDateTime();
    void seriesSwitchedOffHaveNoPointsAndNoLegend();
    void cancelQuestion_data();
    void cancelQuestion();
    void cancelAnsweredAfterTheWindowClosed();
    void failingRowsShowTheirMessageAndLoadGoesOn();
    void axisMinimumAboveMaximum();
    void liveAppendMovesToTheLastPage();
    void liveAppendDuringALoadSurvivesIt();
    void liveAppendFailure();
    void twoChartsPageIndependently();
    void pageLengthEdits();
    void blankedDigitOfTiempo();
    void leavingThePageLengthEdit();
    void daysNotAWholeNumber();
    void zoomAndUndo();
    void readoutAndCrosshair();
    void readoutWithTheRecordedDecimals();
    void pointMarkers();
    void closingDuringALoad();
    void databaseClosingDuringALoad();
    void stopLoadingThenEmptyAndReload();
    void mdiChildAndCloseBox();
    void screenshot();
};

// Twenty-six readings a minute apart run from 10:00:07 to 10:25:07. The pages begin at 10:00:00,
// not at the first reading's seventh second, and are 10:00 to 10:10, 10:10 to 10:20 and 10:20 to
// 10:30. Label3 holds the number of rows, Label2 the number of pages and Label4 the page shown.
void TestGrafForm::opensAndLoadsASmallTable() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.model.ArrayConfig[1].Unidad = QStringLiteral("ºC");
    f.model.Avanzadas1[1].NombreVA = QStringLiteral("Temperatura");
    // 2.5 page lengths from 10:00:00 (ten-minute pages).
    f.fill(1, 26, 60);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(f.windows.ChartOpen(1));
    QCOMPARE(form->Tag(), 1);
    QCOMPARE(form->windowTitle(), QStringLiteral("GRAFICO: Horno 1"));
    QCOMPARE(ChartParts(form).ChartTitle->text(), QStringLiteral("Horno 1"));
    QCOMPARE(ChartParts(form).Chart1->yAxis->label(), QStringLiteral("ºC"));
    QCOMPARE(form->width(), 800);
    // The row count is on the form before the first step of the load has run; the progress box
    // uses the same number as its maximum.
    QCOMPARE(ChartParts(form).Label3->text(), QStringLiteral("26"));
    QVERIFY(form->loading());
    QVERIFY(ChartParts(form).GrupoBarra->isVisible());
    QVERIFY(waitLoaded(form));
    QVERIFY(!ChartParts(form).GrupoBarra->isVisible());
    QCOMPARE(ChartParts(form).Gauge1->maximum(), 26);
    QVERIFY(ChartParts(form).GrupoBarra->title().endsWith(QStringLiteral(" Total:26")));
    QVERIFY(boxes.isEmpty());

    QCOMPARE(points(form, SeriesValorActual), 26);
    QCOMPARE(points(form, SeriesAlarma1), 26);
    QCOMPARE(form->graph(SeriesValorActual)->name(), QStringLiteral("Temperatura"));
    QCOMPARE(form->pageStart(), at("06/05/2024", "10:00:00"));
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("3"));
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("3"));
    QVERIFY(!ChartParts(form).BotonProxima->isEnabled());
    QVERIFY(ChartParts(form).BotonAnterior->isEnabled());
    // A finished load leaves the chart on the last page, here page 3, although the last reading
    // fills only half of it.
    QCOMPARE(ChartParts(form).Chart1->xAxis->range().lower, at("06/05/2024", "10:20:00"));
    QCOMPARE(ChartParts(form).Chart1->xAxis->range().upper, at("06/05/2024", "10:30:00"));
    // Axes from the settings; an active alarm at its level.
    QCOMPARE(ChartParts(form).Chart1->yAxis->range().upper, 500.0);
    QCOMPARE(ChartParts(form).Chart1->yAxis2->range().upper, 100.0);
    // The table holds 100 for an active alarm, but the point is drawn at a level that belongs to
    // the alarm: 10 for alarm 1, 14 for alarm 3. Row 1 is the first with alarm 1 active, since
    // fill sets it on odd rows.
    QCOMPARE(form->graph(SeriesAlarma1)->data()->at(1)->value, 10.0);
    QCOMPARE(form->graph(SeriesAlarma3)->data()->at(0)->value, 14.0);

    // Two steps back from page 3 reach page 1, where "previous" switches itself off, as "next" did
    // on the last page.
    ChartParts(form).BotonAnterior->click();
    ChartParts(form).BotonAnterior->click();
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("1"));
    QVERIFY(!ChartParts(form).BotonAnterior->isEnabled());
    QVERIFY(ChartParts(form).BotonProxima->isEnabled());
    ChartParts(form).BotonProxima->click();
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("2"));
    ChartParts(form).BotonUltima->click();
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("3"));
    ChartParts(form).BotonPrimera->click();
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("1"));
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("3"));

    // The signal comes once, with the instrument's number, and the registry has dropped the chart
    // by the time click() returns. The window itself is deleted later from the event loop, hence
    // the waiting check at the end.
    QSignalSpy closed(form.data(), &TGrafForm::closed);
    ChartParts(form).BotonCerrar->click();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed[0][0].toInt(), 1);
    QVERIFY(!f.windows.ChartOpen(1));
    QTRY_VERIFY(form.isNull());
}

// With no first reading to start from, the form shows a single 600-second page at ZeroDateTimeX.
// That start is provisional: the first live reading must replace it, or the page number would be
// counted from the zero date.
void TestGrafForm::emptyTableIsOnePageAtTheZeroDateTime() {
    Fixture f;
    MessageBoxRecorder boxes;
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    QCOMPARE(ChartParts(form).Label3->text(), QStringLiteral("0"));
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("1"));
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("1"));
    QCOMPARE(form->pageStart(), ZeroDateTimeX);
    QCOMPARE(ChartParts(form).Chart1->xAxis->range().lower, ZeroDateTimeX);
    QCOMPARE(ChartParts(form).Chart1->xAxis->range().upper, ZeroDateTimeX + 600);

    // The first live reading begins the pages: page 1 of 1 from it, not a
    // page counted from the zero date-time.
    form->ActualizarGrafico({"06/05/2024", "10:03:00", "1", "2", "3", "0", "0", "0", "0"});
    // The start is now 10:03:00. The next reading, at 10:14:00, is 660 seconds later, so it falls
    // on page 2, from 10:13:00 to 10:23:00, and the start stays put.
    const double x = at("06/05/2024", "10:03:00");
    QCOMPARE(form->pageStart(), x);
    QCOMPARE(ChartParts(form).Chart1->xAxis->range().lower, x);
    QCOMPARE(ChartParts(form).Chart1->xAxis->range().upper, x + 600);
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("1"));
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("1"));
    // Later readings page on from there.
    form->ActualizarGrafico({"06/05/2024", "10:14:00", "1", "2", "3", "0", "0", "0", "0"});
    QCOMPARE(form->pageStart(), x);
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("2"));
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("2"));

    // The next full load starts the pages at that reading.
    f.insert(1, {"2024-05-06", "10:03:00", "1", "2", "3", "0", "0", "0", "0"});
    // The reading at 10:14:00 was given to the chart alone, not to the table, so a full load drops
    // it and one page is left.
    form->BotonActualizarClick();
    QVERIFY(waitLoaded(form));
    QCOMPARE(form->pageStart(), at("06/05/2024", "10:03:00"));
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("1"));
    QVERIFY(boxes.isEmpty());
    form->closeChart();
}

void TestGrafForm::seriesSwitchedOffHaveNoPointsAndNoLegend() {
    Fixture f;
    MessageBoxRecorder boxes;
    // The switches are set before the chart opens, since the load reads them to decide which
    // series get points and a legend entry.
    f.g().SetP = false;
    f.g().Al33 = false;
    f.fill(1, 10);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    QCOMPARE(points(form, SeriesSetPoint), 0);
    QCOMPARE(points(form, SeriesAlarma3), 0);
    QCOMPARE(points(form, SeriesValorActual), 10);
    QVERIFY(!ChartParts(form).Chart1->legend->hasItemWithPlottable(form->graph(SeriesSetPoint)));
    QVERIFY(!ChartParts(form).Chart1->legend->hasItemWithPlottable(form->graph(SeriesAlarma3)));
    QVERIFY(ChartParts(form).Chart1->legend->hasItemWithPlottable(form->graph(SeriesValorActual)));
    // Seven series, the measured value, the set point, the power and four alarms, less the two
    // switched off.
    QCOMPARE(ChartParts(form).Chart1->legend->itemCount(), 5);
    // A live reading follows the same settings.
    form->ActualizarGrafico({"06/05/2024", "11:00:00", "1", "2", "3", "0", "0", "100", "0"});
    QCOMPARE(points(form, SeriesSetPoint), 0);
    QCOMPARE(points(form, SeriesValorActual), 11);
    form->closeChart();
}

// The same steps run for both answers; the recorder is told which button to return.
void TestGrafForm::cancelQuestion_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestGrafForm::cancelQuestion() {
    QFETCH(bool, yes);
    Fixture f;
    MessageBoxRecorder boxes(yes ? QMessageBox::Yes : QMessageBox::No);
    // Five hours of readings, 10:00:07 to 14:59:07, make 30 pages of ten minutes, and 300 rows are
    // well past the 50th, where the question is asked.
    f.fill(1, 300, 60);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    // Kept from a finished first load, so that the cancelled second one can be shown to leave the
    // page as it was.
    const ChartPage before = form->page();

    form->BotonActualizarClick();
    // "Cancelar" is pressed before the load's first step runs.
    ChartParts(form).BitBtn1->click();
    // The click asks nothing by itself, it leaves a request that the load finds when it checks.
    // The box therefore appears during this wait.
    QVERIFY(waitLoaded(form));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("ATENCION:PREGUNTA!!"));
    QCOMPARE(boxes[0].text, CancelQuestion);
    QCOMPARE(boxes[0].icon, QMessageBox::Question);
    QCOMPARE(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(!ChartParts(form).GrupoBarra->isVisible());
    if (yes) {
        // The check comes at the 50th row; what was read stays, the pages stay.
        QCOMPARE(points(form, SeriesValorActual), 50);
        QCOMPARE(form->page(), before);
    } else {
        // After "No" the load reads to the end and the request is cleared. Were it still set, a
        // later check would ask again and there would be more than one box.
        QCOMPARE(points(form, SeriesValorActual), 300);
        QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("30"));
        QVERIFY(!form->cancelRequested());
    }
    form->closeChart();
}

void TestGrafForm::cancelAnsweredAfterTheWindowClosed() {
    Fixture f;
    f.fill(1, 300);
    // Declared before the hook because the lambda captures it by reference and is already in place
    // when the chart opens.
    QPointer<TGrafForm> form;
    int asked = 0;
    // The user closes the chart while the question is on the screen.
    ScopedMessageBoxHook hook(
        [&](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
            ++asked;
            if (form) form->closeChart();
            // The window is destroyed here, while the load step that asked is still waiting for
            // its answer. "No" then tells that step to go on, so it has to notice that its form is
            // gone before it touches a member.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return QMessageBox::No;
        });
    form = f.open();
    ChartParts(form).BitBtn1->click();
    QTRY_VERIFY(form.isNull());
    QCOMPARE(asked, 1);
    QVERIFY(!f.windows.ChartOpen(1));
    // Time for a step left over from the load to run. If one were still scheduled for the deleted
    // window, it would do its harm here, inside the test.
    QTest::qWait(20);
}

// Eight rows: three good ones, one whose set point isn't a number, one whose date isn't a date,
// and three more good ones from 10:10:00. Each bad row brings one box and the load continues with
// the next.
void TestGrafForm::failingRowsShowTheirMessageAndLoadGoesOn() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 3);
    f.insert(1, {"2024-05-06", "10:05:00", "7", " oF ", "1", "0", "0", "0", "0"});
    f.insert(1, {"basura", "10:06:00", "8", "2", "1", "0", "0", "0", "0"});
    f.fill(1, 3, 60, 36600);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    QCOMPARE(boxes.size(), 2);
    for (const auto& box : boxes.boxes()) {
        QCOMPARE(box.title, QStringLiteral("ATENCION:ERROR!!"));
        QCOMPARE(box.text, LoadFailure);
        QCOMPARE(box.icon, QMessageBox::Critical);
    }
    // The measured value before the failing set point stays.
    QCOMPARE(points(form, SeriesValorActual), 7);
    QCOMPARE(points(form, SeriesSetPoint), 6);
    QCOMPARE(ChartParts(form).Label3->text(), QStringLiteral("8"));
    QVERIFY(!ChartParts(form).GrupoBarra->isVisible());
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("2"));
    form->closeChart();
}

void TestGrafForm::axisMinimumAboveMaximum() {
    Fixture f;
    MessageBoxRecorder boxes;
    // Set before opening, because the load checks the limits. Both axes are wrong, yet one message
    // covers them.
    f.g().MinimoTemp = 600; // above MaximoTemp 500
    f.g().MinimoAl = 200;   // and the right one too: still one message
    f.fill(1, 10);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, ErrorTitle);
    QCOMPARE(boxes[0].text, AxisLimits);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QVERIFY(form->automaticAxes());
    // Automatic: the data decide (measured 100..109, set point 300).
    QCOMPARE(ChartParts(form).Chart1->yAxis->range().lower, 100.0);
    QCOMPARE(ChartParts(form).Chart1->yAxis->range().upper, 300.0);

    // The limits are read again on each load, so correcting the settings and pressing "Actualizar"
    // ends the automatic axes without reopening the chart. The number of boxes stays at one.
    f.g().MinimoTemp = 10;
    f.g().MinimoAl = 0;
    form->BotonActualizarClick();
    QVERIFY(waitLoaded(form));
    QCOMPARE(boxes.size(), 1);
    QVERIFY(!form->automaticAxes());
    QCOMPARE(ChartParts(form).Chart1->yAxis->range().lower, 10.0);
    QCOMPARE(ChartParts(form).Chart1->yAxis->range().upper, 500.0);
    form->closeChart();
}

void TestGrafForm::liveAppendMovesToTheLastPage() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 26);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    // On the last page, a reading inside it leaves the page alone.
    form->BotonZoomMasClick();
    const QCPRange zoomed = ChartParts(form).Chart1->xAxis->range();
    form->ActualizarGrafico({"06/05/2024", "10:26:00", "1", "2", "3", "0", "0", "0", "0"});
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("3"));
    QCOMPARE(ChartParts(form).Chart1->xAxis->range(), zoomed);
    // While an earlier page is shown, the next reading moves the chart to
    // the last page; pages are still counted from the same start.
    form->BotonPrimeraClick();
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("1"));
    // 10:41:00 is 2460 seconds after the start; 2460 / 600 is 4.1, so the reading opens page 5.
    // Page 4 exists without a single reading on it.
    form->ActualizarGrafico({"06/05/2024", "10:41:00", "1", "2", "3", "0", "0", "0", "0"});
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("5"));
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("5"));
    QCOMPARE(form->pageStart(), at("06/05/2024", "10:00:00"));
    QVERIFY(!ChartParts(form).BotonProxima->isEnabled());
    QCOMPARE(points(form, SeriesValorActual), 28);
    QVERIFY(boxes.isEmpty());
    form->closeChart();
}

// The stored rows end at 15:33:26 on 6 May, and the live reading is from the next morning. It must
// be neither wiped by the steps that follow nor added twice: 20000 rows and one reading give 20001
// points.
void TestGrafForm::liveAppendDuringALoadSurvivesIt() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 20000, 1);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(form->loading());
    form->ActualizarGrafico({"07/05/2024", "09:00:00", "1", "2", "3", "0", "0", "0", "0"});
    QVERIFY(waitLoaded(form));
    QCOMPARE(points(form, SeriesValorActual), 20001);
    // QCustomPlot keeps a graph's points sorted by key, so the latest reading is the last one even
    // though it was added before most of the rows.
    QCOMPARE((form->graph(SeriesValorActual)->data()->constEnd() - 1)->key,
             at("07/05/2024", "09:00:00"));
    QVERIFY(ChartParts(form).Chart1->xAxis->range().contains(at("07/05/2024", "09:00:00")));
    form->closeChart();
}

void TestGrafForm::liveAppendFailure() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 5);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    // The zoom gives the failing reading something to undo; without it the range checks below
    // would pass in any case.
    form->BotonZoomMasClick();
    form->ActualizarGrafico({"06/05/2024", "10:04:30", "1", "Err", "x", "100", "0", "0", "0"});
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, ErrorTitle);
    QCOMPARE(boxes[0].text, LiveFailure);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    // Values before the failure stay, the rest of the reading is not added,
    // and the zoom is undone.
    QCOMPARE(points(form, SeriesValorActual), 6);
    QCOMPARE(points(form, SeriesPotencia), 5);
    QCOMPARE(points(form, SeriesAlarma1), 5);
    QCOMPARE(ChartParts(form).Chart1->xAxis->range().lower, form->page().min);
    QCOMPARE(ChartParts(form).Chart1->xAxis->range().upper, form->page().max);
    // A day that doesn't exist fails before there is a position for the reading, and brings a
    // second box.
    form->ActualizarGrafico({"32/05/2024", "10:04:30", "1", "2", "3", "0", "0", "0", "0"});
    QCOMPARE(boxes.size(), 2);
    form->closeChart();
}

void TestGrafForm::twoChartsPageIndependently() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 26);
    f.fill(2, 10, 60, 50000);
    // Set before the second chart opens, so that its first load already uses pages of 120 seconds.
    f.g(2).Tiempo = QStringLiteral("00:02:00");
    QPointer<TGrafForm> one = f.open(1);
    QPointer<TGrafForm> two = f.open(2);
    QVERIFY(waitLoaded(one));
    QVERIFY(waitLoaded(two));
    QCOMPARE(ChartParts(one).Label2->text(), QStringLiteral("3"));
    // Ten readings a minute apart span 540 seconds: 540 / 120 is 4.5, which gives five pages. With
    // the five-minute length typed below, 540 / 300 is 1.8, which gives two.
    QCOMPARE(ChartParts(two).Label2->text(), QStringLiteral("5"));
    // 50000 seconds is 13:53:20, and the pages start exactly there. In chart 1 the start for
    // 10:00:07 is 10:00:00, so the start is rounded, but not to the full minute.
    QCOMPARE(two->pageStart(), 50000 + at("06/05/2024", "00:00:00"));
    one->BotonPrimeraClick();
    QCOMPARE(ChartParts(one).Label4->text(), QStringLiteral("1"));
    QCOMPARE(ChartParts(two).Label4->text(), QStringLiteral("5"));
    enterPageLength(ChartParts(two).Tiempo, QStringLiteral("00:05:00"));
    QCOMPARE(ChartParts(two).Label2->text(), QStringLiteral("2"));
    QCOMPARE(f.g(2).Tiempo, QStringLiteral("00:05:00"));
    QCOMPARE(f.g(1).Tiempo, QStringLiteral("00:10:00"));
    QCOMPARE(ChartParts(one).Label2->text(), QStringLiteral("3"));
    QCOMPARE(ChartParts(one).Label4->text(), QStringLiteral("1"));
    QVERIFY(f.windows.ChartOpen(1) && f.windows.ChartOpen(2));
    one->closeChart();
    QVERIFY(!f.windows.ChartOpen(1));
    QVERIFY(f.windows.ChartOpen(2));
    two->closeChart();
}

// Uses 26 readings, a little over 25 minutes. A length is taken in when the edit is finished; then
// it is stored in the settings, the pages are counted again and the last one is shown.
void TestGrafForm::pageLengthEdits() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 26);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    form->BotonPrimeraClick();
    const ChartPage first = form->page();

    // A text is not applied while it is being typed.
    ChartParts(form).Tiempo->setText(QStringLiteral("00:20:00"));
    QCOMPARE(f.g().Tiempo, QStringLiteral("00:10:00"));
    QCOMPARE(form->page(), first);

    // 00:00:00 is refused without a word; nothing changes.
    enterPageLength(ChartParts(form).Tiempo, QStringLiteral("00:00:00"));
    QVERIFY(boxes.isEmpty());
    // The whole page is compared, so a refused length may not even move the chart from page 1 to
    // the last page.
    QCOMPARE(form->page(), first);
    QCOMPARE(f.g().Tiempo, QStringLiteral("00:10:00"));

    // Twenty minutes: stored, last page shown.
    enterPageLength(ChartParts(form).Tiempo, QStringLiteral("00:20:00"));
    // At 1200 seconds a page the last reading, 1507 seconds after the start, lies on page 2.
    QCOMPARE(f.g().Tiempo, QStringLiteral("00:20:00"));
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("2"));
    QCOMPARE(ChartParts(form).Label4->text(), QStringLiteral("2"));
    // One day more makes a single page.
    enterPageLength(ChartParts(form).dias, QStringLiteral("01"));
    QCOMPARE(f.g().dias, QStringLiteral("01"));
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("1"));
    // Days and time add up to one length: 86400 + 1200 is 87600 seconds.
    QCOMPARE(form->page().max - form->page().min, 86400.0 + 1200);

    // Activation reloads the texts from the settings without recomputing.
    f.g().Tiempo = QStringLiteral("1:00:00");
    form->FormActivate();
    // The missing first hour digit shows as a blank in its fixed place. The page count stays at
    // the old length until something recomputes it.
    QCOMPARE(ChartParts(form).Tiempo->displayText(), QStringLiteral(" 1:00:00"));
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("1"));
    // "Ultimo" applies it.
    ChartParts(form).BotonUltima->click();
    QCOMPARE(form->page().max - form->page().min, 86400.0 + 3600);
    QVERIFY(boxes.isEmpty());
    form->closeChart();
}

void TestGrafForm::blankedDigitOfTiempo() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 26);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    const ChartPage shown = form->page();
    QLineEdit* tiempo = ChartParts(form).Tiempo;
    tiempo->setFocus();
    // In "00:10:00" position 0 is the first hour digit and position 2 the colon, so position 4 is
    // the 0 of the 10.
    tiempo->setCursorPosition(4); // the second minute digit
    // Deleting a digit and typing on are left alone until the edit is finished.
    QTest::keyClick(tiempo, Qt::Key_Delete);
    QCOMPARE(tiempo->displayText(), QStringLiteral("00:1 :00"));
    // Backspace blanks the 1 before the cursor, and the 2 typed next goes into its place. The text
    // is incomplete throughout and must bring no box yet.
    QTest::keyClick(tiempo, Qt::Key_Backspace);
    QTest::keyClicks(tiempo, QStringLiteral("2"));
    QCOMPARE(tiempo->displayText(), QStringLiteral("00:2 :00"));
    QVERIFY(boxes.isEmpty());
    QCOMPARE(form->page(), shown);

    // Enter: the box once, the whole text selected, the last valid length in effect.
    QTest::keyClick(tiempo, Qt::Key_Return);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("No es un valor valido de tiempo"));
    QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(form->page(), shown);
    QCOMPARE(f.g().Tiempo, QStringLiteral("00:10:00"));
    QCOMPARE(tiempo->selectedText(), tiempo->displayText());
    // The picture is for looking at, nothing compares it. The folder is created first because
    // saving doesn't create it, and the chart is replotted so that the grab shows its current
    // state.
    QDir().mkpath(QStringLiteral("/tmp/wt-windows-shots"));
    ChartParts(form).Chart1->replot();
    QVERIFY(
        form->grab().save(QStringLiteral("/tmp/wt-windows-shots/graf_invalid_page_length.png")));
    // click() doesn't move the focus, so the half-typed edit isn't finished a second time. The
    // page step works with the last valid length, 600 seconds, and the box count stays at one.
    ChartParts(form).BotonAnterior->click();
    QCOMPARE(form->page().max - form->page().min, 600.0);
    QCOMPARE(boxes.size(), 1);

    // The user types on and finishes a valid length: applied, no box.
    tiempo->setCursorPosition(4);
    // Placing the cursor has dropped the selection made after the box; otherwise the digit would
    // replace the whole text instead of filling the blank.
    QTest::keyClicks(tiempo, QStringLiteral("0"));
    QCOMPARE(tiempo->displayText(), QStringLiteral("00:20:00"));
    QTest::keyClick(tiempo, Qt::Key_Return);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(f.g().Tiempo, QStringLiteral("00:20:00"));
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("2"));

    // The second hour digit too.
    tiempo->setCursorPosition(1);
    QTest::keyClick(tiempo, Qt::Key_Delete);
    QCOMPARE(tiempo->displayText(), QStringLiteral("0 :20:00"));
    QCOMPARE(boxes.size(), 1);
    // The Enter key of the number pad, where the earlier presses used Return. Both have to finish
    // the edit.
    QTest::keyClick(tiempo, Qt::Key_Enter);
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(f.g().Tiempo, QStringLiteral("00:20:00"));
    form->closeChart();
}

// Moving on to another control of the window finishes the edit, like Enter;
// closing the window with a half-typed length closes it without a word.
void TestGrafForm::leavingThePageLengthEdit() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 26);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    // This test depends on real focus changes, so the window has to be active first.
    QVERIFY(activate(form));
    QLineEdit* tiempo = ChartParts(form).Tiempo;
    tiempo->setFocus();
    QVERIFY(tiempo->hasFocus());
    tiempo->setCursorPosition(4);
    QTest::keyClick(tiempo, Qt::Key_Delete);
    // The focus leaves with a blank in the text: one box, and the focus comes back to the edit.
    // The return must not count as another finish, hence exactly one box.
    ChartParts(form).dias->setFocus();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("No es un valor valido de tiempo"));
    QVERIFY(tiempo->hasFocus());
    // A valid text is applied on the way out.
    tiempo->setCursorPosition(4);
    QTest::keyClicks(tiempo, QStringLiteral("5"));
    ChartParts(form).dias->setFocus();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(f.g().Tiempo, QStringLiteral("00:15:00"));
    QVERIFY(ChartParts(form).dias->hasFocus());

    // Half-typed again, then "Cerrar gráfico": closed, no box, nothing stored.
    tiempo->setFocus();
    tiempo->setCursorPosition(4);
    QTest::keyClick(tiempo, Qt::Key_Delete);
    // A mouse click and not click(), because pressing with the mouse can take the focus from the
    // edit. On that way out a half-typed text would normally bring the box, but closing has to
    // win.
    QTest::mouseClick(ChartParts(form).BotonCerrar, Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!form);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(f.g().Tiempo, QStringLiteral("00:15:00"));

    // The same in the work area, closed with the sub-window's close box.
    QMdiArea area;
    area.resize(1000, 750);
    area.show();
    // Now the work area is the active window, and the chart gets its focus inside it.
    QVERIFY(activate(&area));
    form = TGrafForm::open(f.context, 1, QStringLiteral("Horno 1"), &area);
    QVERIFY(waitLoaded(form));
    tiempo = ChartParts(form).Tiempo;
    tiempo->setFocus();
    QVERIFY(tiempo->hasFocus());
    tiempo->setCursorPosition(1);
    QTest::keyClick(tiempo, Qt::Key_Delete);
    QVERIFY(area.activeSubWindow());
    // This route doesn't pass through the chart's own button: the sub-window is asked to close and
    // takes the chart with it. The edit is half-typed again, and still no box may appear.
    area.activeSubWindow()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!form);
    QCOMPARE(boxes.size(), 1);
}

void TestGrafForm::daysNotAWholeNumber() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 26);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    const ChartPage shown = form->page();
    QLineEdit* dias = ChartParts(form).dias;
    dias->setFocus();
    // Position 1 is the second digit of "00"; deleting it leaves a blank, which isn't a whole
    // number.
    dias->setCursorPosition(1);
    QTest::keyClick(dias, Qt::Key_Delete);
    QVERIFY(boxes.isEmpty());
    QTest::keyClick(dias, Qt::Key_Return);
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes[0].text.contains(QStringLiteral("no es un valor entero válido")));
    QCOMPARE(form->page(), shown);
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("3"));
    // Refused before anything is stored.
    QCOMPARE(f.g().dias, QStringLiteral("00"));
    dias->setCursorPosition(1);
    // "01" stands in the edit, but the setting is still "00" until Return finishes it. Then the
    // page is a day and ten minutes long, and one page holds the 26 readings.
    QTest::keyClick(dias, Qt::Key_1);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(f.g().dias, QStringLiteral("00"));
    QTest::keyClick(dias, Qt::Key_Return);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(f.g().dias, QStringLiteral("01"));
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("1"));
    form->closeChart();
}

// Zooming in divides both ranges by 1.15 about their centre and zooming out divides by 0.85. One
// of each doesn't restore the view: 600 becomes 521.7 and then 613.8 seconds. That is why there is
// a separate button back to the full page.
void TestGrafForm::zoomAndUndo() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 26);
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    const QCPRange page = ChartParts(form).Chart1->xAxis->range();
    ChartParts(form).BotonZoomMas->click();
    const QCPRange in = ChartParts(form).Chart1->xAxis->range();
    // Positions are some 1.7e9 s: compare to a millisecond.
    QVERIFY(qAbs(in.size() - page.size() / 1.15) < 1e-3);
    QVERIFY(qAbs(in.center() - page.center()) < 1e-3);
    QVERIFY(qAbs(ChartParts(form).Chart1->yAxis->range().size() - 500 / 1.15) < 1e-9);
    ChartParts(form).BotoZoomMenos->click();
    QVERIFY(qAbs(ChartParts(form).Chart1->xAxis->range().size() - page.size() / 1.15 / 0.85) <
            1e-3);
    ChartParts(form).BotonZom100->click();
    QCOMPARE(ChartParts(form).Chart1->xAxis->range(), page);
    QCOMPARE(ChartParts(form).Chart1->yAxis->range(), QCPRange(0, 500));
    // A page step undoes the zoom first.
    ChartParts(form).BotonZoomMas->click();
    // The new page is 600 seconds wide again, not 521.7: the step starts from the full page and
    // not from the zoomed range.
    ChartParts(form).BotonAnterior->click();
    QCOMPARE(ChartParts(form).Chart1->xAxis->range().size(), 600.0);
    // The right button drags the view.
    ChartParts(form).BotonUltima->click();
    const QPoint c = ChartParts(form).Chart1->axisRect()->rect().center();
    QTest::mousePress(ChartParts(form).Chart1, Qt::RightButton, {}, c);
    // Built by hand so that it carries the right button as held down, which is what makes the
    // movement a drag. Moving 50 pixels to the left pulls later times into view, so the lower end
    // of the range grows while its size stays.
    QMouseEvent move(QEvent::MouseMove, QPointF(c + QPoint(-50, 0)),
                     ChartParts(form).Chart1->mapToGlobal(QPointF(c + QPoint(-50, 0))),
                     Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(ChartParts(form).Chart1, &move);
    QTest::mouseRelease(ChartParts(form).Chart1, Qt::RightButton, {}, c + QPoint(-50, 0));
    QVERIFY(ChartParts(form).Chart1->xAxis->range().lower > page.lower);
    QCOMPARE(ChartParts(form).Chart1->xAxis->range().size(), page.size());
    ChartParts(form).BotonZom100->click();
    QCOMPARE(ChartParts(form).Chart1->xAxis->range(), page);
    form->closeChart();
}

void TestGrafForm::readoutAndCrosshair() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.model.ArrayConfig[1].Unidad = QStringLiteral("ºC");
    // A flat measured line at 250 across the whole page.
    for (int i = 0; i <= 10; ++i)
        f.insert(1, {"2024-05-06", chartTimeText(36000 + i * 60), "250", "400", "80", "0", "0", "0",
                     "0"});
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    form->BotonPrimeraClick();
    // The replot lays out the plot rectangle at its current size. Pixel positions taken before it
    // could belong to another layout.
    ChartParts(form).Chart1->replot();
    const int x = int(ChartParts(form).Chart1->xAxis->coordToPixel(at("06/05/2024", "10:05:00")));
    const int y = int(ChartParts(form).Chart1->yAxis->coordToPixel(250));
    QTest::mouseClick(ChartParts(form).Chart1, Qt::LeftButton, {}, QPoint(x, y));
    QVERIFY(ChartParts(form).StaticText1->isVisibleTo(form));
    QVERIFY(ChartParts(form).StaticText1->text().endsWith(QStringLiteral(" ºC (ValorActual)")));
    // The number is the part before the first space. The click is on a whole pixel, so the value
    // read back isn't exactly 250; a difference below 2 on an axis of 500 allows for that.
    const double shown =
        ChartParts(form).StaticText1->text().section(QLatin1Char(' '), 0, 0).toDouble();
    QVERIFY(qAbs(shown - 250) < 2);
    // The label sits 10 pixels right of and below the click, and the arrow runs from the click to
    // the label's corner.
    QCOMPARE(ChartParts(form).StaticText1->pos(), QPoint(x + 10, y + 10));
    QCOMPARE(form->overlay()->arrow(), QLine(x, y, x + 10, y + 10));
    // A left press elsewhere hides it.
    QTest::mousePress(ChartParts(form).Chart1, Qt::LeftButton, {}, QPoint(x, y - 80));
    QTest::mouseRelease(ChartParts(form).Chart1, Qt::LeftButton, {}, QPoint(x, y - 80));
    QVERIFY(!ChartParts(form).StaticText1->isVisibleTo(form));
    QVERIFY(form->overlay()->arrow().isNull());
    // Power is on the right axis; the text still names the left axis title.
    const int yp = int(ChartParts(form).Chart1->yAxis2->coordToPixel(80));
    QTest::mouseClick(ChartParts(form).Chart1, Qt::LeftButton, {}, QPoint(x, yp));
    QVERIFY(ChartParts(form).StaticText1->text().endsWith(QStringLiteral(" ºC (Potencia)")));
    // A click with a modifier shows nothing new; zoom hides the readout.
    ChartParts(form).BotonZoomMas->click();
    QVERIFY(!ChartParts(form).StaticText1->isVisibleTo(form));
    QTest::mouseClick(ChartParts(form).Chart1, Qt::LeftButton, Qt::ShiftModifier, QPoint(x, yp));
    QVERIFY(!ChartParts(form).StaticText1->isVisibleTo(form));
    // Back to the full page, because x and y were computed for it.
    ChartParts(form).BotonZom100->click();

    // A movement with no button held, delivered at once to the chart, so the checks can follow
    // directly.
    const auto moveTo = [&](QPoint p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p),
                         ChartParts(form).Chart1->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(ChartParts(form).Chart1, &move);
    };
    // Crosshair: only when checked, only inside the plot rectangle.
    moveTo(QPoint(x, y));
    // An x of -1 stands for no crosshair.
    QCOMPARE(form->crosshairAt().x(), -1);
    ChartParts(form).CheckCruz->setChecked(true);
    moveTo(QPoint(x + 1, y));
    QCOMPARE(form->crosshairAt().x(), x + 1);
    QCOMPARE(form->crosshairAt().y(), y);
    QVERIFY(form->overlay()->crosshairShown());
    // The corner at (2, 2) lies in the margin where the plot rectangle hasn't begun.
    moveTo(QPoint(2, 2));
    QCOMPARE(form->crosshairAt().x(), -1);
    QVERIFY(!form->overlay()->crosshairShown());
    moveTo(QPoint(x, y));
    QVERIFY(form->overlay()->crosshairShown());
    // Unticking the box removes the crosshair at once, without waiting for the next mouse
    // movement.
    ChartParts(form).CheckCruz->setChecked(false);
    QVERIFY(!form->overlay()->crosshairShown());
    QCOMPARE(form->crosshairAt().x(), -1);
    QVERIFY(boxes.isEmpty());
    form->closeChart();
}

// The readout writes a value with as many decimals as the instrument wrote
// into the line's recorded values, not with the axis' six digits.
void TestGrafForm::readoutWithTheRecordedDecimals() {
    Fixture f;
    MessageBoxRecorder boxes;
    // The measured value alternates between 31.2 and 29.6, with one decimal; the set point has two
    // and the power none.
    for (int i = 0; i <= 10; ++i)
        f.insert(1, {"2024-05-06", chartTimeText(36000 + i * 60), i % 2 ? "29.6" : "31.2", "300.25",
                     "80", "0", "0", "0", "0"});
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    form->BotonPrimeraClick();
    QCustomPlot* chart = ChartParts(form).Chart1;
    chart->replot();
    const int x = int(chart->xAxis->coordToPixel(at("06/05/2024", "10:05:00")));
    struct Case {
        QCPAxis* axis;
        double value;
        const char* name;
        int decimals;
    };
    // Here 300.25 of 500 and 80 of 100 lie at different heights, so each click can meet only its
    // own line.
    for (const Case& c :
         {Case{chart->yAxis, 300.25, "SetPoint", 2}, Case{chart->yAxis2, 80, "Potencia", 0}}) {
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(x, int(c.axis->coordToPixel(c.value))));
        const QString text = ChartParts(form).StaticText1->text();
        QVERIFY2(text.endsWith(QStringLiteral(" (%1)").arg(QLatin1String(c.name))),
                 qPrintable(text));
        const QString number = text.section(QLatin1Char(' '), 0, 0);
        // What follows the point is counted. A number without a point gives an empty text and so
        // 0, as for the power.
        QCOMPARE(number.section(QLatin1Char('.'), 1).size(), c.decimals);
        QVERIFY2(qAbs(number.toDouble() - c.value) < 2, qPrintable(text));
        // A click near the top edge hides the readout, so the next case can't pass on the text of
        // this one.
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(x, 5));
    }
    // The measured value line at one of its points: one decimal, as recorded.
    const QCPGraph* line = form->graph(SeriesValorActual);
    // By default findBegin starts one point early, so hit can be the reading before 10:05:00. The
    // click therefore uses the key and value of hit itself; halfway between two readings the line
    // would be somewhere between 29.6 and 31.2.
    QCPGraphDataContainer::const_iterator hit =
        line->data()->findBegin(at("06/05/2024", "10:05:00"));
    QVERIFY(hit != line->data()->constEnd());
    const int px = int(chart->xAxis->coordToPixel(hit->key));
    QTest::mouseClick(chart, Qt::LeftButton, {},
                      QPoint(px, int(chart->yAxis->coordToPixel(hit->value))));
    const QString text = ChartParts(form).StaticText1->text();
    QVERIFY2(text.endsWith(QStringLiteral(" (ValorActual)")), qPrintable(text));
    QCOMPARE(text.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('.'), 1).size(), 1);
    QVERIFY(boxes.isEmpty());
    form->closeChart();
}

void TestGrafForm::pointMarkers() {
    Fixture f;
    // Off before the chart opens, so that the tick box must take its state from the setting; the
    // click below then has to write the setting back.
    f.g().Puntos = false;
    QPointer<TGrafForm> form = f.open();
    QVERIFY(waitLoaded(form));
    QVERIFY(!ChartParts(form).VPuntos->isChecked());
    QCOMPARE(form->graph(SeriesValorActual)->scatterStyle().shape(), QCPScatterStyle::ssNone);
    ChartParts(form).VPuntos->click();
    QVERIFY(f.g().Puntos);
    for (QCPGraph* g : {form->graph(SeriesValorActual), form->graph(SeriesSetPoint),
                        form->graph(SeriesPotencia)}) {
        QCOMPARE(g->scatterStyle().shape(), QCPScatterStyle::ssPixmap);
        // A 3 px circle in the line's colour, centred on the point.
        const QImage marker = g->scatterStyle().pixmap().toImage();
        // An odd width of 5 has a true middle pixel, (2, 2), which must have the line's colour.
        // The corner must be transparent, or the marker would cover the line as a square.
        QCOMPARE(marker.size(), QSize(5, 5));
        QCOMPARE(marker.pixelColor(2, 2), g->pen().color());
        QCOMPARE(marker.pixelColor(0, 0).alpha(), 0);
    }
    // Dense lines show a marker every few pixels; the line joins every point.
    f.fill(1, 3000, 1);
    // One reading a second puts some 600 points on the first page. The skip is the number of
    // points left without a marker between two that have one; it is read after a replot because it
    // depends on the range drawn.
    form->BotonActualizarClick();
    QVERIFY(waitLoaded(form));
    form->BotonPrimeraClick();
    ChartParts(form).Chart1->replot();
    const int dense = form->graph(SeriesValorActual)->scatterSkip();
    QVERIFY(dense > 0);
    form->BotonZoomMasClick();
    form->BotonZoomMasClick();
    ChartParts(form).Chart1->replot();
    // Two zooms cut 600 seconds to about 454, so the same width holds fewer points and fewer are
    // skipped.
    QVERIFY(form->graph(SeriesValorActual)->scatterSkip() < dense);
    form->BotonPrimeraClick();
    // With about 60 points across the chart there is room for a marker on each, so none is
    // skipped.
    ChartParts(form).Chart1->xAxis->setRange(form->page().min, form->page().min + 60);
    ChartParts(form).Chart1->replot();
    QCOMPARE(form->graph(SeriesValorActual)->scatterSkip(), 0);
    ChartParts(form).VPuntos->click();
    QVERIFY(!f.g().Puntos);
    QCOMPARE(form->graph(SeriesPotencia)->scatterStyle().shape(), QCPScatterStyle::ssNone);
    // The alarm series always show their circles.
    QCOMPARE(form->graph(SeriesAlarma1)->scatterStyle().shape(), QCPScatterStyle::ssPixmap);
    // Alarm circles are larger than the 5-pixel markers of the lines: here (4, 4) is inside the
    // circle, where the others have their corner.
    QCOMPARE(form->graph(SeriesAlarma1)->scatterStyle().pixmap().toImage().pixelColor(4, 4),
             QColor(Qt::red));
    form->closeChart();
}

void TestGrafForm::closingDuringALoad() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 50000, 1);
    QPointer<TGrafForm> form = f.open();
    QSignalSpy closed(form.data(), &TGrafForm::closed);
    // Long enough for some steps to run and too short for 50000 rows, so the window closes in the
    // middle of the load.
    QTest::qWait(20);
    QVERIFY(form->loading());
    form->closeChart();
    QVERIFY(!f.windows.ChartOpen(1));
    QCOMPARE(closed.size(), 1);
    QTRY_VERIFY(form.isNull());
    // Nothing is left on the connection: the table can be emptied and closed.
    f.database.deleteInstrumentRows(1);
    // Must come before close(): Qt warns when a connection is removed while a query still uses it,
    // and from here on a warning fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    f.database.close();
    QVERIFY(boxes.isEmpty());
}

void TestGrafForm::databaseClosingDuringALoad() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 50000, 1);
    QPointer<TGrafForm> form = f.open();
    QTest::qWait(20);
    QVERIFY(form->loading());
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*still in use.*")));
    // Unlike the test above, the window stays open. The load has to stop within this call and let
    // go of its query, or Qt reports the connection as still in use.
    f.database.close();
    QVERIFY(!form->loading());
    QVERIFY(!ChartParts(form).GrupoBarra->isVisible());
    const int kept = points(form, SeriesValorActual);
    QVERIFY(kept > 0 && kept < 50000);
    // A step still scheduled would run during this wait and change the number of points.
    QTest::qWait(20);
    QCOMPARE(points(form, SeriesValorActual), kept);
    // A load on a closed database is an error for the general handler's box.
    form->BotonActualizarClick();
    QVERIFY(!form->loading());
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
    form->closeChart();
}

void TestGrafForm::stopLoadingThenEmptyAndReload() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 50000, 1);
    QPointer<TGrafForm> form = f.open();
    QTest::qWait(20);
    QVERIFY(form->loading());
    // What the table window's "Borrar Tabla" does.
    form->stopLoading();
    // Stopped as soon as the call returns, without a question, so nothing is reading the table
    // when its rows are deleted next.
    QVERIFY(!form->loading());
    f.database.deleteInstrumentRows(1);
    form->BotonActualizarClick();
    QVERIFY(waitLoaded(form));
    // The points read before the stop are gone too: a full load begins by emptying the series.
    QCOMPARE(points(form, SeriesValorActual), 0);
    QCOMPARE(ChartParts(form).Label3->text(), QStringLiteral("0"));
    QCOMPARE(ChartParts(form).Label2->text(), QStringLiteral("1"));
    QVERIFY(boxes.isEmpty());
    // A second "Actualizar" while a load runs starts over.
    f.fill(1, 30000, 1);
    form->BotonActualizarClick();
    QTest::qWait(10);
    // Exactly 30000 points show that the first load neither leaves its points behind nor goes on
    // beside the second.
    form->BotonActualizarClick();
    QVERIFY(waitLoaded(form));
    QCOMPARE(points(form, SeriesValorActual), 30000);
    form->closeChart();
}

void TestGrafForm::mdiChildAndCloseBox() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.fill(1, 10);
    QMdiArea area;
    area.resize(1100, 800);
    area.show();
    // With a work area as parent the form sits inside a sub-window, and it is the sub-window that
    // gets the width of 800.
    QPointer<TGrafForm> form = TGrafForm::open(f.context, 1, QStringLiteral("Horno 1"), &area);
    QCOMPARE(area.subWindowList().size(), 1);
    QPointer<QMdiSubWindow> sub = area.subWindowList().first();
    QCOMPARE(sub->widget(), form.data());
    QCOMPARE(sub->width(), 800);
    QVERIFY(waitLoaded(form));
    QSignalSpy closed(form.data(), &TGrafForm::closed);
    // The close box reaches the chart through its sub-window, and the signal must still come just
    // once. Afterwards both objects are deleted, not only the chart.
    sub->close();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!f.windows.ChartOpen(1));
    QTRY_VERIFY(form.isNull());
    QTRY_VERIFY(sub.isNull());
}

void TestGrafForm::screenshot() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.model.ArrayConfig[1].Unidad = QStringLiteral("ºC");
    auto& names = f.model.Avanzadas1[1];
    names.NombreVA = QStringLiteral("Temperatura");
    names.NombreSP = QStringLiteral("Consigna");
    names.NombrePot = QStringLiteral("Potencia");
    f.g().Tiempo = QStringLiteral("01:00:00");
    // A furnace heating towards 300 with its power falling as it gets there.
    f.database.database().transaction();
    // 240 rows 30 seconds apart cover 7170 seconds, so two pages of an hour. The temperature
    // starts at 20 and nears 300 with a small ripple; the power would start at 115 and is cut to
    // 100.
    for (int i = 0; i < 240; ++i) {
        const double t = i * 30;
        const double temp = 300 - 280 * std::exp(-t / 1500.0) + 3 * std::sin(t / 200.0);
        const double power = std::clamp(100 * std::exp(-t / 1800.0) + 15, 0.0, 100.0);
        f.insert(1, {"2024-05-06", chartTimeText(36000 + t), QString::number(temp, 'f', 1), "300",
                     QString::number(power, 'f', 1), temp > 290 ? "100" : "0",
                     temp < 100 ? "100" : "0", "0", i > 200 ? "100" : "0"});
    }
    f.database.database().commit();
    QPointer<TGrafForm> form = f.open();
    form->resize(800, 560);
    QVERIFY(waitLoaded(form));
    form->BotonPrimeraClick();
    // Drawn now, so that the grab shows the first page at the new size.
    ChartParts(form).Chart1->replot();
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    QVERIFY(form->grab().save(QStringLiteral("/tmp/shots/graf_form.png")));

    // And one while loading, with the progress box.
    f.fill(1, 60000, 1, 50000);
    form->BotonActualizarClick();
    // Time for the progress box to appear and some rows to be read; the 60000 added rows keep the
    // load from finishing meanwhile.
    QTest::qWait(30);
    QVERIFY(form->loading());
    QVERIFY(form->grab().save(QStringLiteral("/tmp/shots/graf_form_loading.png")));
    form->closeChart();
}

// Creates the QApplication that the windows need and runs the slots in turn. The moc file is
// included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestGrafForm)
#include "test_graf_form.moc"
