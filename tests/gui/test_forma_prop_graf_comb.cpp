// The combined chart's properties dialog, offscreen, on a model of three
// instruments: the working copy shown instrument by instrument, what
// "Aceptar" stores and rebuilds, what "Cancelar" keeps (the line width only),
// the colour chooser of each swatch, and a picture of the dialog.
#include "app/widgets/movira_application.h"
#include "charts/widgets/forma_graf_tab_com.h"
#include "charts/widgets/forma_prop_graf_comb.h"
#include "instruments/colors.h"
#include "instruments/widgets/tsh1.h"
#include "support/gui/chart_parts.h"
#include "support/test_app_context.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <qcustomplot.h>

#include <memory>

namespace {

// Queues the step for the next pass of the event loop. A modal dialog blocks the code that opens
// it, so the step runs inside the dialog's own nested loop. Call this before the click or call
// that opens the dialog. Locals captured by reference stay valid because the opening call returns
// before the test ends.
void whenModal(std::function<void()> step) {
    QTimer::singleShot(0, qApp, std::move(step));
}

} // namespace

// Each test gets a new three-instrument context and a new dialog from init(). The checks compare
// two sets of values: the settings in the model, reached through g(), and the dialog's working
// copy, CopiaGcombinada.
class TestFormaPropGrafComb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void listAndFirstInstrumentShown();
    void switchingInstrumentsKeepsTheEditsUntilAccept();
    void acceptStoresEveryInstrumentAndTheChartFields();
    void cancelKeepsOnlyTheLineWidth();
    void swatchStoresItsOwnColour_data();
    void swatchStoresItsOwnColour();
    void colourChooserCancelledChangesNothing();
    void noInstruments();
    void editFromTheChartWindow();
    void screenshot();

private:
    // Instruments are numbered from 1, so g(1) is the first one and sits at index 1 of the array.
    // The reference is to the stored settings, not to the dialog's copy.
    TGcombinada& g(int i) { return ctx->model.Gcombinada[std::size_t(i)]; }
    // Brings the dialog to the state of a new opening without showing it. The options are, in
    // order, points, crosshair and legend.
    void open(const TFormaPropGrafComb::WindowOptions& options = {}) {
        dialog->fillList();
        dialog->load(options);
    }

    // Declared before the dialog so that it is destroyed after it: the dialog works on this
    // context's model.
    std::unique_ptr<TestAppContext> ctx;
    std::unique_ptr<TFormaPropGrafComb> dialog;
    int rebuilds = 0;
};

void TestFormaPropGrafComb::initTestCase() {
    MoviraApplication::setFonts();
}

void TestFormaPropGrafComb::init() {
    ctx = std::make_unique<TestAppContext>(3);
    // Only instrument 2 gets a title, so the list test can tell a configured name from a default
    // one.
    ctx->model.ArrayConfig[2].Titulo = QStringLiteral("Horno de templado");
    dialog = std::make_unique<TFormaPropGrafComb>(ctx->model);
    rebuilds = 0;
    // Stands in for the chart: the tests need only know whether, and how often, a rebuild was
    // asked for.
    dialog->rebuild = [this] { ++rebuilds; };
}

void TestFormaPropGrafComb::cleanup() {
    // The dialog goes first, because it works on the model that ctx owns.
    dialog.reset();
    ctx.reset();
}

void TestFormaPropGrafComb::listAndFirstInstrumentShown() {
    // These values differ from the defaults, so a control that shows them must have read them from
    // the model.
    g(1).SetPointG = true;
    g(1).CLSP = colorFromRgb(1, 2, 3);
    g(1).Ejeizq = false;
    ctx->model.Config.espesor = 4;
    ctx->model.Config.maximoizq = 800;
    ctx->model.Config.minimoizq = -50;
    ctx->model.Config.maximoder = 120;
    ctx->model.Config.minimoder = 10;
    open({false, true, false});

    QCOMPARE(dialog->ListBox1->count(), 3);
    QCOMPARE(dialog->ListBox1->item(0)->text(), QStringLiteral("Instrumento1"));
    QCOMPARE(dialog->ListBox1->item(1)->text(), QStringLiteral("Horno de templado"));
    // Translates a list row into an instrument number: row 0 gives 1 and row 2 gives 3.
    QCOMPARE(dialog->ListaGrafComb[0], quint8(1));
    QCOMPARE(dialog->ListaGrafComb[2], quint8(3));
    QCOMPARE(dialog->ListBox1->currentRow(), 0);
    QCOMPARE(dialog->GroupBox5->title(), QStringLiteral("Instrumento 1"));
    QVERIFY(dialog->VM1->isChecked());
    QVERIFY(dialog->SP1->isChecked());
    QVERIFY(!dialog->POT1->isChecked());
    QCOMPARE(dialog->CLSP1->storedColor(), colorFromRgb(1, 2, 3));
    // CLVM was not set above, so the swatch must show the default colour of instrument 1.
    QCOMPARE(dialog->CLVM1->storedColor(), InstrumentModel::defaultGcombinada(1).CLVM);
    QVERIFY(dialog->EjeDerecho->isChecked());
    QCOMPARE(dialog->EspesorVActual->value(), 4);
    QCOMPARE(dialog->PaintBox1->lineWidth(), 4);
    QCOMPARE(dialog->Maximo->value(), 800);
    QCOMPARE(dialog->Minimo->value(), -50);
    QCOMPARE(dialog->Maximoder->value(), 120);
    QCOMPARE(dialog->Minimoder->value(), 10);
    QVERIFY(!dialog->VPuntos->isChecked());
    QVERIFY(dialog->CheckCruz->isChecked());
    QVERIFY(!dialog->CheckBox1->isChecked());

    // Showing an instrument changes nothing in the working copy.
    dialog->ListBox1->setCurrentRow(1);
    // The box is headed by the instrument's number, even though the list shows this one as "Horno
    // de templado".
    QCOMPARE(dialog->GroupBox5->title(), QStringLiteral("Instrumento 2"));
    QVERIFY(!dialog->SP1->isChecked());
    QVERIFY(dialog->EjeIzquierdo->isChecked());
    // The working copy is indexed by instrument number, so [1] is the instrument just left.
    // Filling the controls for instrument 2 must not write their new states back into it.
    QVERIFY(dialog->CopiaGcombinada[1].SetPointG);
    QVERIFY(!dialog->CopiaGcombinada[1].Ejeizq);
}

void TestFormaPropGrafComb::switchingInstrumentsKeepsTheEditsUntilAccept() {
    open();
    // click() toggles the state it finds. The power box starts off and goes on, while VM1 below
    // starts on and goes off.
    dialog->POT1->click();
    dialog->AL13->click();
    dialog->EjeDerecho->click();
    dialog->ListBox1->setCurrentRow(2);
    QCOMPARE(dialog->GroupBox5->title(), QStringLiteral("Instrumento 3"));
    QVERIFY(!dialog->POT1->isChecked());
    dialog->VM1->click();
    dialog->ListBox1->setCurrentRow(0);
    QVERIFY(dialog->POT1->isChecked());
    QVERIFY(dialog->AL13->isChecked());
    QVERIFY(dialog->EjeDerecho->isChecked());
    dialog->ListBox1->setCurrentRow(2);
    QVERIFY(!dialog->VM1->isChecked());
    // Nothing reached the settings yet.
    QVERIFY(!g(1).PotenciaG);
    QVERIFY(g(1).Ejeizq);
    QVERIFY(g(3).ValorMedidoG);

    // BitBtn1 is "Aceptar" and BitBtn2 is "Cancelar".
    dialog->BitBtn1->click();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(g(1).PotenciaG);
    QVERIFY(g(1).Alarma3G);
    QVERIFY(!g(1).Ejeizq);
    QVERIFY(!g(3).ValorMedidoG);
    // Instrument 2 was never selected, so storing the whole working copy must leave its values as
    // they were.
    QVERIFY(g(2).ValorMedidoG);
    QVERIFY(g(2).Ejeizq);
    // The table's own choice is not the dialog's.
    QVERIFY(g(3).ValorMedidoT);
    // The G flags choose what the chart shows and the T flags what the table shows. Both live in
    // the same structure, so editing one must not move the other.
    QVERIFY(!g(1).PotenciaT);
}

void TestFormaPropGrafComb::acceptStoresEveryInstrumentAndTheChartFields() {
    open({true, false, true});
    dialog->Maximo->setValue(300);
    dialog->Minimo->setValue(400); // above the maximum: the chart says so, not the dialog
    dialog->Maximoder->setValue(-5);
    dialog->Minimoder->setValue(-20);
    dialog->EspesorVActual->setValue(3);
    // The sample line follows the spin box at once, before anything is accepted.
    QCOMPARE(dialog->PaintBox1->lineWidth(), 3);
    // The three boxes opened as on, off, on. One click each turns them into off, on, off, which
    // windowOptions() must report below.
    dialog->VPuntos->click();
    dialog->CheckCruz->click();
    dialog->CheckBox1->click();
    // The rebuild sees everything already stored, the width included.
    int widthAtRebuild = 0;
    // Replaces the counter from init() to look at the model at the moment of the call. If the
    // rebuild ran before the storing, the chart would be drawn with the old scale and width.
    dialog->rebuild = [&] {
        ++rebuilds;
        widthAtRebuild = ctx->model.Config.espesor;
        QCOMPARE(ctx->model.Config.maximoizq, 300);
    };
    dialog->BitBtn1->click();
    // One acceptance asks for one rebuild, however many fields were changed.
    QCOMPARE(rebuilds, 1);
    QCOMPARE(widthAtRebuild, 3);
    const Tconfig& c = ctx->model.Config;
    QCOMPARE(c.maximoizq, 300);
    QCOMPARE(c.minimoizq, 400);
    QCOMPARE(c.maximoder, -5);
    QCOMPARE(c.minimoder, -20);
    QCOMPARE(c.espesor, quint8(3));
    QVERIFY(!c.Puntos);
    const auto options = dialog->windowOptions();
    QVERIFY(!options.points);
    QVERIFY(options.crosshair);
    QVERIFY(!options.legend);
}

void TestFormaPropGrafComb::cancelKeepsOnlyTheLineWidth() {
    open();
    dialog->SP1->click();
    dialog->EjeDerecho->click();
    dialog->Maximo->setValue(1);
    dialog->VPuntos->click();
    dialog->EspesorVActual->setValue(3);
    dialog->BitBtn2->click();
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // No rebuild follows a cancel, so the chart on screen does not take the new width yet.
    QCOMPARE(rebuilds, 0);
    QVERIFY(!g(1).SetPointG);
    QVERIFY(g(1).Ejeizq);
    // 500 is the maximum the model started with; the 1 typed above is dropped.
    QCOMPARE(ctx->model.Config.maximoizq, 500);
    QVERIFY(ctx->model.Config.Puntos);
    // The width is kept for the chart's next load.
    QCOMPARE(ctx->model.Config.espesor, quint8(3));

    // The next opening starts again from the settings.
    open();
    // The same dialog object is loaded again, so the cancelled edits must not survive in its
    // working copy.
    QVERIFY(!dialog->SP1->isChecked());
    QCOMPARE(dialog->EspesorVActual->value(), 3);
}

// Each number is a position in swatches(), whose order is measured value, set point, power, then
// alarms 1 to 4. CLAL13 is therefore 5, counting from 0.
void TestFormaPropGrafComb::swatchStoresItsOwnColour_data() {
    QTest::addColumn<int>("value");
    QTest::newRow("CLVM1") << 0;
    QTest::newRow("CLPOT1") << 2;
    QTest::newRow("CLAL13") << 5;
    QTest::newRow("CLAL14") << 6;
}

// Changes one swatch of instrument 2 through the real colour chooser, then checks all seven
// colours, so a swatch wired to its neighbour's field would be caught.
void TestFormaPropGrafComb::swatchStoresItsOwnColour() {
    QFETCH(int, value);
    open();
    dialog->ListBox1->setCurrentRow(1);
    dialog->show();
    tsh1* swatch = dialog->swatches()[std::size_t(value)];
    bool answered = false;
    whenModal([&] {
        // The cast gives null both when no modal widget is open and when it is of another class.
        // QVERIFY leaves only this lambda, so answered, set last, tells the test that the step ran
        // to its end.
        auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        chooser->setCurrentColor(QColor(10, 20, 30));
        chooser->accept();
        answered = true;
    });
    // Returns only once the chooser has closed, so the result can be checked straight away.
    QTest::mouseClick(swatch, Qt::LeftButton);
    QVERIFY(answered);
    QCOMPARE(swatch->color(), QColor(10, 20, 30));
    // Lists the fields in the same order as swatches(), so that one index serves both. It is a
    // snapshot taken before "Aceptar", used again at the end to check what was stored.
    const std::array<qint32, 7> colours = [](const TGcombinada& c) {
        return std::array<qint32, 7>{c.CLVM, c.CLSP, c.CLPOT, c.CLAL1, c.CLAL2, c.CLAL3, c.CLAL4};
    }(dialog->CopiaGcombinada[2]);
    const TGcombinada defaults = InstrumentModel::defaultGcombinada(2);
    const std::array<qint32, 7> before{defaults.CLVM,  defaults.CLSP,  defaults.CLPOT,
                                       defaults.CLAL1, defaults.CLAL2, defaults.CLAL3,
                                       defaults.CLAL4};
    // With value 5, only colours[5] may be the new colour; the other six must still equal the
    // defaults of instrument 2.
    for (std::size_t k = 0; k < colours.size(); ++k)
        QCOMPARE(colours[k], int(k) == value ? colorFromRgb(10, 20, 30) : before[k]);
    // Instrument 1 keeps its colours, and the settings wait for "Aceptar".
    QCOMPARE(dialog->CopiaGcombinada[1].CLAL3, defaults.CLAL3);
    QCOMPARE(g(2).CLAL3, defaults.CLAL3);
    dialog->BitBtn1->click();
    // Both ends of the change are covered: in the CLVM1 row colours[0] is the new colour and
    // colours[5] a default, and in the CLAL13 row it is the other way round.
    QCOMPARE(g(2).CLVM, colours[0]);
    QCOMPARE(g(2).CLAL3, colours[5]);
    QCOMPARE(g(1).CLVM, InstrumentModel::defaultGcombinada(1).CLVM);
}

void TestFormaPropGrafComb::colourChooserCancelledChangesNothing() {
    open();
    dialog->show();
    const QColor before = dialog->CLSP1->color();
    whenModal([] {
        auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        // A colour is picked before rejecting, so the test shows that the pick alone does not
        // reach the swatch.
        chooser->setCurrentColor(QColor(1, 1, 1));
        chooser->reject();
    });
    QTest::mouseClick(dialog->CLSP1, Qt::LeftButton);
    QCOMPARE(dialog->CLSP1->color(), before);
    QCOMPARE(dialog->CopiaGcombinada[1].CLSP, TGcombinada{}.CLSP);
}

void TestFormaPropGrafComb::noInstruments() {
    ctx = std::make_unique<TestAppContext>(0);
    // Built on the empty model. It does not get the counting callback from init(), so "Aceptar"
    // runs here without one from the test.
    dialog = std::make_unique<TFormaPropGrafComb>(ctx->model);
    open();
    QCOMPARE(dialog->ListBox1->count(), 0);
    // 0 means no instrument, which is unambiguous because the numbers start at 1.
    QCOMPARE(dialog->selectedInstrument(), 0);
    QVERIFY(!dialog->GroupBox5->isEnabled());
    dialog->VM1->click(); // nothing to edit, nothing breaks
    dialog->Maximo->setValue(42);
    dialog->BitBtn1->click();
    // The scale belongs to the chart and not to an instrument, so it is stored even when the list
    // is empty.
    QCOMPARE(ctx->model.Config.maximoizq, 42);
}

void TestFormaPropGrafComb::editFromTheChartWindow() {
    // A chart window without its table window: the rebuild has no rows to load.
    TFormaGrafTabCom chart(ctx->context, nullptr);
    // Crosshair off and points on are set here so that the boxes checked below can be traced to
    // this window.
    chart.setCrosshair(false);
    chart.setPoints(true);
    bool answered = false;
    whenModal([&] {
        auto* d = qobject_cast<TFormaPropGrafComb*>(QApplication::activeModalWidget());
        QVERIFY(d);
        QCOMPARE(d->ListBox1->count(), 3);
        QVERIFY(d->VPuntos->isChecked());
        QVERIFY(!d->CheckCruz->isChecked());
        QVERIFY(d->CheckBox1->isChecked());
        d->ListBox1->setCurrentRow(2);
        d->AL11->click();
        d->EjeDerecho->click();
        d->VPuntos->click();
        d->CheckCruz->click();
        d->CheckBox1->click();
        d->Maximoder->setValue(250);
        d->BitBtn1->click();
        answered = true;
    });
    // edit() builds the dialog, runs it modally and returns true only for "Aceptar". It blocks
    // until the queued step presses a button, so the step has to be queued first.
    QVERIFY(TFormaPropGrafComb::edit(chart, ctx->context));
    QVERIFY(answered);
    QVERIFY(g(3).Alarma1G);
    QVERIFY(!g(3).Ejeizq);
    QVERIFY(g(1).Ejeizq);
    QCOMPARE(ctx->model.Config.maximoder, 250);
    QVERIFY(!ctx->model.Config.Puntos);
    // Besides storing the settings, edit() hands the three window options back to the chart:
    // points off, crosshair on, legend hidden.
    QVERIFY(!chart.pointsOn());
    QVERIFY(chart.crosshairOn());
    QVERIFY(!ChartParts(chart).Chart1->legend->visible());
    // The dialog of that opening is gone.
    QVERIFY(chart.findChildren<TFormaPropGrafComb*>().isEmpty());

    // Cancelled: only the width stays.
    whenModal([&] {
        auto* d = qobject_cast<TFormaPropGrafComb*>(QApplication::activeModalWidget());
        QVERIFY(d);
        // The legend was hidden by the first edit, and the new dialog must open with that state.
        QVERIFY(!d->CheckBox1->isChecked());
        d->CheckBox1->click();
        d->EspesorVActual->setValue(5);
        d->BitBtn2->click();
    });
    QVERIFY(!TFormaPropGrafComb::edit(chart, ctx->context));
    QVERIFY(!ChartParts(chart).Chart1->legend->visible());
    QCOMPARE(ctx->model.Config.espesor, quint8(5));
}

void TestFormaPropGrafComb::screenshot() {
    g(2).SetPointG = true;
    g(2).Alarma1G = true;
    open();
    dialog->ListBox1->setCurrentRow(1);
    dialog->show();
    // The geometry checked below is settled only once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QImage picture = dialog->grab().toImage();
    // Saving an image does not create missing folders.
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    QVERIFY(picture.save(QStringLiteral("/tmp/shots/prop_graf_comb.png")));
    // Every control lies inside the dialog.
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // Hidden widgets have no meaningful place to check, and a separate window is not bound to
        // the dialog's area.
        if (!w->isVisible() || w->isWindow()) continue;
        // Controls may sit inside group boxes, so their position is first converted to the
        // dialog's coordinates.
        const QRect r(w->mapTo(dialog.get(), QPoint(0, 0)), w->size());
        QVERIFY2(dialog->rect().contains(r),
                 qPrintable(w->objectName() + w->metaObject()->className()));
    }
    dialog->reject();
}

QTEST_MAIN(TestFormaPropGrafComb)
#include "test_forma_prop_graf_comb.moc"
