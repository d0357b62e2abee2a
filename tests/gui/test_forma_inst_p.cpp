// The instrument panel without a serial line: its plate, layouts, enabling,
// the openers of its boxes, recording, the fault reset and what a poll shows.
#include "acquisition/acquisition_session.h"
#include "acquisition/poll.h"
#include "instruments/setpoint_value.h"
#include "instruments/widgets/alarma.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/gauge.h"
#include "instruments/widgets/input_box.h"
#include "instruments/widgets/panel_parts.h"
#include "support/gui/message_box_recorder.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QTest>

#include <memory>

namespace {

// Reference colours for the checks: Silver is what lamps and bars turn to on a disabled panel,
// Grey serves as flash colour, bar background and disabled title, and Maroon is a lamp at rest.
const QColor Silver(192, 192, 192);
const QColor Grey(128, 128, 128);
const QColor Maroon(128, 0, 0);

// Every input box shown, answered with `answer` (empty optional: cancelled).
struct InputBoxes {
    // Titles are kept in the order the boxes appeared, so an empty list proves that no box was
    // asked for.
    QStringList titles;
    std::optional<QString> answer;
    // The lambda captures this, so an InputBoxes must stay where it was built; a copy or move
    // would leave the hook writing to the old object. It is declared last so that titles and
    // answer exist before the hook is installed and outlive it.
    ScopedInputBoxHook hook{[this](const QString& title, const QString&, const QString&) {
        titles << title;
        return answer;
    }};
};

} // namespace

// QtTest runs init before and cleanup after every test function, and again for each row of a
// data-driven one, so no test sees the model or panel another test changed. A function ending in
// _data supplies the rows for the test that shares its name.
class TestFormaInstP : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void initialPlate_data();
    void initialPlate();
    void displaysAndLamps();
    void resetButtonBehindConfig();
    void controllerLayout();
    void showElementsFollowsVisibility();
    void disableAndEnable();
    void disabledPanelStaysReadable_data();
    void disabledPanelStaysReadable();
    void unitAndTitleBox();
    void setPointBoxOpens_data();
    void setPointBoxOpens();
    void powerBoxOpens();
    void invalidEntriesKeepTheBoxOpen_data();
    void invalidEntriesKeepTheBoxOpen();
    void programBoxValidation();
    void programBoxRefusals_data();
    void programBoxRefusals();
    void enablingWithoutRecordingDoesNotAsk();
    void enablingWithRecordingAsks();
    void enablingIgnoredWhileLoadingSettings();
    void acquireWithBatch();
    void acquireBatchCancelled();
    void acquireWithoutAskingForBatch();
    void stopAcquisitionAsks();
    void faultReset();
    void readingOfAPoll();
    void readingOfAnotherInstrumentIsIgnored();
    void propertiesApplied();

private:
    // Built by init and deleted by cleanup. The panel works on this same model and session, which
    // is why a test can write to the model and watch the panel react, or click the panel and read
    // the model.
    InstrumentModel* model = nullptr;
    TMoviraComm* comm = nullptr;
    AcquisitionSession* session = nullptr;
    TFormaInstP* panel = nullptr;
    // The three accessors use index 1 because the panel is built for instrument 1. They go through
    // the model on each call instead of keeping a reference, so they stay correct after init has
    // replaced the model.
    TAvanzadas1& a1() { return model->Avanzadas1[1]; }
    TarrayConfig& cfg() { return model->ArrayConfig[1]; }
    PanelState& state() { return model->Paneles[1]; }
    // Tests the hidden flag and not isVisible, because isVisible is false for a child of a window
    // that was not shown. Several tests open the box without showing the panel first.
    bool boxOpen() const { return !panel->GroupBox1->isHidden(); }
    // Needed before simulated mouse events and grabs, which should act on a window that is really
    // on screen. A failing QVERIFY here returns from this helper only: the failure is recorded,
    // but the calling test goes on.
    void showPanel() {
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
    }
};

// Builds the objects in dependency order: the session takes the model and the comm object, and the
// panel takes the model and the session. The port starts closed, so a test that needs an opener to
// work sets EstadoPuerto.Open itself.
void TestFormaInstP::init() {
    model = new InstrumentModel;
    model->CantidadAparatos = 2;
    model->ActualizarMemoria();
    comm = new TMoviraComm;
    // With no retries and a small time-out, a transaction that nothing answers ends soon instead
    // of holding up the test run.
    comm->setRetries(0);
    comm->setTimeOuts(20);
    session = new AcquisitionSession(*model, *comm);
    panel = new TFormaInstP(*model, *session, 1);
}

// Deletes in the reverse order of init, so the panel goes while the model and session it was given
// still exist, and the session goes before its comm object.
void TestFormaInstP::cleanup() {
    delete panel;
    delete session;
    delete comm;
    delete model;
}

// Each row pairs an object name with a rectangle in the coordinates of that widget's parent. A row
// therefore breaks when a widget is moved, resized, renamed or given another parent offset that
// changes its geometry.
void TestFormaInstP::initialPlate_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QRect>("geometria");
    QTest::newRow("Unidad") << "Unidad" << QRect(8, 13, 23, 24);
    QTest::newRow("valorActual") << "valorActual" << QRect(12, 33, 92, 31);
    QTest::newRow("SetPoint") << "SetPoint" << QRect(17, 64, 87, 29);
    QTest::newRow("NProg") << "NProg" << QRect(8, 96, 33, 25);
    QTest::newRow("NSeg") << "NSeg" << QRect(48, 96, 33, 25);
    QTest::newRow("Temp") << "Temp" << QRect(88, 96, 65, 25);
    QTest::newRow("ComLed") << "ComLed" << QRect(110, 13, 15, 15);
    QTest::newRow("Alarma2") << "Alarma2" << QRect(110, 33, 15, 15);
    QTest::newRow("Alarma3") << "Alarma3" << QRect(110, 53, 15, 15);
    QTest::newRow("Alarma4") << "Alarma4" << QRect(110, 73, 15, 15);
    QTest::newRow("Button_auto") << "Button_auto" << QRect(168, 16, 17, 17);
    QTest::newRow("Button_man") << "Button_man" << QRect(168, 32, 17, 17);
    QTest::newRow("Potencia") << "Potencia" << QRect(10, 140, 111, 13);
    QTest::newRow("Alarma1") << "Alarma1" << QRect(10, 155, 111, 13);
    QTest::newRow("GroupBox1") << "GroupBox1" << QRect(9, 39, 144, 80);
    QTest::newRow("Edit1") << "Edit1" << QRect(10, 18, 102, 21);
    QTest::newRow("GroupBox2") << "GroupBox2" << QRect(9, 2, 168, 170);
    QTest::newRow("Panel1") << "Panel1" << QRect(0, 176, 191, 31);
    // The buttons of the bottom row overlap by one pixel so that their borders merge: Hab covers x
    // 0 to 24 and Adquirir starts at 24, Adquirir ends at 100 where BotonTabla starts, and
    // BotonTabla ends at 129 where BotonConfig starts.
    QTest::newRow("Hab") << "Hab" << QRect(0, 3, 25, 26);
    QTest::newRow("Adquirir") << "Adquirir" << QRect(24, 3, 77, 26);
    QTest::newRow("BotonTabla") << "BotonTabla" << QRect(100, 3, 30, 26);
    QTest::newRow("BotonConfig") << "BotonConfig" << QRect(129, 3, 61, 26);
    // Deliberately the same rectangle as BotonConfig. Which of the two the user sees depends on
    // stacking order alone, and resetButtonBehindConfig and faultReset check that order.
    QTest::newRow("BotonReset") << "BotonReset" << QRect(129, 3, 61, 26);
}

void TestFormaInstP::initialPlate() {
    QFETCH(QString, nombre);
    QFETCH(QRect, geometria);
    // The height follows from the bottom strip: Panel1 starts at y 176 and is 31 high, which gives
    // 207, and its width of 191 is the width of the whole panel.
    QCOMPARE(panel->size(), QSize(191, 207));
    // The lookup is by objectName, so the widgets must keep the names listed in the rows. The null
    // check comes first because the geometry call would otherwise crash the run instead of failing
    // one row.
    auto* w = panel->findChild<QWidget*>(nombre);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometria);
}

// Checks the look of a panel straight after construction, before any property, poll or enabling
// has touched it. Other tests rely on these start captions, such as 00.00 or Adquirir, to show
// that nothing was changed.
void TestFormaInstP::displaysAndLamps() {
    QCOMPARE(panel->GroupBox4->title(), QStringLiteral(" Instrumento 1 "));
    QCOMPARE(panel->Unidad->text(), QStringLiteral("ºC"));
    QCOMPARE(panel->Unidad->font().pixelSize(), 16);
    struct Expected {
        TDisplay* d;
        const char* texto;
        int pixels;
        QColor color;
    };
    // The font heights are in pixels, not points, so the expected sizes do not depend on the
    // screen resolution.
    for (const Expected& e : {Expected{panel->valorActual, "00.00", 27, QColor(0, 255, 0)},
                              Expected{panel->SetPoint, "00.00", 24, QColor(255, 0, 0)},
                              Expected{panel->NProg, "00", 21, QColor(255, 0, 0)},
                              Expected{panel->NSeg, "00", 21, QColor(0, 255, 0)},
                              Expected{panel->Temp, "0000", 21, QColor(0, 255, 0)}}) {
        QCOMPARE(e.d->text(), QString::fromLatin1(e.texto));
        QCOMPARE(e.d->font().pixelSize(), e.pixels);
        QVERIFY(e.d->font().bold());
        QCOMPARE(e.d->color(), e.color);
        QCOMPARE(e.d->frameShadow(), QFrame::Sunken);
    }
    // Alignment is a set of flags, so only the right-hand bit is tested and the vertical alignment
    // is left open.
    QVERIFY(panel->valorActual->alignment() & Qt::AlignRight);
    QVERIFY(panel->SetPoint->alignment() & Qt::AlignRight);
    for (TAlarma* l : {panel->ComLed, panel->Alarma2, panel->Alarma3, panel->Alarma4}) {
        QCOMPARE(l->AlarmaType(), taLed);
        QCOMPARE(l->ForeColor(), Maroon);
        QCOMPARE(l->BackColor(), QColor(Qt::white));
        QCOMPARE(l->FlashColor(), Grey);
        QCOMPARE(l->FlashOffColor(), Grey);
    }
    // This is only the starting range. A poll brings its own maximum along with the value, as
    // readingOfAPoll shows when it changes the range to 1000.
    QCOMPARE(panel->Potencia->MaxValue(), 255);
    QCOMPARE(panel->Potencia->BackColor(), Grey);
    QCOMPARE(panel->Potencia->ForeColor(), QColor(255, 255, 0));
    QCOMPARE(panel->Alarma1->ForeColor(), QColor(255, 0, 0));
    QCOMPARE(panel->StaticText1->text(), QStringLiteral("POT"));
    QCOMPARE(panel->Label4->text(), QStringLiteral("AL1"));
    QCOMPARE(panel->Prog->toolTip(), QStringLiteral("Indica el número de programa en ejecución"));
    QCOMPARE(panel->seg->toolTip(),
             QStringLiteral("Indica el número del segmento del programa en ejecución"));
    QCOMPARE(panel->Hab->text(), QStringLiteral("Hab"));
    QCOMPARE(panel->Adquirir->text(), QStringLiteral("Adquirir"));
    QCOMPARE(panel->BotonConfig->text(), QStringLiteral("Config"));
    QCOMPARE(panel->GroupBox2->title(), QStringLiteral("Parámetros de Programa"));
    QCOMPARE(panel->BitBtn2->text(), QStringLiteral("&Cancelar"));
    QCOMPARE(panel->Label1->text(), QStringLiteral("Programa"));
    QCOMPARE(panel->Label2->text(), QStringLiteral("Segmento"));
    QCOMPARE(panel->Label3->text(), QStringLiteral("Tiempo"));
    QVERIFY(panel->GroupBox1->isHidden());
    QVERIFY(panel->GroupBox2->isHidden());
    // The tag holds the instrument number given to the constructor.
    QCOMPARE(panel->Tag(), 1);
}

void TestFormaInstP::resetButtonBehindConfig() {
    showPanel();
    // The point (150, 15) lies inside the rectangle shared by BotonConfig and BotonReset, x 129 to
    // 189 and y 3 to 28. childAt returns the topmost widget there, so the answer reveals which
    // button is in front.
    QCOMPARE(panel->Panel1->childAt(150, 15), panel->BotonConfig);
}

// The controller layout drops the program number, segment and time together with their captions,
// then uses the freed space for the two bars.
void TestFormaInstP::controllerLayout() {
    panel->LayOutController();
    for (QWidget* w : {static_cast<QWidget*>(panel->NProg), static_cast<QWidget*>(panel->NSeg),
                       static_cast<QWidget*>(panel->Temp), static_cast<QWidget*>(panel->Prog),
                       static_cast<QWidget*>(panel->seg), static_cast<QWidget*>(panel->Label5)})
        QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
    // The bars move up directly under the set point.
    QCOMPARE(panel->Potencia->y(), 64 + 46);
    // The bars keep their spacing of 15 pixels while moving up by 30: Potencia goes from 140 to
    // 110 and Alarma1 from 155 to 125.
    QCOMPARE(panel->Alarma1->y(), 64 + 46 + 15);
    // The caption sits two pixels above its bar, at 108, whereas Label4 is level with its own bar
    // at 125.
    QCOMPARE(panel->StaticText1->y(), 64 + 46 - 2);
    QCOMPARE(panel->Label4->y(), 64 + 46 + 15);
    QVERIFY(!panel->valorActual->isHidden());
    QVERIFY(!panel->SetPoint->isHidden());
}

// Switches three elements off and leaves the other flags at their defaults. Hiding has to take the
// caption along, StaticText1 with the Potencia bar and Label6 with Alarma3, while the neighbouring
// elements stay.
void TestFormaInstP::showElementsFollowsVisibility() {
    a1().PCheckSPRd = false;
    a1().PCheckPOT = false;
    a1().PCheckAl3 = false;
    panel->ShowElements();
    QVERIFY(panel->SetPoint->isHidden());
    QVERIFY(panel->Potencia->isHidden());
    QVERIFY(panel->StaticText1->isHidden());
    QVERIFY(panel->Alarma3->isHidden());
    QVERIFY(panel->Label6->isHidden());
    QVERIFY(!panel->valorActual->isHidden());
    QVERIFY(!panel->Alarma1->isHidden());
    QVERIFY(!panel->Alarma2->isHidden());
    QVERIFY(!panel->NProg->isHidden());
}

void TestFormaInstP::disableAndEnable() {
    // A flashing lamp and a red one are set up first, so that disabling has visible state to
    // clear. Without this the Flash check below would hold even if disabling did nothing.
    panel->ComLed->setFlash(true);
    panel->Alarma2->setForeColor(QColor(255, 0, 0));
    panel->HabilitarModulo(false);
    for (QWidget* w : std::initializer_list<QWidget*>{
             panel->Button_auto, panel->Button_man, panel->Unidad, panel->Label4, panel->Label6,
             panel->Label8, panel->valorActual, panel->SetPoint, panel->NProg, panel->NSeg,
             panel->Temp, panel->StaticText1, panel->Potencia, panel->GroupBox4, panel->BotonConfig,
             panel->BotonTabla, panel->StaticText2, panel->StaticText3, panel->Adquirir})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // The enable button and the fault reset stay usable.
    QVERIFY(panel->Hab->isEnabled());
    // Both live on the same strip as the buttons that are disabled, so the strip itself must not
    // be disabled: in Qt that would disable its children too.
    QVERIFY(panel->BotonReset->isEnabled());
    QCOMPARE(panel->GroupBox4->titleColor(), Grey);
    QCOMPARE(panel->Potencia->ForeColor(), Silver);
    QCOMPARE(panel->Alarma1->ForeColor(), Silver);
    for (TAlarma* l : {panel->ComLed, panel->Alarma2, panel->Alarma3, panel->Alarma4}) {
        QCOMPARE(l->ForeColor(), Silver);
        QVERIFY(!l->Flash());
    }

    // These colours are integers with red in the lowest byte and blue in the highest, the reverse
    // of the usual RRGGBB order. 16711680 is hex FF0000 and gives pure blue, while 255 gives pure
    // red; 8388736 is hex 800080 and reads the same either way.
    a1().Potcolor = 16711680; // blue
    a1().A1color = 65280;     // lime
    a1().A2colorOff = 65535;  // yellow
    a1().A3colorOff = 32768;  // green
    a1().A4colorOff = 0;      // black
    a1().VaColor = 255;       // red
    a1().SPcolor = 16776960;  // aqua
    a1().Tempcolor = 8388736; // purple
    a1().NombrePot = QStringLiteral("Salida");
    a1().NombreAl1 = QStringLiteral("Desvío");
    a1().NombreAl2 = QStringLiteral("Alta");
    a1().NombreAl3 = QStringLiteral("Baja");
    a1().NombreAl4 = QStringLiteral("Falla");
    a1().NombreVA = QStringLiteral("Horno");
    a1().NombreSP = QStringLiteral("Consigna");
    a1().NombreProg = QStringLiteral("Pr");
    a1().NombreSeg = QStringLiteral("Sg");
    a1().NombreTemp = QStringLiteral("T");
    // The properties were changed while the panel was disabled, and nothing applied them until
    // now. Enabling must read colours, captions and tool tips afresh from the model instead of
    // restoring what was shown before disabling.
    panel->HabilitarModulo(true);
    QVERIFY(panel->valorActual->isEnabled());
    QVERIFY(panel->Adquirir->isEnabled());
    QCOMPARE(panel->GroupBox4->titleColor(), activeTitleColor());
    QCOMPARE(panel->Potencia->ForeColor(), QColor(0, 0, 255));
    QCOMPARE(panel->Alarma1->ForeColor(), QColor(0, 255, 0));
    QCOMPARE(panel->Alarma2->ForeColor(), QColor(255, 255, 0));
    QCOMPARE(panel->Alarma3->ForeColor(), QColor(0, 128, 0));
    QCOMPARE(panel->Alarma4->ForeColor(), QColor(0, 0, 0));
    // The communication lamp has no colour among the properties set above; it returns to its
    // resting maroon.
    QCOMPARE(panel->ComLed->ForeColor(), Maroon);
    QCOMPARE(panel->valorActual->color(), QColor(255, 0, 0));
    QCOMPARE(panel->SetPoint->color(), QColor(0, 255, 255));
    QCOMPARE(panel->Temp->color(), QColor(128, 0, 128));
    QCOMPARE(panel->StaticText1->text(), QStringLiteral("Salida"));
    QCOMPARE(panel->Label4->text(), QStringLiteral("Desvío"));
    QCOMPARE(panel->StaticText2->text(), QStringLiteral("Alta"));
    QCOMPARE(panel->Label6->text(), QStringLiteral("Baja"));
    QCOMPARE(panel->StaticText3->text(), QStringLiteral("Falla"));
    QCOMPARE(panel->valorActual->toolTip(), QStringLiteral("Horno"));
    QCOMPARE(panel->SetPoint->toolTip(), QStringLiteral("Consigna"));
    QCOMPARE(panel->Prog->text(), QStringLiteral("Pr"));
    QCOMPARE(panel->seg->text(), QStringLiteral("Sg"));
    QCOMPARE(panel->Label5->text(), QStringLiteral("T"));
}

// One row per text label, so a failure names the label that became unreadable.
void TestFormaInstP::disabledPanelStaysReadable_data() {
    QTest::addColumn<QString>("control");
    for (const char* name :
         {"Unidad", "Label8", "StaticText2", "Label6", "StaticText3", "StaticText1", "Label4"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// On the silver face of a disabled panel a label is drawn dimmed, darker than
// the face, rather than in a grey the face swallows; the table picture greys.
void TestFormaInstP::disabledPanelStaysReadable() {
    QFETCH(QString, control);
    showPanel();
    panel->HabilitarModulo(false);
    auto* label = panel->findChild<QLabel*>(control);
    QVERIFY(label);
    QVERIFY(!label->isEnabled());
    // The whole panel is rendered, not the label alone, because the contrast with the face behind
    // the text is what matters.
    const QImage img = panel->grab().toImage();
    // The label's own pixels: not those of a display or lamp it overlaps.
    QRegion own(QRect(label->mapTo(panel, QPoint(0, 0)), label->size()));
    // Siblings on view are cut out of the label's rectangle, since their pixels could be dark or
    // coloured and would falsify the count. Everything is mapped to panel coordinates first,
    // because the image is that of the panel.
    for (QWidget* w : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != label && w->isVisible()) own -= QRect(w->mapTo(panel, QPoint(0, 0)), w->size());
    int dim = 0;
    // A region is made of several rectangles once siblings are cut out. QRect's bottom and right
    // are inclusive, hence the <= in both loops.
    for (const QRect& r : own)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // value is the largest of the three colour components. The silver face has 192 and
                // does not count, a mid grey of 128 counts as dimmed text, and black at 0 would
                // fail the lower limit of 96.
                if (c.value() <= 150) ++dim;
                // Not black either: the label reads as disabled.
                QVERIFY2(c.value() >= 96, qPrintable(c.name()));
            }
    // A handful of dimmed pixels is enough to prove that text was drawn; a label that blends into
    // the face would give none.
    QVERIFY2(dim >= 5, qPrintable(QString::number(dim)));

    const QRect table(panel->BotonTabla->mapTo(panel, QPoint(0, 0)), panel->BotonTabla->size());
    for (int y = table.top(); y <= table.bottom(); ++y)
        for (int x = table.left(); x <= table.right(); ++x) {
            // A grey has equal red and blue, so a small difference between the two means the
            // colour is gone. The margin of 24 leaves room for slight tints; pure blue would
            // differ by 255.
            const QColor c = img.pixelColor(x, y);
            QVERIFY2(std::abs(c.blue() - c.red()) < 24, qPrintable(c.name()));
        }
}

// GroupBox1 and Edit1 are shared by the unit, title, set point and power entries. The caption an
// opener puts on the box tells them apart, and accepting writes the text to both the panel and the
// configuration.
void TestFormaInstP::unitAndTitleBox() {
    showPanel();
    QTest::mouseDClick(panel->Unidad, Qt::LeftButton);
    QVERIFY(boxOpen());
    QCOMPARE(panel->GroupBox1->title(), QStringLiteral(" Cambiar Unidad"));
    QCOMPARE(panel->Edit1->text(), QStringLiteral("ºC"));
    // The old text is selected on opening, so that typing replaces it.
    QCOMPARE(panel->Edit1->selectedText(), QStringLiteral("ºC"));
    panel->Edit1->setText(QStringLiteral("bar"));
    QTest::mouseClick(panel->BotonAceptar, Qt::LeftButton);
    QVERIFY(!boxOpen());
    QCOMPARE(panel->Unidad->text(), QStringLiteral("bar"));
    QCOMPARE(cfg().Unidad, QStringLiteral("bar"));

    // Double-clicks on the labels and bars inside the frame do not open it.
    QTest::mouseDClick(panel->Label4, Qt::LeftButton);
    QTest::mouseDClick(panel->Potencia, Qt::LeftButton);
    QTest::mouseDClick(panel->Alarma2, Qt::LeftButton);
    QVERIFY(!boxOpen());

    panel->GroupBox4->setTitle(QStringLiteral("Horno 3"));
    // The position is in the coordinates of GroupBox4 and is given explicitly because QTest would
    // otherwise aim at the centre of the widget.
    QTest::mouseDClick(panel->GroupBox4, Qt::LeftButton, {}, QPoint(160, 120));
    QCOMPARE(panel->GroupBox1->title(), QStringLiteral(" Cambiar Titulo"));
    QCOMPARE(panel->Edit1->text(), QStringLiteral("Horno 3"));
    panel->Edit1->setText(QStringLiteral("Horno 4"));
    // Return in the edit field has the same effect as the accept button used for the unit.
    QTest::keyClick(panel->Edit1, Qt::Key_Return);
    QVERIFY(!boxOpen());
    QCOMPARE(panel->title(), QStringLiteral("Horno 4"));
    QCOMPARE(cfg().Titulo, QStringLiteral("Horno 4"));

    // Cancel changes nothing; a caption no opener sets only closes the box.
    panel->UnidadDblClick();
    panel->Edit1->setText(QStringLiteral("K"));
    QTest::mouseClick(panel->BotonCancelar, Qt::LeftButton);
    QVERIFY(!boxOpen());
    QCOMPARE(cfg().Unidad, QStringLiteral("bar"));
    panel->GroupBox1->setTitle(QStringLiteral("otro"));
    panel->GroupBox1->show();
    panel->BotonAceptarClick();
    QVERIFY(!boxOpen());
    QCOMPARE(cfg().Unidad, QStringLiteral("bar"));
}

// Each refused row differs from the first row in one condition only, so a failing row names the
// condition that is no longer checked. The program condition is read from the NProg caption, where
// 00 means that none is running.
void TestFormaInstP::setPointBoxOpens_data() {
    QTest::addColumn<bool>("puertoAbierto");
    QTest::addColumn<int>("fueraRango2");
    QTest::addColumn<QString>("programa");
    QTest::addColumn<bool>("abre");
    QTest::newRow("open port, no program") << true << 0 << "00" << true;
    QTest::newRow("port closed") << false << 0 << "00" << false;
    QTest::newRow("second input") << true << 4130 << "00" << false;
    QTest::newRow("program running") << true << 0 << "03" << false;
}

void TestFormaInstP::setPointBoxOpens() {
    QFETCH(bool, puertoAbierto);
    QFETCH(int, fueraRango2);
    QFETCH(QString, programa);
    QFETCH(bool, abre);
    showPanel();
    // The conditions are set after the panel is shown and before the double-click, since the
    // opener evaluates them at the moment of the click.
    model->EstadoPuerto.Open = puertoAbierto;
    a1().FueraRango2 = fueraRango2;
    panel->NProg->setText(programa);
    panel->SetPoint->setText(QStringLiteral("123.4"));
    QTest::mouseDClick(panel->SetPoint, Qt::LeftButton);
    QCOMPARE(boxOpen(), abre);
    // For a refused row the closed box is the whole result; its title and text have no defined
    // content to compare.
    if (!abre) return;
    QCOMPARE(panel->GroupBox1->title(), QStringLiteral(" Cambiar Set Point"));
    QCOMPARE(panel->Edit1->text(), QStringLiteral("123.4"));
    QCOMPARE(panel->Edit1->selectedText(), QStringLiteral("123.4"));
}

// The manual button needs an open port as well: the same click does nothing at first and opens the
// box once the port is open. The box is prefilled with the set point caption, here 55.0.
void TestFormaInstP::powerBoxOpens() {
    panel->SetPoint->setText(QStringLiteral("55.0"));
    panel->Button_man->click();
    QVERIFY(!boxOpen());
    model->EstadoPuerto.Open = true;
    panel->Button_man->click();
    QVERIFY(boxOpen());
    QCOMPARE(panel->GroupBox1->title(), QStringLiteral(" Ingrese Potencia %"));
    QCOMPARE(panel->Edit1->text(), QStringLiteral("55.0"));
}

// The set point rows hold texts that are not numbers with a decimal point. The power rows lie just
// outside 0 to 100 or are not whole numbers.
void TestFormaInstP::invalidEntriesKeepTheBoxOpen_data() {
    QTest::addColumn<bool>("setPoint");
    QTest::addColumn<QString>("texto");
    QTest::newRow("set point letters") << true << "abc";
    QTest::newRow("set point comma") << true << "25,5";
    QTest::newRow("set point empty") << true << "";
    QTest::newRow("power 101") << false << "101";
    QTest::newRow("power -1") << false << "-1";
    QTest::newRow("power decimal") << false << "50.5";
    QTest::newRow("power empty") << false << "";
}

void TestFormaInstP::invalidEntriesKeepTheBoxOpen() {
    QFETCH(bool, setPoint);
    QFETCH(QString, texto);
    // The recorder is there to prove silence: a bad entry in this box is answered by selecting the
    // text, without a message box, unlike in the program box.
    MessageBoxRecorder boxes(QMessageBox::Yes);
    model->EstadoPuerto.Open = true;
    panel->SetPoint->setText(QStringLiteral("10.0"));
    if (setPoint)
        panel->SetPointDblClick();
    else
        panel->Button_manClick();
    QVERIFY(boxOpen());
    panel->Edit1->setText(texto);
    panel->BotonAceptarClick();
    QVERIFY(boxOpen());
    // The refused text is selected whole so it can be overtyped. In the empty rows both sides are
    // empty strings.
    QCOMPARE(panel->Edit1->selectedText(), texto);
    // Rejected before any transaction: the set point keeps its caption.
    QCOMPARE(panel->SetPoint->text(), QStringLiteral("10.0"));
    QVERIFY(boxes.texts().isEmpty());
}

void TestFormaInstP::programBoxValidation() {
    MessageBoxRecorder boxes;
    panel->NProg->setText(QStringLiteral("04"));
    panel->Button1Click();
    // The port is still closed, so the opener must leave the box hidden. The same box opens
    // further down once the port is open.
    QVERIFY(panel->GroupBox2->isHidden()); // port closed
    model->EstadoPuerto.Open = true;
    panel->NSeg->setText(QStringLiteral("02"));
    panel->Temp->setText(QStringLiteral("0120"));
    showPanel();
    // A double-click on the segment display leads to the same box as Button1Click, and all three
    // fields are filled from the captions of the displays.
    QTest::mouseDClick(panel->NSeg, Qt::LeftButton);
    QVERIFY(!panel->GroupBox2->isHidden());
    QCOMPARE(panel->Edit2->text(), QStringLiteral("04"));
    QCOMPARE(panel->Edit3->text(), QStringLiteral("02"));
    QCOMPARE(panel->Edit4->text(), QStringLiteral("0120"));
    QCOMPARE(panel->Edit2->selectedText(), QStringLiteral("04"));

    // A text that is not an integer is selected as it is typed.
    panel->Edit3->setText(QStringLiteral("2x"));
    QCOMPARE(panel->Edit3->selectedText(), QStringLiteral("2x"));
    panel->Edit3->setText(QString());
    // An empty field has nothing to select, so the check accepts either outcome and mainly shows
    // that clearing the field does no harm.
    QVERIFY(panel->Edit3->hasSelectedText() || panel->Edit3->text().isEmpty());

    // Program numbers outside 0..50 send nothing and keep the box open.
    for (const char* programa : {"51", "-1", "x"}) {
        panel->Edit2->setText(QString::fromLatin1(programa));
        panel->Edit3->setText(QStringLiteral("3"));
        panel->BitBtn1->click();
        QVERIFY(!panel->GroupBox2->isHidden());
        QCOMPARE(panel->NProg->text(), QStringLiteral("04"));
        QCOMPARE(panel->Edit2->selectedText(), QString::fromLatin1(programa));
    }
    // Three refused program numbers give three boxes, one each. The segment 3 is valid, so it adds
    // none.
    QCOMPARE(boxes.size(), 3);
    panel->BitBtn2->click();
    QVERIFY(panel->GroupBox2->isHidden());
}

// The last column names the field that must end up selected. Except for the row with two mistakes,
// every row spoils a single value.
void TestFormaInstP::programBoxRefusals_data() {
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QString>("segmento");
    QTest::addColumn<QString>("tiempo");
    QTest::addColumn<QString>("refusedEdit");
    QTest::newRow("segment not an integer") << "7"
                                            << "tres"
                                            << "45"
                                            << "Edit3";
    QTest::newRow("segment empty") << "7"
                                   << ""
                                   << "45"
                                   << "Edit3";
    QTest::newRow("time empty") << "7"
                                << "3"
                                << ""
                                << "Edit4";
    QTest::newRow("time negative") << "7"
                                   << "3"
                                   << "-5"
                                   << "Edit4";
    // Two values are wrong here, but only one box may appear and the program field is the one
    // selected. This fixes the order of the checks: the program comes before the time.
    QTest::newRow("program and time wrong") << "x"
                                            << "3"
                                            << ""
                                            << "Edit2";
    QTest::newRow("program 51") << "51"
                                << "3"
                                << "45"
                                << "Edit2";
}

// Every value is checked before a caption changes or anything is written:
// no conversion error after the fact, an error box, the wrong value selected.
void TestFormaInstP::programBoxRefusals() {
    QFETCH(QString, programa);
    QFETCH(QString, segmento);
    QFETCH(QString, tiempo);
    QFETCH(QString, refusedEdit);
    MessageBoxRecorder boxes;
    model->EstadoPuerto.Open = true;
    panel->Button1Click();
    panel->Edit2->setText(programa);
    panel->Edit3->setText(segmento);
    panel->Edit4->setText(tiempo);
    panel->BitBtn1Click();
    QVERIFY(!panel->GroupBox2->isHidden());
    // The three captions still show their start values. In rows such as program 7 with time -5
    // this proves that the valid program number was not taken over before the time was refused.
    QCOMPARE(panel->NProg->text(), QStringLiteral("00"));
    QCOMPARE(panel->NSeg->text(), QStringLiteral("00"));
    QCOMPARE(panel->Temp->text(), QStringLiteral("0000"));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].title, ErrorTitle);
    auto* edit = panel->findChild<QLineEdit*>(refusedEdit);
    QVERIFY(edit);
    QCOMPARE(edit->selectedText(), edit->text());
}

// Hab is a toggle: the first click enables the instrument and the second disables it. Both clicks
// must update the panel state, the configuration and the widgets together.
void TestFormaInstP::enablingWithoutRecordingDoesNotAsk() {
    MessageBoxRecorder boxes(QMessageBox::Yes);
    panel->HabilitarModulo(false);
    panel->Hab->click();
    QVERIFY(state().Habilitado);
    QVERIFY(cfg().Habilitado);
    QVERIFY(panel->valorActual->isEnabled());

    cfg().SalvarTabla = true;
    panel->Adquirir->setText(QStringLiteral("No Adquirir"));
    // SalvarTabla is on but Grabar is off, and that is enough for disabling to go ahead without a
    // question. It still ends the acquisition, clearing SalvarTabla and putting the button caption
    // back.
    state().Grabar = false;
    panel->Hab->click();
    QVERIFY(boxes.texts().isEmpty());
    QVERIFY(!state().Habilitado);
    QVERIFY(!cfg().Habilitado);
    QVERIFY(!cfg().SalvarTabla);
    QCOMPARE(panel->Adquirir->text(), QStringLiteral("Adquirir"));
    QVERIFY(!panel->valorActual->isEnabled());
}

void TestFormaInstP::enablingWithRecordingAsks() {
    MessageBoxRecorder boxes(QMessageBox::Yes);
    panel->GroupBox4->setTitle(QStringLiteral("Horno"));
    // The instrument starts disabled, so this first call enables it. Only then are both recording
    // flags set, which makes the next call a request to stop a running recording.
    panel->HabClick();
    cfg().SalvarTabla = true;
    state().Grabar = true;
    boxes.setAnswer(QMessageBox::No);
    panel->HabClick();
    // The question ends with the title shown on the frame, so the user can tell which instrument
    // is about to stop.
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral(
                 "¿Está seguro de DESHABILITAR y TERMINAR la adquisición del instrumento:Horno?")});
    QCOMPARE(boxes[0].title, QStringLiteral("ATENCION: PREGUNTA!!!"));
    QCOMPARE(boxes[0].icon, QMessageBox::Question);
    // Answering No must leave everything as it was. The same call is then repeated with Yes to
    // show that the answer alone makes the difference.
    QVERIFY(state().Habilitado);
    QVERIFY(cfg().SalvarTabla);

    boxes.setAnswer(QMessageBox::Yes);
    panel->HabClick();
    QVERIFY(!state().Habilitado);
    QVERIFY(!cfg().SalvarTabla);
}

void TestFormaInstP::enablingIgnoredWhileLoadingSettings() {
    // While settings are being loaded the toggle must have no effect, so a click that would
    // normally enable the instrument leaves both flags false.
    model->CargandoConfig = true;
    panel->HabClick();
    QVERIFY(!state().Habilitado);
    QVERIFY(!cfg().Habilitado);
}

void TestFormaInstP::acquireWithBatch() {
    InputBoxes inputs;
    inputs.answer = QStringLiteral("L-17");
    // With this option on, starting an acquisition first asks for the batch code. The answer is
    // stored in the panel state, and only then may the flag and the caption change.
    model->Config.Pedir_Partida = true;
    panel->Adquirir->click();
    QCOMPARE(inputs.titles, QStringList{QStringLiteral("Código de la partida")});
    QCOMPARE(state().NombrePartida, QStringLiteral("L-17"));
    QVERIFY(cfg().SalvarTabla);
    QCOMPARE(panel->Adquirir->text(), QStringLiteral("No Adquirir"));
}

void TestFormaInstP::acquireBatchCancelled() {
    InputBoxes inputs;
    MessageBoxRecorder boxes(QMessageBox::Yes);
    model->Config.Pedir_Partida = true;
    // A name left over from an earlier batch must not survive a cancelled box; the last check
    // expects it to be empty. The answer in inputs stays unset, which is how a cancelled box is
    // played.
    state().NombrePartida = QStringLiteral("anterior");
    panel->AdquirirClick();
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral(
                 "No ha ingresado nombre para la Partida. La adquisición no ha iniciado.")});
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].title, ErrorTitle);
    QVERIFY(!cfg().SalvarTabla);
    QCOMPARE(panel->Adquirir->text(), QStringLiteral("Adquirir"));
    QVERIFY(state().NombrePartida.isEmpty());
}

void TestFormaInstP::acquireWithoutAskingForBatch() {
    // The hook is installed although no box is expected: titles then shows that nothing was asked,
    // and the earlier batch name stays in use.
    InputBoxes inputs;
    model->Config.Pedir_Partida = false;
    state().NombrePartida = QStringLiteral("anterior");
    panel->AdquirirClick();
    QVERIFY(inputs.titles.isEmpty());
    QVERIFY(cfg().SalvarTabla);
    QCOMPARE(state().NombrePartida, QStringLiteral("anterior"));
}

void TestFormaInstP::stopAcquisitionAsks() {
    MessageBoxRecorder boxes(QMessageBox::Yes);
    // Flag and caption are set by hand to the state a started acquisition leaves behind, so the
    // next click counts as a stop and has to be confirmed.
    cfg().SalvarTabla = true;
    panel->Adquirir->setText(QStringLiteral("No Adquirir"));
    boxes.setAnswer(QMessageBox::No);
    panel->AdquirirClick();
    QCOMPARE(boxes.texts().first(),
             QStringLiteral("¿Esta Ud. seguro que desea terminar la adquisición de datos?"));
    QCOMPARE(boxes[0].title, QStringLiteral("ATENCION: PREGUNTA!!!"));
    QVERIFY(cfg().SalvarTabla);
    QCOMPARE(panel->Adquirir->text(), QStringLiteral("No Adquirir"));
    boxes.setAnswer(QMessageBox::Yes);
    panel->AdquirirClick();
    QVERIFY(!cfg().SalvarTabla);
    QCOMPARE(panel->Adquirir->text(), QStringLiteral("Adquirir"));
}

void TestFormaInstP::faultReset() {
    showPanel();
    PanelReading l;
    l.Instrument = 1;
    l.FaultLatched = true;
    l.EnFalla = true;
    // The model's own fault flag is raised by hand so that the reset has something to clear there,
    // besides the lamp and the button order.
    state().EnFalla = true;
    panel->showReading(l);
    QVERIFY(panel->ComLed->Flash());
    // The same point that found BotonConfig now finds BotonReset: a latched fault brings the reset
    // button to the front, and the reset sends it back again.
    QCOMPARE(panel->Panel1->childAt(150, 15), panel->BotonReset);

    // Set to off explicitly, so that the change made by the reset can be seen.
    cfg().SalvarTabla = false;
    QTest::mouseClick(panel->BotonReset, Qt::LeftButton);
    QVERIFY(!panel->ComLed->Flash());
    QCOMPARE(panel->ComLed->ForeColor(), Maroon);
    QVERIFY(!state().EnFalla);
    QCOMPARE(panel->Panel1->childAt(150, 15), panel->BotonConfig);
    // Recording is switched on even though it was off; the caption stays.
    QVERIFY(cfg().SalvarTabla);
    QCOMPARE(panel->Adquirir->text(), QStringLiteral("Adquirir"));
}

void TestFormaInstP::readingOfAPoll() {
    PanelReading l;
    l.Instrument = 1;
    l.valorActual = QStringLiteral("-123.4");
    // The spaces belong to the value: the panel must show the text of a reading unchanged, without
    // trimming it or parsing it as a number.
    l.SetPoint = QStringLiteral(" oF ");
    l.NProg = QStringLiteral("07");
    l.NSeg = QStringLiteral("12");
    l.Temp = QStringLiteral("0045");
    l.StaticText1 = QStringLiteral("Pot:50%");
    l.Label4 = QStringLiteral("AL1:10%");
    // A bar reading carries the value and its maximum. 500 of 1000 corresponds to the 50% in the
    // caption, and 100 of 1000 to the 10% of the alarm bar.
    l.Potencia = ReadingBar{500, 1000};
    l.Alarma1 = ReadingBar{100, 1000};
    // Lamp readings are colours in the same byte order as the properties, red lowest: 255 becomes
    // a bright red (255, 0, 0) and 128 the dark red (128, 0, 0).
    l.Alarma2 = 255;
    l.Alarma3 = 128;
    // An unlikely colour serves as a marker, because Alarma4 is left out of the reading and must
    // keep it. The communication lamp gets a wrong colour for the opposite reason: a reading
    // without a fault has to return it to maroon.
    panel->Alarma4->setForeColor(QColor(1, 2, 3));
    panel->ComLed->setForeColor(QColor(0, 0, 255));
    panel->showReading(l);
    QCOMPARE(panel->valorActual->text(), QStringLiteral("-123.4"));
    QCOMPARE(panel->SetPoint->text(), QStringLiteral(" oF "));
    QCOMPARE(panel->NProg->text(), QStringLiteral("07"));
    QCOMPARE(panel->NSeg->text(), QStringLiteral("12"));
    QCOMPARE(panel->Temp->text(), QStringLiteral("0045"));
    QCOMPARE(panel->StaticText1->text(), QStringLiteral("Pot:50%"));
    QCOMPARE(panel->Label4->text(), QStringLiteral("AL1:10%"));
    QCOMPARE(panel->Potencia->Progress(), 500);
    QCOMPARE(panel->Potencia->MaxValue(), 1000);
    QCOMPARE(panel->Alarma1->Progress(), 100);
    QCOMPARE(panel->Alarma2->ForeColor(), QColor(255, 0, 0));
    QCOMPARE(panel->Alarma3->ForeColor(), QColor(128, 0, 0));
    QCOMPARE(panel->Alarma4->ForeColor(), QColor(1, 2, 3)); // not read: kept
    QCOMPARE(panel->ComLed->ForeColor(), Maroon);
    QVERIFY(!panel->ComLed->Flash());

    // A later poll with failed reads keeps what the elements show.
    PanelReading empty;
    // Only the instrument number is filled in. It is required, since a reading for another
    // instrument would be dropped and the checks below would prove nothing.
    empty.Instrument = 1;
    panel->showReading(empty);
    QCOMPARE(panel->valorActual->text(), QStringLiteral("-123.4"));
    QCOMPARE(panel->Potencia->Progress(), 500);
}

void TestFormaInstP::readingOfAnotherInstrumentIsIgnored() {
    PanelReading l;
    // The panel belongs to instrument 1. The reading has to be refused as a whole, so that neither
    // its value nor its latched fault reaches this panel.
    l.Instrument = 2;
    l.valorActual = QStringLiteral("99.9");
    l.FaultLatched = true;
    panel->showReading(l);
    QCOMPARE(panel->valorActual->text(), QStringLiteral("00.00"));
    QVERIFY(!panel->ComLed->Flash());
}

void TestFormaInstP::propertiesApplied() {
    // A display and a bar get values first, so that the return to 00.00 and to 0 can be told apart
    // from untouched widgets.
    panel->valorActual->setText(QStringLiteral("12.3"));
    panel->Potencia->setProgress(200);
    a1().PCheckVA = false;
    a1().PCheckPOT = false;
    a1().NombrePot = QStringLiteral("Salida");
    cfg().ID = 17;
    // Disabled on purpose: applying the properties is expected to leave the controls enabled
    // again, which the last check confirms on Adquirir.
    panel->HabilitarModulo(false);
    panel->ApplyProperties();
    QVERIFY(panel->valorActual->isHidden());
    QCOMPARE(panel->valorActual->text(), QStringLiteral("00.00"));
    QVERIFY(panel->Potencia->isHidden());
    QCOMPARE(panel->Potencia->Progress(), 0);
    QCOMPARE(panel->StaticText1->text(), QStringLiteral("Salida"));
    // The configured ID is copied into the panel state as an 8-bit address.
    QCOMPARE(state().Direccion, quint8(17));
    QVERIFY(panel->Adquirir->isEnabled());
}

// Supplies main with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFormaInstP)
#include "test_forma_inst_p.moc"
