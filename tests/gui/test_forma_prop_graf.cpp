// The instrument chart's properties dialog, offscreen, on a chart window over
// a real SQLite file made from the template: what the dialog shows of the
// window and of the instrument's settings, what "Aceptar" applies (the look of
// the window, the settings, and a reload in the new colours, series and
// levels), what "Cancelar" keeps, number fields refused with a message, the
// background colour box, and a picture of the dialog.
#include "acquisition/acquisition_session.h"
#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "app/widgets/movira_application.h"
#include "charts/chart_time.h"
#include "charts/widgets/forma_prop_graf.h"
#include "charts/widgets/graf_form.h"
#include "instruments/colors.h"
#include "instruments/instrument_model.h"
#include "instruments/widgets/tsh1.h"
#include "storage/database.h"
#include "storage/event_journal.h"
#include "support/gui/chart_parts.h"
#include "support/gui/message_box_recorder.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <qcustomplot.h>

#include <memory>

namespace {

// The chart's message is compared whole, so the two spaces after "un" and the bare carriage return
// between the sentences are part of what is expected.
const QString AxisLimits =
    QStringLiteral("El mínimo de un  eje del gráfico no puede ser mayor que el máximo\r"
                   "PROVISORIAMENTE SE UTILIZARÁ VALORES DE EJES EN FORMA AUTOMÁTICA");

// Queues a step for the event loop. Call it before the click that opens a modal dialog: the click
// blocks in the dialog's own loop, and that loop runs the step. The steps below capture locals by
// reference, so they have to run before the test function returns.
void whenModal(std::function<void()> step) {
    QTimer::singleShot(0, qApp, std::move(step));
}

// A chart window of instrument 1 over a copy of the template, loaded.
struct Fixture {
    // Members are built in this order and destroyed in reverse. With the directory first, it is
    // removed only after the database object that works on the file inside it is gone.
    QTemporaryDir dir;
    InstrumentModel model;
    TMoviraComm link;
    AcquisitionSession session{model, link};
    TDatabase database;
    TRecorder recorder{model, database};
    WindowRegistry windows;
    EventJournal journal{database};
    // Comes after everything it is built from, for the same reason of order.
    AppContext context{model, link, session, database, recorder, windows, journal};
    // Turns null by itself if the chart window is deleted, which is what waitLoaded() and the
    // destructor test for.
    QPointer<TGrafForm> chart;
    std::unique_ptr<TFormaPropGraf> dialog;

    // Prepares the model and a database with known readings, but opens no window. A test can
    // therefore change the settings between constructing the fixture and calling open().
    Fixture() {
        model.CantidadAparatos = 3;
        model.ActualizarMemoria();
        for (int n = 1; n <= 2; ++n)
            model.ArrayConfig[std::size_t(n)] = InstrumentModel::defaultArrayConfig(n);
        model.Gindividual[1].dias = QStringLiteral("00");
        const QString path = dir.filePath(QStringLiteral("base.mdb"));
        // The tests write to a copy, so the template stays as it is for the next fixture.
        QFile::copy(binPath(QStringLiteral("Modelo.mod")), path);
        database.open(path);
        // One transaction around the inserts makes SQLite commit once instead of once per row.
        database.database().transaction();
        // Six readings a minute apart, with measured values 100 to 105. Tests count these six
        // points again after a reload. Alarms 1 and 3 are stored as 100, alarms 2 and 4 as 0.
        for (int i = 0; i < 6; ++i)
            database.exec(QStringLiteral("INSERT INTO %1 (Fecha, Hora, Valor_medido, Set_point, "
                                         "Potencia, Alarma_1, Alarma_2, Alarma_3, Alarma_4) "
                                         "VALUES (?,?,?,?,?,?,?,?,?)")
                              .arg(TDatabase::instrumentTable(1)),
                          {QStringLiteral("2024-05-06"), chartTimeText(36000 + 60 * i),
                           QString::number(100 + i), QStringLiteral("300"), QStringLiteral("50"),
                           QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("100"),
                           QStringLiteral("0")});
        database.database().commit();
    }
    // The dialog goes first, because it was prepared for the chart. The body runs before any
    // member is destroyed, so the model, database and registry still exist while the chart closes.
    ~Fixture() {
        dialog.reset();
        if (chart) chart->closeChart();
        // Carries out pending deleteLater() calls now. Left for a later event loop, they would run
        // after the members that the chart's context refers to are gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A reference into the model: writing through it before open() sets what the dialog will show,
    // and reading it after a click gives what was stored. A test that needs the earlier values
    // must take a copy.
    TGindividual& g() { return model.Gindividual[1]; }

    // Runs the event loop in 5 ms slices until the chart has finished loading, for at most 10
    // seconds. Gives false on a timeout or if the chart has been deleted meanwhile. With no load
    // in progress it returns at once.
    bool waitLoaded() {
        QElapsedTimer t;
        t.start();
        while (chart && chart->loading() && t.elapsed() < 10000)
            QTest::qWait(5);
        return chart && !chart->loading();
    }

    // The chart loaded and the dialog prepared for it, as "Propiedades" does.
    bool open() {
        // When loading fails, open() returns before the dialog exists, so callers check its result
        // before using the dialog pointer.
        chart = TGrafForm::open(context, 1, QStringLiteral("Horno 1"), nullptr);
        if (!waitLoaded()) return false;
        dialog = std::make_unique<TFormaPropGraf>(model);
        // Filling the controls happens here, without showing the dialog. Changes made later to the
        // chart appear in the controls only after FormActivate().
        dialog->prepare(*chart, chart->Tag());
        return true;
    }
};

} // namespace

// Each test builds its own Fixture and so starts from default settings and a fresh database; no
// test depends on the order of the slots.
class TestFormaPropGraf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void loadingShowsTheWindowAndTheSettings();
    void acceptStoresAndReloads();
    void acceptWithoutChangesKeepsTheLook();
    void cancelStoresNothing();
    void lookOfTheWindow();
    void gridShownOnlyWhenAllThree();
    void uncheckingTheBackColourActsAtOnce();
    void badNumbersAreRefused_data();
    void badNumbersAreRefused();
    void minimumAboveMaximumIsStored();
    void typingChecks();
    void swatchOpensTheColourChooser();
    void propertiesButtonOpensTheDialog();
    void screenshot();
};

// Runs once before the tests. Fonts and number format are set for the whole application, so they
// must be in place before any dialog is built; the texts expected below use a decimal point, as in
// "12.5".
void TestFormaPropGraf::initTestCase() {
    MoviraApplication::setFonts();
    MoviraApplication::setNumberFormat();
}

// Sets several values away from their defaults before opening and leaves others alone, so that
// both kinds are checked. A control wired to the wrong setting would show the wrong one of the
// two.
void TestFormaPropGraf::loadingShowsTheWindowAndTheSettings() {
    Fixture f;
    MessageBoxRecorder boxes;
    f.model.Avanzadas1[1].NombreSP = QStringLiteral("Consigna");
    f.g().ColorPot = colorFromRgb(9, 8, 7);
    f.g().Al22 = false;
    f.g().NivelAl3 = 200;
    f.g().EspesorLinea = 3;
    f.g().MaximoTemp = 12.5;
    f.g().MinimoAl = -0.25;
    f.g().Actualizacion_Automatica = false;
    QVERIFY(f.open());
    TFormaPropGraf& d = *f.dialog;
    QCOMPARE(d.windowTitle(), QStringLiteral("Propiedades. GRAFICO: Horno 1"));
    QCOMPARE(d.Tag, 1);
    QCOMPARE(d.Label2->text(), QStringLiteral("Valor Actual"));
    QCOMPARE(d.Label3->text(), QStringLiteral("Consigna"));
    QCOMPARE(d.Label7->text(), QStringLiteral("AL4"));
    QVERIFY(d.CheckPaginas->isChecked());
    QVERIFY(d.CheckTitulo->isChecked());
    QVERIFY(d.CheckLegend->isChecked());
    QVERIFY(!d.CheckGradiente->isChecked());
    QVERIFY(!d.CheckColorFondo->isChecked());
    QVERIFY(!d.CheckActualizar->isChecked());
    // storedColor() gives the colour in the form the settings keep, comparable with
    // colorFromRgb(); color() gives the QColor on display.
    QCOMPARE(d.SPotencia->storedColor(), colorFromRgb(9, 8, 7));
    // An untouched setting is compared with a freshly made TGindividual, so the test need not
    // repeat the default colour.
    QCOMPARE(d.SValorMedido->storedColor(), TGindividual{}.ColorVActual);
    QVERIFY(d.CheckValorM->isChecked());
    QVERIFY(!d.CheckAl2->isChecked());
    QCOMPARE(d.EspesorLinea->text(), QStringLiteral("3"));
    QCOMPARE(d.MaximoTemp->text(), QStringLiteral("12.5"));
    // Whole numbers are shown without a decimal part: a minimum of 0.0 reads "0" and a maximum of
    // 100.0 reads "100".
    QCOMPARE(d.Minimotemp->text(), QStringLiteral("0"));
    QCOMPARE(d.maximoAl->text(), QStringLiteral("100"));
    QCOMPARE(d.MinimoAl->text(), QStringLiteral("-0.25"));
    QCOMPARE(d.PosAl1->value(), 10);
    QCOMPARE(d.PosAl3->value(), 200);
    QCOMPARE(d.Edit1->toPlainText(), QStringLiteral("Horno 1"));
    // The title box also carries the title's font, which is how a font chosen in it reaches the
    // chart.
    QCOMPARE(d.Edit1->font(), ChartParts(f.chart).ChartTitle->font());
    QCOMPARE(d.SColorFondo->color(), f.chart->backColor());
    QVERIFY(boxes.isEmpty());
}

void TestFormaPropGraf::acceptStoresAndReloads() {
    Fixture f;
    MessageBoxRecorder boxes;
    QVERIFY(f.open());
    TFormaPropGraf& d = *f.dialog;
    d.CheckActualizar->setChecked(false);
    d.EspesorLinea->setText(QStringLiteral("4"));
    d.CheckSetP->setChecked(false);
    d.CheckAl4->setChecked(false);
    d.SValorMedido->setColor(QColor(200, 10, 20));
    d.SAlarma1->setColor(QColor(0, 0, 255));
    // A level is one byte.
    d.PosAl1->setValue(300);
    d.PosAl2->setValue(-1);
    d.PosAl3->setValue(77);
    d.MaximoTemp->setText(QStringLiteral("250.5"));
    d.Minimotemp->setText(QStringLiteral("-10"));
    d.maximoAl->setText(QStringLiteral("80"));
    // Spaces around a number are ignored: this is stored as 5.0.
    d.MinimoAl->setText(QStringLiteral(" 5 "));
    d.BotonAceptar->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));

    const TGindividual& g = f.g();
    QVERIFY(!g.Actualizacion_Automatica);
    QCOMPARE(g.EspesorLinea, 4);
    QVERIFY(g.ValorM);
    QVERIFY(!g.SetP);
    QVERIFY(!g.Al44);
    QCOMPARE(g.ColorVActual, colorFromRgb(200, 10, 20));
    QCOMPARE(g.ColorAl1, colorFromRgb(0, 0, 255));
    QCOMPARE(g.ColorSetPoint, TGindividual{}.ColorSetPoint);
    // The spin box takes values outside a byte, and storing keeps the low eight bits: 300 - 256 =
    // 44, and -1 becomes 255. Level 4 was not touched and keeps its 16.
    QCOMPARE(g.NivelAl1, quint8(44));
    QCOMPARE(g.NivelAl2, quint8(255));
    QCOMPARE(g.NivelAl3, quint8(77));
    QCOMPARE(g.NivelAl4, quint8(16));
    QCOMPARE(g.MaximoTemp, 250.5);
    QCOMPARE(g.MinimoTemp, -10.0);
    QCOMPARE(g.MaximoAl, 80.0);
    QCOMPARE(g.MinimoAl, 5.0);

    // The chart reloads in the new colours, series, levels and limits.
    QVERIFY(f.chart->loading());
    QVERIFY(f.waitLoaded());
    TGrafForm& w = *f.chart;
    QCOMPARE(w.graph(SeriesValorActual)->pen().color(), QColor(200, 10, 20));
    QCOMPARE(w.graph(SeriesValorActual)->pen().width(), 4);
    // A series switched off is left without points and also loses its legend entry.
    QCOMPARE(w.graph(SeriesSetPoint)->data()->size(), 0);
    QVERIFY(!ChartParts(w).Chart1->legend->hasItemWithPlottable(w.graph(SeriesSetPoint)));
    QCOMPARE(w.graph(SeriesAlarma4)->data()->size(), 0);
    QCOMPARE(w.graph(SeriesAlarma1)->pen().color(), QColor(0, 0, 255));
    // An active alarm is drawn at its configured level, not at the stored value: the first row
    // holds 100 for alarm 1 but is plotted at 44.
    QCOMPARE(w.graph(SeriesAlarma1)->data()->at(0)->value, 44.0);
    QCOMPARE(w.graph(SeriesAlarma3)->data()->at(0)->value, 77.0);
    QCOMPARE(ChartParts(w).Chart1->yAxis->range().upper, 250.5);
    QCOMPARE(ChartParts(w).Chart1->yAxis->range().lower, -10.0);
    // The right axis has the alarm limits, separate from the temperature limits on the left axis.
    QCOMPARE(ChartParts(w).Chart1->yAxis2->range().upper, 80.0);
    QCOMPARE(w.graph(SeriesValorActual)->data()->size(), 6);
    QVERIFY(boxes.isEmpty());
}

// Accepting always writes the controls back and reloads, even with nothing edited. This checks
// that the trip from settings to text and back loses nothing.
void TestFormaPropGraf::acceptWithoutChangesKeepsTheLook() {
    Fixture f;
    MessageBoxRecorder boxes;
    QVERIFY(f.open());
    TGrafForm& w = *f.chart;
    const QFont font = ChartParts(w).ChartTitle->font();
    const QColor back = w.backColor();
    // A copy, since g() refers to the live settings that the click is about to rewrite.
    const TGindividual before = f.g();
    f.dialog->BotonAceptar->click();
    QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
    QVERIFY(f.waitLoaded());
    QCOMPARE(ChartParts(w).ChartTitle->text(), QStringLiteral("Horno 1"));
    QCOMPARE(ChartParts(w).ChartTitle->font(), font);
    QVERIFY(w.titleVisible());
    QVERIFY(w.gridVisible());
    QVERIFY(w.legendVisible());
    QVERIFY(!ChartParts(w).GroupBox1->isHidden());
    // The background colour is optional, and unset means the window's default. Accepting with the
    // box unchecked must leave it unset, not turn the default on display into a chosen colour.
    QVERIFY(!w.chartBackground().color);
    QVERIFY(!w.chartBackground().gradient);
    QCOMPARE(w.backColor(), back);
    QCOMPARE(f.g().MaximoTemp, before.MaximoTemp);
    QCOMPARE(f.g().NivelAl4, before.NivelAl4);
    QCOMPARE(f.g().ColorAl3, before.ColorAl3);
    QCOMPARE(w.graph(SeriesValorActual)->data()->size(), 6);
    QVERIFY(boxes.isEmpty());
}

// Edits a mix of window look and instrument settings, because "Cancelar" has to drop both kinds.
void TestFormaPropGraf::cancelStoresNothing() {
    Fixture f;
    MessageBoxRecorder boxes;
    QVERIFY(f.open());
    const TGindividual before = f.g();
    TFormaPropGraf& d = *f.dialog;
    d.CheckPaginas->setChecked(false);
    d.CheckLegend->setChecked(false);
    d.CheckGradiente->setChecked(true);
    d.Edit1->setPlainText(QStringLiteral("Otro"));
    d.EspesorLinea->setText(QStringLiteral("5"));
    d.CheckValorM->setChecked(false);
    d.SPotencia->setColor(Qt::magenta);
    d.PosAl1->setValue(99);
    d.MaximoTemp->setText(QStringLiteral("1"));
    d.BotonCancelar->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    // A load in progress here would mean that cancelling had started a reload.
    QVERIFY(!f.chart->loading());
    QVERIFY(!ChartParts(f.chart).GroupBox1->isHidden());
    QVERIFY(f.chart->legendVisible());
    QVERIFY(!f.chart->chartBackground().gradient);
    QCOMPARE(ChartParts(f.chart).ChartTitle->text(), QStringLiteral("Horno 1"));
    const TGindividual& g = f.g();
    QCOMPARE(g.EspesorLinea, before.EspesorLinea);
    QVERIFY(g.ValorM);
    QCOMPARE(g.ColorPot, before.ColorPot);
    QCOMPARE(g.NivelAl1, before.NivelAl1);
    QCOMPARE(g.MaximoTemp, before.MaximoTemp);
}

void TestFormaPropGraf::lookOfTheWindow() {
    Fixture f;
    MessageBoxRecorder boxes;
    QVERIFY(f.open());
    TFormaPropGraf& d = *f.dialog;
    d.CheckPaginas->setChecked(false);
    d.CheckGrilla->setChecked(false);
    d.CheckLegend->setChecked(false);
    d.CheckTitulo->setChecked(false);
    d.CheckGradiente->setChecked(true);
    d.SColorSup->setColor(QColor(255, 255, 0));
    d.SColorInf->setColor(QColor(0, 128, 0));
    d.CheckColorFondo->setChecked(true);
    d.SColorFondo->setColor(QColor(10, 20, 30));
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSize(15);
    font.setItalic(true);
    d.Edit1->setFont(font);
    // The text colour of the edit box stands for the title's colour, so it is set through the
    // palette.
    QPalette pal = d.Edit1->palette();
    pal.setColor(QPalette::Text, Qt::red);
    d.Edit1->setPalette(pal);
    // Line ends are reduced to a single newline and the one at the end is dropped, giving "Horno
    // 1\nLote 7". An extra line at the end would make the title taller.
    d.Edit1->setPlainText(QStringLiteral("Horno 1\r\nLote 7\n"));
    d.BotonAceptar->click();
    QVERIFY(f.waitLoaded());

    TGrafForm& w = *f.chart;
    QVERIFY(ChartParts(w).GroupBox1->isHidden());
    QVERIFY(!ChartParts(w).Chart1->xAxis->grid()->visible());
    QVERIFY(!ChartParts(w).Chart1->yAxis->grid()->visible());
    QVERIFY(!ChartParts(w).Chart1->yAxis2->grid()->visible());
    QVERIFY(!w.legendVisible());
    QVERIFY(!w.titleVisible());
    QCOMPARE(ChartParts(w).ChartTitle->text(), QStringLiteral("Horno 1\nLote 7"));
    // family() returns the requested name even where that font is not installed, so this holds on
    // any machine.
    QCOMPARE(ChartParts(w).ChartTitle->font().family(), font.family());
    QVERIFY(ChartParts(w).ChartTitle->font().italic());
    QCOMPARE(ChartParts(w).ChartTitle->textColor(), QColor(Qt::red));
    const TGrafForm::ChartBackground& back = w.chartBackground();
    QVERIFY(back.gradient);
    QCOMPARE(back.gradientStart, QColor(255, 255, 0));
    QCOMPARE(back.gradientEnd, QColor(0, 128, 0));
    // The expected colour is wrapped in an optional because QCOMPARE needs both sides to have the
    // same type.
    QCOMPARE(back.color, std::optional<QColor>(QColor(10, 20, 30)));
    QCOMPARE(w.backColor(), QColor(10, 20, 30));

    // The next opening shows the window as it now is.
    TFormaPropGraf again(f.model);
    again.prepare(w, w.Tag());
    QVERIFY(!again.CheckPaginas->isChecked());
    QVERIFY(!again.CheckGrilla->isChecked());
    QVERIFY(!again.CheckLegend->isChecked());
    QVERIFY(!again.CheckTitulo->isChecked());
    QVERIFY(again.CheckGradiente->isChecked());
    QVERIFY(again.CheckColorFondo->isChecked());
    QCOMPARE(again.SColorInf->color(), QColor(0, 128, 0));
    QCOMPARE(again.Edit1->toPlainText(), QStringLiteral("Horno 1\nLote 7"));
    QVERIFY(again.Edit1->font().italic());

    // Everything back on.
    again.CheckPaginas->setChecked(true);
    again.CheckGrilla->setChecked(true);
    again.CheckTitulo->setChecked(true);
    again.CheckGradiente->setChecked(false);
    again.BotonAceptar->click();
    QVERIFY(f.waitLoaded());
    QVERIFY(!ChartParts(w).GroupBox1->isHidden());
    QVERIFY(w.gridVisible());
    QVERIFY(w.titleVisible());
    QVERIFY(!w.chartBackground().gradient);
}

void TestFormaPropGraf::gridShownOnlyWhenAllThree() {
    Fixture f;
    MessageBoxRecorder boxes;
    QVERIFY(f.open());
    // One check box stands for three grids. Hiding just the right axis grid is enough to make it
    // read as unchecked, and accepting then hides the other two as well.
    ChartParts(f.chart).Chart1->yAxis2->grid()->setVisible(false);
    // open() filled the controls while all three grids were still visible, so they must be read
    // again.
    f.dialog->FormActivate();
    QVERIFY(!f.dialog->CheckGrilla->isChecked());
    f.dialog->BotonAceptar->click();
    QVERIFY(!ChartParts(f.chart).Chart1->xAxis->grid()->visible());
    QVERIFY(!ChartParts(f.chart).Chart1->yAxis->grid()->visible());
    QVERIFY(!ChartParts(f.chart).Chart1->yAxis2->grid()->visible());
}

void TestFormaPropGraf::uncheckingTheBackColourActsAtOnce() {
    Fixture f;
    MessageBoxRecorder boxes;
    QVERIFY(f.open());
    const QColor defaultBack = f.chart->backColor();
    // Edits a copy of the whole background, so that setting the colour leaves the gradient fields
    // as they were.
    TGrafForm::ChartBackground back = f.chart->chartBackground();
    back.color = QColor(1, 2, 3);
    f.chart->setChartBackground(back);
    f.dialog->FormActivate();
    QVERIFY(f.dialog->CheckColorFondo->isChecked());
    QCOMPARE(f.dialog->SColorFondo->color(), QColor(1, 2, 3));
    // Checking waits for "Aceptar"; unchecking does not.
    f.dialog->CheckColorFondo->click();
    QVERIFY(!f.chart->chartBackground().color);
    QCOMPARE(f.chart->backColor(), defaultBack);
    // Cancelling does not bring back the colour that unchecking has already removed.
    f.dialog->BotonCancelar->click();
    QVERIFY(!f.chart->chartBackground().color);

    f.dialog->FormActivate();
    QVERIFY(!f.dialog->CheckColorFondo->isChecked());
    f.dialog->CheckColorFondo->click();
    f.dialog->SColorFondo->setColor(QColor(4, 5, 6));
    QVERIFY(!f.chart->chartBackground().color);
    f.dialog->BotonAceptar->click();
    // Needs no waitLoaded(): the look is applied during the click, before the reload has finished.
    QCOMPARE(f.chart->backColor(), QColor(4, 5, 6));
}

// Qt Test runs badNumbersAreRefused() once per row. An empty message means that the row checks for
// one error box without comparing its text.
void TestFormaPropGraf::badNumbersAreRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString width = QStringLiteral("EspesorLinea");
    QTest::newRow("width letters")
        << width << "dos"
        << "El campo \"Espesor de linea\" debe tener un número entero entre 1 y 10, sin letras ni "
           "decimales (\"dos\" no lo es).";
    QTest::newRow("width empty")
        << width << ""
        << "El campo \"Espesor de linea\" está vacío: ingrese un número entero entre 1 y 10.";
    QTest::newRow("width decimal") << width << "1.5"
                                   << "";
    QTest::newRow("width zero")
        << width << "0"
        << "El valor 0 del campo \"Espesor de linea\" está fuera de rango: debe estar entre 1 y "
           "10.";
    // Does not fit in a 32-bit int, whose largest value is 2147483647, and still has to be refused
    // with a message.
    QTest::newRow("width too large") << width << "99999999999"
                                     << "";
    // The comma adds a hint about the decimal separator, which the row with letters does not get.
    QTest::newRow("maximum with comma")
        << "MaximoTemp"
        << "12,5"
        << "El campo \"Máximo del gráfico: Temperatura\" debe tener un número, sin letras "
           "(\"12,5\" no lo es). Use el punto como separador decimal.";
    QTest::newRow("minimum letters")
        << "Minimotemp"
        << "abc"
        << "El campo \"Mínimo del grágico: Temperatura\" debe tener un número, sin letras "
           "(\"abc\" no lo es).";
    // Allowed while typing, as the start of a negative number, but not a number once accepted.
    QTest::newRow("lone minus") << "maximoAl"
                                << "-"
                                << "";
    // A field holding only spaces counts as empty.
    QTest::newRow("alarm minimum empty")
        << "MinimoAl"
        << " "
        << "El campo \"Mínimo del grágico: Alarmas\" está vacío: ingrese un número entre "
           "-1000000000 y 1000000000.";
    // A readable number, but above the limit of 1000000000; the message quotes it as typed.
    QTest::newRow("too large")
        << "MaximoTemp"
        << "1e12"
        << "El valor 1e12 del campo \"Máximo del gráfico: Temperatura\" está fuera de rango: debe "
           "estar entre -1000000000 y 1000000000.";
    // Beyond the range of a double, so it cannot be kept as a finite value.
    QTest::newRow("infinite") << "maximoAl"
                              << "1e999"
                              << "";
}

void TestFormaPropGraf::badNumbersAreRefused() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Fixture f;
    MessageBoxRecorder boxes;
    QVERIFY(f.open());
    TFormaPropGraf& d = *f.dialog;
    // Shown because the test checks below that a refusal leaves the dialog open.
    d.show();
    const TGindividual before = f.g();
    // Good changes elsewhere wait for the bad field to be corrected.
    d.CheckValorM->setChecked(false);
    d.CheckLegend->setChecked(false);
    d.PosAl1->setValue(50);
    // The field column holds the widget's object name, which must match exactly for the lookup to
    // find it.
    auto* edit = d.findChild<TEditKbr*>(field);
    QVERIFY(edit);
    edit->setText(text);
    d.BotonAceptar->click();

    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, ErrorTitle);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    if (!message.isEmpty()) QCOMPARE(boxes[0].text, message);
    QVERIFY(d.isVisible());
    QCOMPARE(d.focusWidget(), edit);
    // The rejected text is selected whole, so the next key replaces it. In the empty row both
    // sides are empty.
    QCOMPARE(edit->selectedText(), edit->text());
    QVERIFY(!f.chart->loading());
    QVERIFY(f.chart->legendVisible());
    // All fields are checked before anything is stored or applied. Storing as it went would leave
    // half of the changes behind when a later field was refused.
    QCOMPARE(f.g().ValorM, before.ValorM);
    QCOMPARE(f.g().NivelAl1, before.NivelAl1);
    QCOMPARE(f.g().EspesorLinea, before.EspesorLinea);
    QCOMPARE(f.g().MaximoTemp, before.MaximoTemp);
    QCOMPARE(f.g().MaximoAl, before.MaximoAl);
    d.reject();
}

void TestFormaPropGraf::minimumAboveMaximumIsStored() {
    Fixture f;
    MessageBoxRecorder boxes;
    QVERIFY(f.open());
    // Each field is checked only against its own range, so 600 passes although the maximum is
    // still 500.
    f.dialog->Minimotemp->setText(QStringLiteral("600"));
    f.dialog->BotonAceptar->click();
    QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
    QCOMPARE(f.g().MinimoTemp, 600.0);
    QCOMPARE(f.g().MaximoTemp, 500.0);
    // The chart's own check: its message, and the axes scale by themselves.
    QVERIFY(f.waitLoaded());
    // Exactly one message, and it comes from the chart: the dialog itself accepted the values.
    QCOMPARE(boxes.texts(), QStringList{AxisLimits});
    QVERIFY(f.chart->automaticAxes());
}

void TestFormaPropGraf::typingChecks() {
    Fixture f;
    MessageBoxRecorder boxes;
    QVERIFY(f.open());
    TFormaPropGraf& d = *f.dialog;
    d.show();
    // Focus and key events need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The start of a negative number is accepted as it is typed.
    d.MaximoTemp->setFocus();
    d.MaximoTemp->clear();
    QTest::keyClick(d.MaximoTemp, Qt::Key_Minus);
    QCOMPARE(d.MaximoTemp->text(), QStringLiteral("-"));
    QVERIFY(d.MaximoTemp->selectedText().isEmpty());
    // Shows why the lone minus must not be selected: the "2" would replace it, and the result
    // would be "2.5" instead of "-2.5".
    QTest::keyClicks(d.MaximoTemp, QStringLiteral("2.5"));
    QCOMPARE(d.MaximoTemp->text(), QStringLiteral("-2.5"));
    QVERIFY(d.MaximoTemp->selectedText().isEmpty());
    // A letter selects the whole text, ready to be typed over.
    d.maximoAl->setFocus();
    // End moves the cursor behind "100" and clears any selection, so the letter is appended and
    // does not replace the number.
    QTest::keyClick(d.maximoAl, Qt::Key_End);
    QTest::keyClick(d.maximoAl, Qt::Key_X);
    QVERIFY(d.maximoAl->hasFocus());
    QCOMPARE(d.maximoAl->selectedText(), QStringLiteral("100x"));
    d.EspesorLinea->setFocus();
    QTest::keyClick(d.EspesorLinea, Qt::Key_End);
    // The width takes whole numbers only, so the point that the temperature field accepts is
    // already an error here.
    QTest::keyClick(d.EspesorLinea, Qt::Key_Period);
    QCOMPARE(d.EspesorLinea->selectedText(), QStringLiteral("1."));
    // No message while typing.
    QVERIFY(boxes.isEmpty());
    d.reject();
}

void TestFormaPropGraf::swatchOpensTheColourChooser() {
    Fixture f;
    MessageBoxRecorder boxes;
    QVERIFY(f.open());
    TFormaPropGraf& d = *f.dialog;
    d.show();
    bool answered = false;
    // Queued before the mouse click, since that click does not return until the chooser is closed.
    whenModal([&] {
        auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        QCOMPARE(chooser->currentColor(), d.SAlarma3->color());
        chooser->setCurrentColor(QColor(12, 34, 56));
        chooser->accept();
        // Set last, so the check after the click also proves that the step ran to its end.
        answered = true;
    });
    QTest::mouseClick(d.SAlarma3, Qt::LeftButton);
    QVERIFY(answered);
    QCOMPARE(d.SAlarma3->color(), QColor(12, 34, 56));
    // Nothing reaches the settings before "Aceptar".
    QCOMPARE(f.g().ColorAl3, TGindividual{}.ColorAl3);

    answered = false;
    whenModal([&] {
        auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        chooser->setCurrentColor(QColor(99, 99, 99));
        chooser->reject();
        answered = true;
    });
    // The button beside a swatch opens the same kind of chooser. This one is cancelled, and the
    // lower gradient colour must not take the colour picked in it.
    d.BotonGradiente2->click();
    QVERIFY(answered);
    QVERIFY(d.SColorInf->color() != QColor(99, 99, 99));
    d.BotonAceptar->click();
    QCOMPARE(f.g().ColorAl3, colorFromRgb(12, 34, 56));
}

void TestFormaPropGraf::propertiesButtonOpensTheDialog() {
    Fixture f;
    MessageBoxRecorder boxes;
    QVERIFY(f.open());
    // Drops the fixture's own dialog, so the one found below is the one opened by the chart's
    // button.
    f.dialog.reset();
    bool answered = false;
    whenModal([&] {
        auto* d = qobject_cast<TFormaPropGraf*>(QApplication::activeModalWidget());
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Propiedades. GRAFICO: Horno 1"));
        d->CheckAl1->setChecked(false);
        d->BotonAceptar->click();
        answered = true;
    });
    // Blocks until the queued step has accepted the dialog, so the settings can be read straight
    // after it.
    ChartParts(f.chart).BotonPropiedades->click();
    QVERIFY(answered);
    QVERIFY(!f.g().Al11);
    QVERIFY(f.waitLoaded());
    QCOMPARE(f.chart->graph(SeriesAlarma1)->data()->size(), 0);
    // The dialog of that opening is gone.
    QVERIFY(f.chart->findChildren<TFormaPropGraf*>().isEmpty());
}

void TestFormaPropGraf::screenshot() {
    Fixture f;
    MessageBoxRecorder boxes;
    QVERIFY(f.open());
    TFormaPropGraf& d = *f.dialog;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QImage picture = d.grab().toImage();
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    QVERIFY(picture.save(QStringLiteral("/tmp/shots/prop_graf.png")));
    // Checks the layout as well as taking the picture: every visible control has to lie fully
    // inside the dialog, or it would be cut off.
    for (QWidget* w : d.findChildren<QWidget*>()) {
        // Hidden widgets are not seen, and separate windows have positions that do not relate to
        // the dialog's area.
        if (!w->isVisible() || w->isWindow()) continue;
        // mapTo() carries the corner through all nested parents, so controls inside group boxes
        // are measured in the dialog's coordinates too.
        const QRect r(w->mapTo(&d, QPoint(0, 0)), w->size());
        QVERIFY2(d.rect().contains(r), w->metaObject()->className());
    }
    d.reject();

    // And the chart with a gradient, a two-line title and no grid.
    d.FormActivate();
    d.CheckGradiente->setChecked(true);
    d.SColorSup->setColor(QColor(255, 255, 255));
    d.SColorInf->setColor(QColor(190, 210, 235));
    d.CheckGrilla->setChecked(false);
    d.Edit1->setPlainText(QStringLiteral("Horno 1\nLote 7"));
    d.BotonAceptar->click();
    QVERIFY(f.waitLoaded());
    f.chart->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.chart.data()));
    // Draws the plot now, at the size it has on screen, so the picture does not depend on a
    // repaint still to come.
    ChartParts(f.chart).Chart1->replot();
    QVERIFY(f.chart->grab().toImage().save(QStringLiteral("/tmp/shots/prop_graf_chart.png")));
}

// Supplies main() with the QApplication that widgets need. The .moc is included because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestFormaPropGraf)
#include "test_forma_prop_graf.moc"
