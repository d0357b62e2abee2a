// The combined chart window over a real SQLite file, shown offscreen with its
// combined table window: the series made per instrument and value from the
// chart settings (colour, axis, alarm levels), the table window's filter and
// order, the live append, pages as the instrument chart makes them, and a
// load that meets a closing table window or a closing connection.
#include "acquisition/recorder.h"
#include "app/widgets/movira_application.h"
#include "charts/chart_time.h"
#include "charts/widgets/forma_graf_tab_com.h"
#include "charts/widgets/forma_prop_graf_comb.h"
#include "charts/widgets/graf_form.h"
#include "instruments/colors.h"
#include "storage/database.h"
#include "support/gui/chart_parts.h"
#include "support/gui/message_box_recorder.h"
#include "support/recorded_database.h"
#include "support/test_app_context.h"
#include "tables/paged_table_model.h"
#include "tables/widgets/forma_tabla_comb.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcustomplot.h>

#include <cmath>
#include <memory>

namespace {

// init() gives each test this many instruments. A test that needs another number calls start()
// again itself.
constexpr int Instruments = 2;

// The stored number has red in its lowest byte, then green, then blue: 0x00FF8040 gives red 0x40,
// green 0x80 and blue 0xFF. It is made unsigned first so that the shifts work on plain bits.
QColor colorOf(qint32 stored) {
    const auto c = quint32(stored);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Runs the event loop in short waits so that the load can go on. The result is false when the
// chart is still loading after ms milliseconds, so callers check it where a complete load matters.
bool waitLoaded(TFormaGrafTabCom* chart, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (chart->loading() && t.elapsed() < ms)
        QTest::qWait(5);
    return !chart->loading();
}

// The plot keeps its points sorted by key, so the values come out in time order, not in the order
// in which they were added.
QList<double> values(const QCPGraph* g) {
    QList<double> v;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
        v << it->value;
    return v;
}

} // namespace

// Each test gets a fresh context, database file and window area from init(). A test first writes
// its settings and rows, then calls openTable(), then openChart(), because the chart is opened by
// the table window's button and reads what is stored at that moment.
class TestFormaGrafTabCom : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_area so that it is also destroyed after it: the windows in the area hold
    // references into this context.
    std::unique_ptr<TestAppContext> m_app;
    std::unique_ptr<QMdiArea> m_area;
    // Becomes null by itself when the table window is deleted, which closing it brings about.
    QPointer<TFormaTablaComb> m_table;

    InstrumentModel& model() { return m_app->model; }
    WindowRegistry& windows() { return m_app->windows; }
    // Instruments count from 1, and the number is used as the index without an offset.
    TGcombinada& g(int n) { return model().Gcombinada[std::size_t(n)]; }

    // A combined row: date (dd/mm/yyyy), time, then the seven values of each instrument.
    void addRow(const QString& date, const QString& time, const QStringList& v) {
        // v is one flat list with seven places per instrument, so instrument 2's measured value is
        // at index 7. A place past the end of the list is stored as "0", while an empty text given
        // in the list is stored empty. The tests of unusable values depend on that difference.
        QStringList columns = {QStringLiteral("Fecha"), QStringLiteral("Hora")};
        QVariantList bound = {TDatabase::dateToIso(date), time};
        for (int n = 1; n <= model().instrumentCount(); ++n) {
            for (int k = 0; k < 7; ++k) {
                // The names hold parentheses, as in V_medido(Ins1), and SQL accepts them only when
                // quoted.
                columns << TDatabase::quotedIdentifier(TDatabase::combinedColumns(n).at(k));
                bound << v.value((n - 1) * 7 + k, QStringLiteral("0"));
            }
        }
        // One placeholder per column. columns and bound are filled in step, so their order must
        // stay the same.
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        m_app->database.exec(QStringLiteral("INSERT INTO Combinada (%1) VALUES (%2)")
                                 .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                             bound);
    }
    // count rows a minute apart from 06/05/2024 10:00:07: measured values
    // 100 + i and 200 + i, set point 300, alarms "100" on odd rows.
    void fill(int count, int from = 36007, int step = 60) {
        // A single transaction for all rows. Otherwise SQLite would commit after every insert,
        // which makes the 30000-row tests very slow.
        m_app->database.database().transaction();
        for (int i = 0; i < count; ++i) {
            const QString on = i % 2 ? QStringLiteral("100") : QStringLiteral("0");
            addRow(QStringLiteral("06/05/2024"), chartTimeText(from + i * step),
                   {QString::number(100 + i), "300", "50", on, on, on, on, QString::number(200 + i),
                    "310", "60", on, on, on, on});
        }
        m_app->database.database().commit();
    }
    TFormaTablaComb* openTable() {
        auto* w = new TFormaTablaComb(m_app->context);
        // Registered by hand, since the window is made here directly. The chart it opens is looked
        // up in the same registry.
        windows().VentanaTablaComb = w;
        QMdiSubWindow* sub = m_area->addSubWindow(w);
        // Closing the subwindow deletes it together with the table window inside, so the returned
        // pointer is good only until then.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        m_table = w;
        return w;
    }
    // A fresh program with the given number of instruments and its own database.
    void start(int instruments) {
        // The old windows must go before m_app is replaced, because they still use the old
        // context. This also lets a test call start() a second time after init().
        cleanup();
        m_app = std::make_unique<TestAppContext>(instruments);
        for (int n = 1; n <= instruments; ++n)
            model().ArrayConfig[std::size_t(n)].Titulo = QStringLiteral("Horno %1").arg(n);
        // The number goes up with each start, so a second database in the same directory gets a
        // file of its own (rec1.mdb, rec2.mdb) and no rows of an earlier test.
        openTemplateCopy(m_app->database, m_dir.path(),
                         QStringLiteral("rec%1.mdb").arg(++m_databases));
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1100, 700);
        m_area->show();
    }
    int m_databases = 0;

    TFormaGrafTabCom* chart() {
        // Null when no chart is registered or when the registered window is of another type.
        return qobject_cast<TFormaGrafTabCom*>(windows().VentanaGrafComb.data());
    }
    TFormaGrafTabCom* openChart() {
        // Needs openTable() first. The click registers the chart, and chart() then finds it. A
        // load that runs out of time is not reported here; it shows in the checks that follow.
        m_table->BotonGraficoClick();
        TFormaGrafTabCom* c = chart();
        if (c) waitLoaded(c);
        return c;
    }

private slots:
    void initTestCase() {
        MoviraApplication::setFonts();
        MoviraApplication::setNumberFormat();
        // Saving a picture does not create missing directories, so the target is made beforehand.
        QDir().mkpath(QStringLiteral("/tmp/shots"));
    }
    void init() { start(Instruments); }
    void cleanup() {
        // The order matters: first the windows, then the deletions they left for later, and last
        // the context that both use. With nothing open each step does nothing, so the call from
        // start() in the first test is harmless.
        m_area.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app.reset();
    }

    void seriesFollowTheChartSettings() {
        // Instrument 1: measured value, set point and the four alarms, left axis.
        g(1).SetPointT = g(1).SetPointG = true;
        // The flags ending in T are for the table and those ending in G for the chart. A value is
        // plotted only with both set.
        g(1).Alarma1T = g(1).Alarma2T = g(1).Alarma3T = g(1).Alarma4T = true;
        g(1).Alarma1G = g(1).Alarma2G = g(1).Alarma3G = g(1).Alarma4G = true;
        g(1).CLSP = 0x00FF8040;
        // Instrument 2: its measured value on the right axis; the power is in
        // the chart but not in the table, so it is not plotted.
        g(2).Ejeizq = false;
        g(2).PotenciaG = true;
        fill(4);
        openTable();
        TFormaGrafTabCom* c = openChart();
        QVERIFY(c);
        QCOMPARE(c->windowTitle(), QStringLiteral("Gafico"));

        QCPGraph* vm1 = c->series(1, SeriesValorActual);
        QCPGraph* sp1 = c->series(1, SeriesSetPoint);
        QCPGraph* vm2 = c->series(2, SeriesValorActual);
        QVERIFY(vm1 && sp1 && vm2);
        // Instrument 1 has neither power flag set by this test, and instrument 2 has only the
        // chart one.
        QVERIFY(!c->series(1, SeriesPotencia));
        QVERIFY(!c->series(2, SeriesPotencia));
        // Instrument 1's measured value and set point, its four alarms, and instrument 2's
        // measured value.
        QCOMPARE(ChartParts(c).Chart1->graphCount(), 2 + 4 + 1);
        QCOMPARE(vm1->name(), QStringLiteral("Valor Actual(Horno 1)"));
        QCOMPARE(sp1->pen().color(), colorOf(0x00FF8040));
        QCOMPARE(vm1->pen().color(), colorOf(g(1).CLVM));
        QCOMPARE(vm1->valueAxis(), ChartParts(c).Chart1->yAxis);
        QCOMPARE(vm2->valueAxis(), ChartParts(c).Chart1->yAxis2);
        QCOMPARE(values(vm2), (QList<double>{200, 201, 202, 203}));
        // An active alarm lies at 100, 10, 20 and 30 for alarms 1 to 4.
        for (int a = 0; a < 4; ++a)
            QCOMPARE(values(c->series(1, SeriesAlarma1 + a)),
                     (QList<double>{0, a == 0 ? 100.0 : 10.0 * a, 0, a == 0 ? 100.0 : 10.0 * a}));
        // Legend in the order the series were met: instrument 1, then 2.
        for (int i = 0; i < ChartParts(c).Chart1->graphCount(); ++i)
            QVERIFY(
                ChartParts(c).Chart1->legend->hasItemWithPlottable(ChartParts(c).Chart1->graph(i)));
        QCOMPARE(ChartParts(c).Chart1->graph(0), vm1);
        QCOMPARE(ChartParts(c).Chart1->graph(6), vm2);
    }

    void unusableValuesAreSkippedAlone() {
        // Each row tries another case: one bad value beside a good one, two texts, a bad time that
        // drops both values, an empty value beside a text, and a good row. That leaves 4 for
        // instrument 1, and 1.5 and 2 for instrument 2.
        addRow("06/05/2024", "10:00:00", {"Err", "", "", "", "", "", "", "1.5"});
        addRow("06/05/2024", "10:01:00", {" oF ", "", "", "", "", "", "", "abc"});
        addRow("06/05/2024", "xx:01:00", {"7", "", "", "", "", "", "", "8"});
        addRow("06/05/2024", "10:02:00", {"", "", "", "", "", "", "", "N.I."});
        addRow("06/05/2024", "10:03:00", {"4", "", "", "", "", "", "", "2"});
        // In place before the windows open, so that a box shown by the load would be recorded.
        MessageBoxRecorder boxes;
        openTable();
        TFormaGrafTabCom* c = openChart();
        QCOMPARE(values(c->series(1, SeriesValorActual)), (QList<double>{4}));
        QCOMPARE(values(c->series(2, SeriesValorActual)), (QList<double>{1.5, 2}));
        QVERIFY(boxes.isEmpty());
    }

    void followsTheTableFilterAndOrder() {
        fill(10);
        // Two rows share a measured value of instrument 1.
        addRow("06/05/2024", "11:00:00", {"103", "", "", "", "", "", "", "999"});
        TFormaTablaComb* t = openTable();
        const int column = t->Tabla->columnNames().indexOf(QStringLiteral("V_medido(Ins1)"));
        // indexOf() gives -1 for a missing column, which would make the click below meaningless.
        QVERIFY(column > 0);
        const int row = 3; // 103
        // The clicked cell supplies both the column and the value of the filter, so it must come
        // before the filter button.
        t->DBGrid1CellClick(t->Tabla->index(row, column));
        t->BotonFiltroClick();
        TFormaGrafTabCom* c = openChart();
        // Both rows with 103 pass the filter: the one from fill(), with 203, and the added one,
        // with 999.
        QCOMPARE(values(c->series(2, SeriesValorActual)), (QList<double>{203, 999}));
        // Back to every row, ordered by instrument 2's value: the same points as by key.
        t->BotonFiltroClick();
        t->DBGrid1CellClick(t->Tabla->index(0, column + 1));
        t->BotonOrdenClick();
        // The open chart is reloaded explicitly to take over the table window's new filter and
        // order.
        c->BotonActualizarClick();
        QVERIFY(waitLoaded(c));
        QCOMPARE(c->series(2, SeriesValorActual)->data()->size(), 11);
        // The plot sorts by time, so the first point is still 10:00:07 with 200, whatever order
        // the rows arrive in.
        QCOMPARE(c->series(2, SeriesValorActual)->data()->constBegin()->value, 200.0);
    }

    void emptyTableIsOnePageAtTheZeroDateTime() {
        openTable();
        TFormaGrafTabCom* c = openChart();
        QCOMPARE(ChartParts(c).Chart1->graphCount(), 0);
        QCOMPARE(c->pageStart(), ZeroDateTimeX);
        QCOMPARE(ChartParts(c).Label2->text(), QStringLiteral("1"));
        QCOMPARE(ChartParts(c).Label4->text(), QStringLiteral("1"));
        QCOMPARE(ChartParts(c).Chart1->xAxis->range().lower, ZeroDateTimeX);
    }

    void pagesAsTheInstrumentChartMakesThem() {
        // 25 minutes of readings in both tables, ten-minute pages in both charts.
        fill(26);
        m_app->database.database().transaction();
        for (int i = 0; i < 26; ++i)
            m_app->database.exec(
                QStringLiteral("INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido, Set_point, "
                               "Potencia, Alarma_1, Alarma_2, Alarma_3, Alarma_4) VALUES "
                               "(?,?,?,?,?,?,?,?,?)"),
                {QStringLiteral("2024-05-06"), chartTimeText(36007 + i * 60),
                 QString::number(100 + i), "300", "50", "0", "0", "0", "0"});
        m_app->database.database().commit();
        // The two charts keep their page length in separate settings; they are made equal here so
        // that the pages can be compared.
        model().Gindividual[1].dias = model().Config.dias;
        model().Gindividual[1].Tiempo = model().Config.Tiempo;
        openTable();
        TFormaGrafTabCom* c = openChart();
        auto* single = TGrafForm::open(m_app->context, 1, QStringLiteral("Horno 1"), m_area.get());
        QElapsedTimer t;
        t.start();
        while (single->loading() && t.elapsed() < 10000)
            QTest::qWait(5);
        QCOMPARE(c->pageStart(), single->pageStart());
        QCOMPARE(c->page(), single->page());
        // The readings run from 10:00:07 to 10:25:07: two full ten-minute pages and one of five
        // minutes.
        QCOMPARE(c->page().total, 3);
        // With three pages, the third step has no earlier page to go to, wherever the charts
        // started. It checks that both stop alike.
        for (int step = 0; step < 3; ++step) {
            c->BotonAnteriorClick();
            single->BotonAnteriorClick();
            QCOMPARE(c->page(), single->page());
            QCOMPARE(ChartParts(c).BotonAnterior->isEnabled(),
                     ChartParts(single).BotonAnterior->isEnabled());
        }
        c->BotonPrimeraClick();
        single->BotonPrimeraClick();
        c->BotonProximaClick();
        single->BotonProximaClick();
        QCOMPARE(c->page(), single->page());
        QCOMPARE(ChartParts(c).Label4->text(), ChartParts(single).Label4->text());
    }

    void liveAppendMovesToTheLastPage() {
        g(1).Alarma2T = g(1).Alarma2G = true;
        g(2).SetPointG = true; // chart flag without the table flag: never plotted
        fill(3);
        openTable();
        TFormaGrafTabCom* c = openChart();
        // Goes to the first page so that the append has to move the chart, not just find it on the
        // last page.
        c->BotonPrimeraClick();
        const double before = c->page().max;
        // The fields are date, time, measured value, set point, power and alarms 1 to 4. This
        // reading comes almost three hours after the last stored row, well outside the page shown.
        StoredReading r{"06/05/2024", "13:00:00", "150", "310", "50", "100", "100", "0", "0"};
        c->appendReading(1, r);
        QVERIFY(c->page().max > before);
        QVERIFY(c->page().min <= *chartX(u"06/05/2024", u"13:00:00"));
        QCOMPARE(ChartParts(c).BotonProxima->isEnabled(), false);
        QCOMPARE(values(c->series(1, SeriesValorActual)).last(), 150.0);
        // Live, an active alarm 2 is its stored number, not the load's level.
        QCOMPARE(values(c->series(1, SeriesAlarma2)).last(), 100.0);
        c->appendReading(2, {"06/05/2024", "13:00:05", "250", "320", "", "", "", "", ""});
        QVERIFY(!c->series(2, SeriesSetPoint));
        QCOMPARE(values(c->series(2, SeriesValorActual)).last(), 250.0);
        // A value no load met yet gets its series as a load would make it.
        g(2).PotenciaT = g(2).PotenciaG = true;
        c->appendReading(2, {"06/05/2024", "13:00:10", "251", "320", "42", "", "", "", ""});
        QVERIFY(c->series(2, SeriesPotencia));
        QCOMPARE(c->series(2, SeriesPotencia)->name(),
                 model().Avanzadas1[2].NombrePot + QStringLiteral("(Horno 2)"));
    }

    void graficarRestoresWithoutReloading() {
        fill(5);
        openTable();
        TFormaGrafTabCom* c = openChart();
        auto* sub = qobject_cast<QMdiSubWindow*>(c->parentWidget());
        QVERIFY(sub);
        sub->showMinimized();
        // Rows the open chart has not read. A reload would raise its count from 5 to 10, which the
        // last check would show.
        fill(5, 40000);
        m_table->BotonGraficoClick();
        QCOMPARE(chart(), c);
        QVERIFY(!sub->isMinimized());
        QVERIFY(!c->loading());
        QCOMPARE(c->series(1, SeriesValorActual)->data()->size(), 5);
    }

    void loadEndsWithTheTableWindowOrTheConnection_data() {
        QTest::addColumn<bool>("closeConnection");
        QTest::newRow("table window closed") << false;
        QTest::newRow("connection closed") << true;
    }
    void loadEndsWithTheTableWindowOrTheConnection() {
        QFETCH(bool, closeConnection);
        // Enough rows for the load to be still running after the 20 ms wait below, which the test
        // depends on.
        fill(30000, 0, 1);
        openTable();
        m_table->BotonGraficoClick();
        // Watches for the deletion: it turns null when the chart is gone, where a plain pointer
        // would dangle.
        QPointer<TFormaGrafTabCom> c = chart();
        QVERIFY(c);
        QTest::qWait(20);
        QVERIFY(c->loading());
        if (closeConnection)
            m_app->database.close();
        else
            m_table->close();
        // Deletions asked for by a close are only queued; this carries them out now.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Either way the chart goes with the table window, its load first.
        QTRY_VERIFY(!c);
        QVERIFY(!windows().VentanaGrafComb);
        // Gives events still queued by the ended load a chance to run while the context exists.
        QTest::qWait(20);
    }

    void cancelQuestion_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes keeps the points read so far") << true;
        QTest::newRow("No lets the load finish") << false;
    }
    void cancelQuestion() {
        QFETCH(bool, yes);
        fill(30000, 0, 1);
        openTable();
        // Answers the question with the given button, so the load goes on without a person.
        MessageBoxRecorder boxes(yes ? QMessageBox::Yes : QMessageBox::No);
        m_table->BotonGraficoClick();
        TFormaGrafTabCom* c = chart();
        // The click returns before the load is done; the rest is read as the event loop runs. That
        // is what leaves time to cancel.
        QVERIFY(c->loading());
        QCOMPARE(ChartParts(c).BitBtn1->text(), QStringLiteral("&Cancelar"));
        c->BitBtn1Click();
        QVERIFY(waitLoaded(c));
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("Desea cancelar la actualización del gráfico?")});
        QVERIFY(ChartParts(c).GrupoBarra->isHidden());
        const int read = c->series(1, SeriesValorActual)->data()->size();
        if (yes) {
            // The load must be stopped midway: with some points read, but not all of them.
            QVERIFY(read > 0 && read < 30000);
            QCOMPARE(c->pageStart(), ZeroDateTimeX); // the pages stay as they were
        } else {
            QCOMPARE(read, 30000);
        }
    }

    void axisMinimumAboveMaximum() {
        model().Config.minimoder = 600; // above maximoder, 500
        fill(3);
        openTable();
        MessageBoxRecorder boxes;
        TFormaGrafTabCom* c = openChart();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].text.startsWith(
            QStringLiteral("El mínimo de un  eje del gráfico no puede ser mayor que el máximo")));
        // One bad pair of limits makes the chart scale itself. The check below shows that the left
        // axis, whose limits were not touched, is scaled too.
        QVERIFY(c->automaticAxes());
        // Scaled to the data: the measured values 100 to 102 are all in view.
        QVERIFY(ChartParts(c).Chart1->yAxis->range().contains(100) &&
                ChartParts(c).Chart1->yAxis->range().contains(102));
        model().Config.minimoder = 0;
        c->BotonActualizarClick();
        QVERIFY(waitLoaded(c));
        // The recorder counts since it was made, so 1 means that the second load showed no box.
        QCOMPARE(boxes.size(), 1);
        QVERIFY(!c->automaticAxes());
        QCOMPARE(ChartParts(c).Chart1->yAxis2->range().upper, 500.0);
    }

    void propertiesAcceptedRebuildTheChart() {
        fill(3);
        openTable();
        TFormaGrafTabCom* c = openChart();
        g(1).CLVM = 0x000000FF; // red
        g(2).Ejeizq = false;
        // Cleared so that the last check proves that accepting the dialog sets it.
        model().InicioRonda = false;
        // "Ver cruz grande" checked in the dialog, which is then accepted.
        QTimer::singleShot(0, this, [] {
            auto* dialog = qobject_cast<TFormaPropGrafComb*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->CheckCruz->setChecked(true);
            dialog->BitBtn1Click();
        });
        c->PropsClick();
        QVERIFY(waitLoaded(c));
        QCOMPARE(c->series(1, SeriesValorActual)->pen().color(), QColor(Qt::red));
        QCOMPARE(c->series(2, SeriesValorActual)->valueAxis(), ChartParts(c).Chart1->yAxis2);
        // The rebuilt series replace the old ones. Left beside them, they would make four.
        QCOMPARE(ChartParts(c).Chart1->graphCount(), 2);
        QVERIFY(c->crosshairOn());
        QVERIFY(model().InicioRonda);
    }

    void closingClearsTheWindowReference() {
        openTable();
        TFormaGrafTabCom* c = openChart();
        QSignalSpy closed(c, &TFormaGrafTabCom::closed);
        c->BotonCerrarClick();
        QCOMPARE(closed.size(), 1);
        // Checked before any deferred deletion has run: the reference is cleared by the close
        // itself, so the next click makes a new chart.
        QVERIFY(!windows().VentanaGrafComb);
        m_table->BotonGraficoClick();
        QVERIFY(chart() && chart() != nullptr);
    }

    // Three instruments left at their defaults: three measured value lines in
    // three colours; a colour of the settings wins over the default.
    void instrumentsHaveColoursOfTheirOwn() {
        // Replaces the two-instrument program that init() has just made.
        start(3);
        m_app->database.database().transaction();
        // Forty rows 15 seconds apart, a little under ten minutes. The curves swing around 150,
        // 250 and 350, so the three lines stay apart in the picture.
        for (int i = 0; i < 40; ++i) {
            const double t = i / 6.0;
            addRow(QStringLiteral("06/05/2024"), chartTimeText(36007 + i * 15),
                   {QString::number(150 + 60 * std::sin(t), 'f', 1), "0", "0", "0", "0", "0", "0",
                    QString::number(250 + 40 * std::cos(t), 'f', 1), "0", "0", "0", "0", "0", "0",
                    QString::number(350 + 30 * std::sin(t + 1), 'f', 1)});
        }
        m_app->database.database().commit();
        openTable();
        TFormaGrafTabCom* c = openChart();
        QVERIFY(c);
        QSet<QRgb> seen;
        for (int n = 1; n <= 3; ++n) {
            QCPGraph* line = c->series(n, SeriesValorActual);
            QVERIFY(line);
            QCOMPARE(line->dataCount(), 40);
            // Without a colour in the settings, the line takes the default of its instrument
            // number.
            QCOMPARE(line->pen().color(), colorOf(instrumentLineColor(n)));
            seen.insert(line->pen().color().rgb());
        }
        QCOMPARE(seen.size(), 3);
        auto* sub = qobject_cast<QMdiSubWindow*>(c->parentWidget());
        sub->move(0, 0);
        QTest::qWait(50);
        ChartParts(c).Chart1->replot();
        QDir().mkpath(QStringLiteral("/tmp/wt-windows-shots"));
        QVERIFY(c->grab().save(QStringLiteral("/tmp/wt-windows-shots/graf_comb_colours.png")));

        // Low byte red and second byte green, both full, make yellow. Instrument 3 is not set and
        // must keep its default.
        g(2).CLVM = 0x0000FFFF; // yellow, as set in the properties dialog
        c->BotonActualizarClick();
        QVERIFY(waitLoaded(c));
        QCOMPARE(c->series(2, SeriesValorActual)->pen().color(), QColor(Qt::yellow));
        QCOMPARE(c->series(3, SeriesValorActual)->pen().color(), colorOf(instrumentLineColor(3)));
    }

    // The page length is applied when the edit is finished, never per key,
    // and a window closed with a half-typed length closes without a box.
    void pageLengthAppliedWhenFinished() {
        fill(30);
        openTable();
        TFormaGrafTabCom* c = openChart();
        MessageBoxRecorder boxes;
        const ChartPage shown = c->page();
        QLineEdit* tiempo = ChartParts(c).Tiempo;
        tiempo->setFocus();
        // Position 3 is the tens digit of the minutes in 00:10:00. The keys pass through 00:00:00
        // and end with an incomplete text; neither may bring up a box before Return.
        tiempo->setCursorPosition(3);
        QTest::keyClick(tiempo, Qt::Key_Delete);
        QTest::keyClicks(tiempo, QStringLiteral("0"));
        QTest::keyClick(tiempo, Qt::Key_Delete);
        QVERIFY(boxes.isEmpty());
        QCOMPARE(c->page(), shown);
        QTest::keyClick(tiempo, Qt::Key_Return);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("No es un valor valido de tiempo")});
        QCOMPARE(model().Config.Tiempo, QStringLiteral("00:10:00"));
        QCOMPARE(c->page(), shown);
        // The refused text is still in the field, so a 5 as the units digit of the minutes
        // completes it to 00:05:00.
        tiempo->setCursorPosition(4);
        QTest::keyClicks(tiempo, QStringLiteral("5"));
        QTest::keyClick(tiempo, Qt::Key_Return);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(model().Config.Tiempo, QStringLiteral("00:05:00"));
        // Thirty rows a minute apart span 29 minutes, which takes six pages of five minutes.
        QCOMPARE(ChartParts(c).Label2->text(), QStringLiteral("6"));

        // Leaves the length incomplete again, this time to close the window without finishing the
        // edit.
        tiempo->setCursorPosition(4);
        QTest::keyClick(tiempo, Qt::Key_Delete);
        QPointer<TFormaGrafTabCom> closing = c;
        // A real mouse click, so that the button takes part as it does for a user, focus included.
        QTest::mouseClick(ChartParts(c).BotonCerrar, Qt::LeftButton);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!closing);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(model().Config.Tiempo, QStringLiteral("00:05:00"));
    }

    void screenshot() {
        g(1).SetPointT = g(1).SetPointG = true;
        g(2).Ejeizq = false;
        g(2).CLVM = 0x00FF0000; // blue
        model().Config.maximoder = 400;
        fill(40);
        openTable();
        TFormaGrafTabCom* c = openChart();
        auto* sub = qobject_cast<QMdiSubWindow*>(c->parentWidget());
        sub->move(0, 0);
        QTest::qWait(50);
        // Draws the plot at once, so that the picture shows the final layout.
        ChartParts(c).Chart1->replot();
        QVERIFY(c->grab().save(QStringLiteral("/tmp/shots/graf_comb.png")));
    }
};

// This makes a plain QApplication, which is why initTestCase() sets the program's fonts and number
// format itself.
QTEST_MAIN(TestFormaGrafTabCom)
#include "test_forma_graf_tab_com.moc"
