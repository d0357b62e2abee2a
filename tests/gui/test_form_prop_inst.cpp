// The instrument properties dialog: loading, the rows per instrument type,
// compact and expanded views, the colour swatches, the layout of the live
// values, storing on every way of closing and the refusal of bad numbers.
// Saves pictures of the compact view and of each page in /tmp/shots.
#include "acquisition/acquisition_session.h"
#include "acquisition/serial_link.h"
#include "app/widgets/movira_application.h"
#include "instruments/colors.h"
#include "instruments/widgets/alarma.h"
#include "instruments/widgets/form_prop_inst.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/gauge.h"
#include "instruments/widgets/inst_form.h"
#include "instruments/widgets/panel_parts.h"
#include "instruments/widgets/tsh1.h"
#include "support/gui/message_box_recorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const QString ShotDir = QStringLiteral("/tmp/shots");

// Runs `step` once the modal loop started by the next call is running.
void whenModal(std::function<void()> step) {
    // A zero timer fires only when an event loop runs, so the step waits until the next call has
    // entered its exec() and then acts inside that loop. The caller must start the loop right
    // after this, because exec() blocks and nothing written after it could answer the dialog.
    QTimer::singleShot(0, qApp, std::move(step));
}

} // namespace

// Each test function, and each row of its data, works on objects built new by init() and deleted
// by cleanup(), so no setting carries over from one case to the next. Tests that need the storing
// on closing go through configThrough(); those that only look at the dialog call prepare() and,
// where needed, show().
class TestFormPropInst : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void loadingShowsTheRecords();
    void captionAndSynchronisedRecording();
    void rowsPerInstrumentType_data();
    void rowsPerInstrumentType();
    void compactAndExpanded();
    void nameFieldsShowTheDefaultNamesWhole();
    void liveValuesOfferedOnlyWhenReadable_data();
    void liveValuesOfferedOnlyWhenReadable();
    void everyWayOfClosingStores_data();
    void everyWayOfClosingStores();
    void loopEndedFromOutsideStoresNothing();
    void intervalChangeRestartsCount();
    void refusedNumberKeepsDialogOpen_data();
    void refusedNumberKeepsDialogOpen();
    void hiddenControllerRowsAreNotChecked();
    void swatchOpensColourChooser();
    void swatchChooserCancelled();
    void catalogueStored();
    void liveValuesLayout_data();
    void liveValuesLayout();
    void liveValuesClearedOnEachOpening();
    void liveValuesFollowCatalogueWhenShown();
    void changeMarksValuesModified_data();
    void changeMarksValuesModified();
    void rangeCheckedOnChange_data();
    void rangeCheckedOnChange();
    void typingPastTheRangeIsRefusedAtThatKey();
    void rangeCheckedOnLeaving_data();
    void rangeCheckedOnLeaving();
    void instrumentsWindowSharesOneDialog();
    void screenshots();

private:
    // init() creates these five with new and cleanup() deletes them, so they are valid only while
    // a test runs.
    InstrumentModel* model = nullptr;
    TMoviraComm* comm = nullptr;
    AcquisitionSession* session = nullptr;
    TFormaInstP* panel = nullptr;
    TFormPropInst* dialog = nullptr;

    // These return references into the model's records for instrument 1, so a test can write
    // through them before prepare() and read the stored result afterwards. Where the earlier state
    // must be kept, copy the record first, as refusedNumberKeepsDialogOpen() does.
    TAvanzadas1& a1() { return model->Avanzadas1[1]; }
    Tavanzadas2& a2() { return model->Avanzadas2[1]; }
    TarrayConfig& cfg() { return model->ArrayConfig[1]; }
    // Opens the dialog from the panel's Config button; `edit` runs while it
    // is shown and closes it. A check that fails inside leaves it open: it is
    // then hidden, which ends its modal loop, so the test fails instead of hanging.
    void configThrough(const std::function<void()>& edit) {
        // The timer is set before the click because BotonConfigClick() returns only when the
        // dialog's modal loop has ended. When configThrough() returns, the edit has run and
        // whatever was to be stored has been stored.
        whenModal([this, edit] {
            edit();
            if (dialog->isVisible()) dialog->hide();
        });
        panel->BotonConfigClick();
    }
    // Shows instrument 1's dialog expanded on "Parámetros adicionales" with
    // every parameter enabled, the window active so that the focus moves as
    // the user moves it.
    void showValuesPage() {
        // Both flags are needed for the TabSheet3 page to be offered, and they must be set before
        // BotonAvanzadasClick(), since an expansion with the line closed does not show that page.
        model->EstadoPuerto.Open = true;
        model->Paneles[1].Habilitado = true;
        dialog->prepare(1);
        for (QCheckBox* box : dialog->enableBoxes())
            box->setChecked(true);
        dialog->show();
        dialog->activateWindow();
        // QVERIFY returns only from the function it stands in, so a failure here does not stop the
        // test that called this helper. Callers therefore check QTest::currentTestFailed()
        // straight afterwards.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        dialog->BotonAvanzadasClick();
        dialog->PageControl1->setCurrentWidget(dialog->TabSheet3);
        QVERIFY(dialog->SP1->isVisible());
    }
    TEditKbr* valueField(const QString& name) {
        // The search is by object name and stays within the TabSheet3 page. It returns null when
        // no numeric box there has that name, so callers verify the pointer before using it.
        return dialog->TabSheet3->findChild<TEditKbr*>(name);
    }
    void save(QWidget* w, const QString& name) {
        // mkpath() also succeeds when the directory exists already, so each picture can ask for it
        // without an order among the tests. A picture saved under the same name replaces the
        // earlier one.
        QDir().mkpath(ShotDir);
        QVERIFY(w->grab().save(ShotDir + QLatin1Char('/') + name));
    }
};

void TestFormPropInst::initTestCase() {
    // The fonts are set before init() builds any widget, because the width of the name fields is
    // tested against the metrics of the font in use.
    MoviraApplication::setFonts();
}

void TestFormPropInst::init() {
    model = new InstrumentModel;
    // The count comes before ActualizarMemoria(), and the records of instruments 1 and 2 are
    // filled in only after it. Keep this order when adding instruments to the fixture.
    model->CantidadAparatos = 3;
    model->ActualizarMemoria();
    for (int n = 1; n <= 2; ++n)
        model->ArrayConfig[static_cast<std::size_t>(n)] = InstrumentModel::defaultArrayConfig(n);
    // Instrument 1 is a programmer and instrument 2 a controller, so both row layouts can be
    // opened from one dialog. Instrument 2 keeps its default title, which the caption test relies
    // on.
    cfg().Tipo = ProgrammerType;
    cfg().Titulo = QStringLiteral("Horno 1");
    model->ArrayConfig[2].Tipo = ControllerType;
    comm = new TMoviraComm;
    // No retries and a short time-out keep a request that gets no answer from holding up the
    // tests.
    comm->setRetries(0);
    comm->setTimeOuts(20);
    session = new AcquisitionSession(*model, *comm);
    panel = new TFormaInstP(*model, *session, 1);
    dialog = new TFormPropInst(*model, *session);
    // The panel opens whatever dialog this points to when its Config button is clicked. cleanup()
    // deletes the dialog and the panel separately, so the pointer must not carry ownership.
    panel->PropertiesDialog = dialog;
}

void TestFormPropInst::cleanup() {
    model->EstadoPuerto.Open = false;
    // The objects go in the reverse order of their creation: the dialog and the panel were built
    // on the session and the model, and the session on the model and the link, so each one is
    // deleted before what it was given.
    delete dialog;
    delete panel;
    delete session;
    delete comm;
    delete model;
}

void TestFormPropInst::loadingShowsTheRecords() {
    cfg().ID = 42;
    cfg().Barrido = 90;
    // Every number is different, so a field wired to the wrong record member shows up. 46010 lies
    // above 32767 and would come out negative if the register were read as a signed 16-bit number,
    // while -5 shows that a threshold keeps its sign.
    a1().VActual = 4200;
    a1().Sensor2 = 46010;
    a1().FueraRango2 = 4130;
    a1().Val100A1 = 800;
    a1().ValumbA4 = -5;
    a1().NombreSeg = QStringLiteral("Segmento");
    a1().PCheckAl3 = false;
    a1().CRC = false;
    a1().Tempcolor = Colors::Purple;
    // The three components differ, so an exchange of red and blue between the record's colour and
    // the swatch would be caught; a grey would hide it.
    a1().A3colorOff = colorFromRgb(1, 2, 3);
    a1().A3colorOn = colorFromRgb(250, 251, 252);
    a2().ABA2 = 3999;
    a2().DR1NAME = QStringLiteral("Deriva");
    a2().SIN2 = true;
    a2().CheckST2 = false;
    dialog->prepare(1);
    QCOMPARE(dialog->NumeroAparato, 1);
    QCOMPARE(dialog->ID->text(), QStringLiteral("42"));
    QCOMPARE(dialog->Intervalo->value(), 90);
    QCOMPARE(dialog->VActual->text(), QStringLiteral("4200"));
    QCOMPARE(dialog->Sens2->text(), QStringLiteral("46010"));
    QCOMPARE(dialog->FueraRango2->text(), QStringLiteral("4130"));
    QCOMPARE(dialog->Val100A1->text(), QStringLiteral("800"));
    QCOMPARE(dialog->ValumbAl4->text(), QStringLiteral("-5"));
    QCOMPARE(dialog->NombreSeg->text(), QStringLiteral("Segmento"));
    QVERIFY(!dialog->CheckAL3->isChecked());
    // For several flags that were changed, a neighbour left at its default is read as well. That
    // tells a box bound to its own flag from one that follows the flag of the next row.
    QVERIFY(dialog->CheckAL2->isChecked());
    QVERIFY(!dialog->CRC->isChecked());
    QCOMPARE(dialog->TempColor->color(), QColor(128, 0, 128));
    QCOMPARE(dialog->A3ColorOff->color(), QColor(1, 2, 3));
    QCOMPARE(dialog->A3ColorOn->color(), QColor(250, 251, 252));
    QCOMPARE(dialog->ABA2B->text(), QStringLiteral("3999"));
    QCOMPARE(dialog->DR1NAME->text(), QStringLiteral("Deriva"));
    QVERIFY(dialog->SIN2->isChecked());
    QVERIFY(!dialog->SIN1->isChecked());
    QVERIFY(!dialog->CheckST2->isChecked());
    QVERIFY(dialog->CheckST1->isChecked());
    // Every number field is a numeric keyboard box with its keyboard off.
    for (TEditKbr* f : dialog->findChildren<TEditKbr*>()) {
        QVERIFY2(f->Numeric(), qPrintable(f->objectName()));
        QVERIFY2(!f->ShowKbr(), qPrintable(f->objectName()));
    }
}

void TestFormPropInst::captionAndSynchronisedRecording() {
    dialog->prepare(1);
    const QString caption = QStringLiteral("Propiedades del instrumento: 1(Horno 1)");
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(dialog->toolTip(), caption);
    QCOMPARE(dialog->GroupBox1->title(), QStringLiteral("Salvar datos en tabla(Desincronizados)"));
    QVERIFY(dialog->Intervalo->isEnabled());
    // The flag is read on prepare(), so it is set before the second instrument is loaded. With
    // synchronised recording the instrument's own interval cannot be edited, and the title of the
    // group says which mode is in force.
    model->Config.Sincronismo = true;
    dialog->prepare(2);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Propiedades del instrumento: 2(Instrumento2)"));
    QCOMPARE(dialog->GroupBox1->title(), QStringLiteral("Salvar datos en tabla(Sincronizados)"));
    QVERIFY(!dialog->Intervalo->isEnabled());
}

void TestFormPropInst::rowsPerInstrumentType_data() {
    QTest::addColumn<int>("instrument");
    QTest::addColumn<bool>("programRows");
    QTest::addColumn<int>("barTop");
    // Rows are 30 pixels apart from y = 2. A programmer has five rows above the bar, at 2, 32, 62,
    // 92 and 122, which puts the bar at 152. A controller lacks the last three, so its bar moves
    // up by 90 to 62.
    QTest::newRow("programmer") << 1 << true << 152;
    QTest::newRow("controller") << 2 << false << 62;
}

void TestFormPropInst::rowsPerInstrumentType() {
    QFETCH(int, instrument);
    QFETCH(bool, programRows);
    QFETCH(int, barTop);
    // A controller opened after a programmer, and the other way round, both
    // come out right.
    dialog->prepare(instrument == 1 ? 2 : 1);
    dialog->prepare(instrument);
    // isHidden() tells whether the widget itself was hidden, even though the dialog is not on
    // screen in this test. isVisible() would be false for all of them and could not tell the two
    // types apart.
    for (QWidget* w :
         std::initializer_list<QWidget*>{dialog->ProgColor, dialog->NombreProg, dialog->ValNProg,
                                         dialog->CheckNProg, dialog->NombreSeg, dialog->ValTemp})
        QCOMPARE(!w->isHidden(), programRows);
    QCOMPARE(dialog->VActual->y(), 2);
    QCOMPARE(dialog->SPointRd->y(), 32);
    if (programRows) {
        QCOMPARE(dialog->ValNProg->y(), 62);
        QCOMPARE(dialog->ValNSeg->y(), 92);
        QCOMPARE(dialog->ValTemp->y(), 122);
    }
    // The four alarm rows follow the bar at the same spacing, so checking them against barTop
    // shows that the whole block moves together when the program rows are left out.
    QCOMPARE(dialog->Pot->y(), barTop);
    QCOMPARE(dialog->A1->y(), barTop + 30);
    QCOMPARE(dialog->A2->y(), barTop + 60);
    QCOMPARE(dialog->A3->y(), barTop + 90);
    QCOMPARE(dialog->A4->y(), barTop + 120);
    QCOMPARE(dialog->A4ColorOff->x(), 56);
    QCOMPARE(dialog->A4ColorOn->x(), 80);
    QCOMPARE(dialog->NombreAl4->x(), 104);
    // The columns right of the names move over by what the name column gains.
    const int gain = dialog->NombreAl4->width() - 38;
    // The column positions below are those of a name field 38 pixels wide, where the gain is 0.
    // With a field 50 pixels wide the gain is 12, so A4 stands at 144 + 12 = 156 and CRC at 303 +
    // 12 = 315. A negative gain would mean a name column narrower than that base.
    QVERIFY(gain >= 0);
    QCOMPARE(dialog->A4->x(), 144 + gain);
    QCOMPARE(dialog->ValumbAl4->x(), 184 + gain);
    QCOMPARE(dialog->FueraRango->x(), 224 + gain);
    QCOMPARE(dialog->CheckAL4->x(), 269 + gain);
    QCOMPARE(dialog->CRC->x(), 303 + gain);
    QCOMPARE(dialog->CRC->y(), 2);
    // Nothing runs out of the scroll box's width.
    QVERIFY2(dialog->CRC->geometry().right() < dialog->ScrollBox1->widget()->width(),
             qPrintable(QStringLiteral("gain %1, CRC %2..%3 in %4")
                            .arg(gain)
                            .arg(dialog->CRC->x())
                            .arg(dialog->CRC->geometry().right())
                            .arg(dialog->ScrollBox1->widget()->width())));
    // One dialog serves several instruments, so prepare() has to bring the list back to its first
    // row whatever was scrolled to before.
    QCOMPARE(dialog->ScrollBox1->verticalScrollBar()->value(), 0);
}

// "Valor Actual" and "Set Point" show whole in their fields, in the
// dialog's own font; every name field is as wide.
void TestFormPropInst::nameFieldsShowTheDefaultNamesWhole() {
    dialog->prepare(1);
    dialog->show();
    dialog->BotonAvanzadasClick();
    // The fields are measured only once the window is exposed, when the style and the fonts that
    // decide their widths have been applied.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->NombreVA->text(), QStringLiteral("Valor Actual"));
    QCOMPARE(dialog->NombreSP->text(), QStringLiteral("Set Point"));
    for (QLineEdit* field : {dialog->NombreVA, dialog->NombreSP}) {
        // The width needed is the advance of the text plus what the field loses to its margins,
        // which the dialog works out itself in nameFieldMargins(). Comparing with the text alone
        // would pass a field that still cuts the last letter.
        const int needed = field->fontMetrics().horizontalAdvance(field->text()) +
                           TFormPropInst::nameFieldMargins(*field);
        QVERIFY2(field->width() >= needed,
                 qPrintable(QStringLiteral("%1: %2 < %3")
                                .arg(field->text())
                                .arg(field->width())
                                .arg(needed)));
    }
    // A program row and an alarm row stand for the rest: their fields must be as wide as the two
    // measured ones, or the columns to their right would not line up.
    for (QLineEdit* field : {dialog->NombreProg, dialog->NombreAl4})
        QCOMPARE(field->width(), dialog->NombreVA->width());
    save(dialog, QStringLiteral("prop_avanzadas1_nombres.png"));
}

void TestFormPropInst::compactAndExpanded() {
    dialog->prepare(1);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Both views are 467 pixels wide; only the height changes, from 200 to 469, which gives 269
    // more pixels to the expanded view.
    QCOMPARE(dialog->size(), QSize(467, 200));
    QVERIFY(!dialog->PageControl1->isVisible());
    QCOMPARE(dialog->BotonAvanzadas->text(), QStringLiteral("Avanzadas"));
    QTest::mouseClick(dialog->BotonAvanzadas, Qt::LeftButton);
    QCOMPARE(dialog->size(), QSize(467, 469));
    QVERIFY(dialog->PageControl1->isVisible());
    QCOMPARE(dialog->BotonAvanzadas->text(), QStringLiteral("Cerrar avanzadas"));
    QCOMPARE(dialog->PageControl1->tabPosition(), QTabWidget::South);
    // The buttons stay at the bottom, in view.
    QVERIFY(dialog->rect().contains(
        dialog->BotonOk->geometry().translated(dialog->BotonOk->parentWidget()->pos())));
    // The status area is shown by hand because nothing has been read or changed here. The collapse
    // must hide it, as there is no room for it in the compact size.
    dialog->Estado->show();
    QTest::mouseClick(dialog->BotonAvanzadas, Qt::LeftButton);
    QCOMPARE(dialog->size(), QSize(467, 200));
    QVERIFY(!dialog->PageControl1->isVisible());
    QVERIFY(dialog->Estado->isHidden());
    QCOMPARE(dialog->BotonAvanzadas->text(), QStringLiteral("Avanzadas"));
    // Closing an expanded dialog leaves it compact for the next opening.
    QTest::mouseClick(dialog->BotonAvanzadas, Qt::LeftButton);
    dialog->accept();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->size(), QSize(467, 200));
    QCOMPARE(dialog->BotonAvanzadas->text(), QStringLiteral("Avanzadas"));
}

void TestFormPropInst::liveValuesOfferedOnlyWhenReadable_data() {
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<bool>("enabled");
    // The four rows cover every combination of the two conditions; only the first, with both true,
    // offers the page.
    QTest::newRow("open, enabled") << true << true;
    QTest::newRow("closed, enabled") << false << true;
    QTest::newRow("open, disabled") << true << false;
    QTest::newRow("closed, disabled") << false << false;
}

void TestFormPropInst::liveValuesOfferedOnlyWhenReadable() {
    QFETCH(bool, portOpen);
    QFETCH(bool, enabled);
    model->EstadoPuerto.Open = portOpen;
    model->Paneles[1].Habilitado = enabled;
    dialog->prepare(1);
    dialog->BotonAvanzadasClick();
    QTabWidget* pages = dialog->PageControl1;
    // The two settings pages do not depend on the line, so their tabs stay whatever the row.
    QVERIFY(pages->isTabVisible(pages->indexOf(dialog->TabSheet1)));
    QVERIFY(pages->isTabVisible(pages->indexOf(dialog->TabSheet2)));
    QCOMPARE(pages->isTabVisible(pages->indexOf(dialog->TabSheet3)), portOpen && enabled);
    // A page is never on show without its tab (the tab bar would be drawn
    // with the hidden tab's text cut into it).
    pages->setCurrentWidget(dialog->TabSheet3);
    // Where the tab is hidden, the request just made to show its page must leave another page
    // current.
    QCOMPARE(pages->currentWidget() == dialog->TabSheet3, portOpen && enabled);
    // Nor when the page was on show at the last collapse and the line is
    // closed before the next expansion.
    dialog->BotonAvanzadasClick();
    // In the first row the live values page is current when the dialog collapses. The second click
    // then expands it with the line closed, and another page has to take over instead of the
    // remembered one.
    model->EstadoPuerto.Open = false;
    dialog->BotonAvanzadasClick();
    QVERIFY(pages->currentWidget() != dialog->TabSheet3);
}

void TestFormPropInst::everyWayOfClosingStores_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("OK button") << "ok";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape") << "escape";
}

// Whatever way the dialog closes, the panel shows the new settings at once.
void TestFormPropInst::everyWayOfClosingStores() {
    QFETCH(QString, how);
    model->Paneles[1].Habilitado = true;
    // The panel is enabled and shown before the dialog opens, so that the checks after the closing
    // look at a working panel that has to be brought up to date by BotonConfigClick().
    panel->HabilitarModulo(true);
    panel->show();
    configThrough([this, how] {
        QVERIFY(dialog->isVisible());
        // The edits touch an address, a name, two colours and a display flag, one of each kind of
        // setting the panel has to take over.
        dialog->ID->setText(QStringLiteral("33"));
        dialog->NombrePot->setText(QStringLiteral("Salida"));
        dialog->VaColor->setColor(QColor(0, 0, 255));
        dialog->A2ColorOff->setColor(QColor(10, 20, 30));
        dialog->CheckSPRd->setChecked(false);
        dialog->BotonAvanzadasClick();
        // The three branches take separate paths through QDialog: the button, the window's close
        // event and the Escape key. All of them have to reach the same storing.
        if (how == QLatin1String("ok"))
            QTest::mouseClick(dialog->BotonOk, Qt::LeftButton);
        else if (how == QLatin1String("close"))
            dialog->close();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVERIFY(!dialog->isVisible());
    // A plain QDialog ends in Rejected on Escape or on its close box. Here the result must be
    // Accepted in all three cases, because closing means storing.
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->size(), QSize(467, 200));
    QCOMPARE(cfg().ID, quint8(33));
    // The address is kept in two places, the configuration record and the panel's state, and both
    // have to change together.
    QCOMPARE(model->Paneles[1].Direccion, quint8(33));
    QCOMPARE(a1().NombrePot, QStringLiteral("Salida"));
    QCOMPARE(a1().VaColor, colorFromRgb(0, 0, 255));
    QCOMPARE(a1().A2colorOff, colorFromRgb(10, 20, 30));
    QVERIFY(!a1().PCheckSPRd);
    QCOMPARE(panel->valorActual->color(), QColor(0, 0, 255));
    QCOMPARE(panel->StaticText1->text(), QStringLiteral("Salida"));
    // Clearing CheckSPRd hides the set point on the panel and also puts its text back to 00.00, so
    // an old reading does not wait there for the display to be enabled again.
    QVERIFY(panel->SetPoint->isHidden());
    QCOMPARE(panel->SetPoint->text(), QStringLiteral("00.00"));
    // The alarm takes the colour for its off state, the one edited as A2ColorOff.
    QCOMPARE(panel->Alarma2->ForeColor(), QColor(10, 20, 30));
}

// The program ending while the dialog is open ends its modal loop without a
// close: nothing half-typed is stored then (and no box is shown).
void TestFormPropInst::loopEndedFromOutsideStoresNothing() {
    MessageBoxRecorder boxes;
    cfg().ID = 5;
    configThrough([this] {
        // 300 is beyond the 255 allowed for the address, so any attempt to store would show a box.
        // The interval of 5 is valid and would appear in the record if the fields were stored one
        // by one.
        dialog->ID->setText(QStringLiteral("300"));
        dialog->Intervalo->setValue(5);
        // hide() ends the modal loop without passing through accept() or close(), which is what
        // tells this case from a closing by the user.
        dialog->hide();
    });
    QCOMPARE(cfg().ID, quint8(5));
    QCOMPARE(cfg().Barrido, quint16(60));
    QVERIFY(boxes.isEmpty());
}

void TestFormPropInst::intervalChangeRestartsCount() {
    cfg().Barrido = 60;
    model->ContadorBarrido[1] = 25;
    // Closing without a change stores the same interval, 60, and the count of 25 goes on.
    // Restarting it on every closing would put off the next record each time somebody looked at
    // the settings.
    configThrough([this] { dialog->accept(); });
    QCOMPARE(model->ContadorBarrido[1], 25);
    configThrough([this] {
        dialog->Intervalo->setValue(61);
        dialog->accept();
    });
    // Going from 60 to 61 is a change, so the count starts again from 0 under the new interval.
    QCOMPARE(cfg().Barrido, quint16(61));
    QCOMPARE(model->ContadorBarrido[1], 0);
}

void TestFormPropInst::refusedNumberKeepsDialogOpen_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("page"); // -1: the general area
    // The rows cover the three ranges in use: 0 to 255 for the address, 0 to 65535 for registers
    // and -32768 to 32767 for thresholds and full scales. Each message names the field in the
    // user's words and gives its range, so a change of wording must be repeated here.
    QTest::newRow("address 256")
        << "ID"
        << "256"
        << "El valor 256 del campo \"ID\" está fuera de rango: debe estar entre 0 y 255." << -1;
    QTest::newRow("address with letters")
        << "ID"
        << "abc"
        << "El campo \"ID\" debe tener un número entero entre 0 y 255, sin letras ni decimales "
           "(\"abc\" no lo es)."
        << -1;
    // An empty field has a message of its own, apart from the one for text that is no whole
    // number.
    QTest::newRow("empty address")
        << "ID"
        << ""
        << "El campo \"ID\" está vacío: ingrese un número entero entre 0 y 255." << -1;
    QTest::newRow("register 70000")
        << "VActual"
        << "70000"
        << "El valor 70000 del campo \"Display 1 - registro\" está fuera de rango: debe estar "
           "entre 0 y 65535."
        << 0;
    // Neither a comma nor a point is taken as a decimal sign: 1,5 is refused whole, not cut to 1,
    // and so is 100.25 in the next row.
    QTest::newRow("decimal comma in a threshold")
        << "ValumbAl3"
        << "1,5"
        << "El campo \"Led 3 - umbral\" debe tener un número entero entre -32768 y 32767, sin "
           "letras ni decimales (\"1,5\" no lo es)."
        << 0;
    QTest::newRow("decimals in a full scale")
        << "Val100Pot"
        << "100.25"
        << "El campo \"Barra1 - valor de 100%\" debe tener un número entero entre -32768 y "
           "32767, sin letras ni decimales (\"100.25\" no lo es)."
        << 0;
    // The number does not fit in 32 bits either. It must still be reported as out of range, with
    // all its digits, and not as text that is no number.
    QTest::newRow("sensor limits too large")
        << "FueraRango2"
        << "99999999999"
        << "El valor 99999999999 del campo \"Display 2 - límites del sensor\" está fuera de "
           "rango: debe estar entre 0 y 65535."
        << 0;
    QTest::newRow("catalogue address")
        << "ST2B"
        << "-3"
        << "El valor -3 del campo \"ST2 - dirección\" está fuera de rango: debe estar entre 0 y "
           "65535."
        << 1;
}

// A refused field: the message names it, the dialog stays open showing it,
// and nothing at all is stored, not even the fields before it.
void TestFormPropInst::refusedNumberKeepsDialogOpen() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, page);
    MessageBoxRecorder boxes;
    cfg().ID = 5;
    cfg().Barrido = 60;
    model->ContadorBarrido[1] = 9;
    // This is a copy, not a reference, so it keeps the values from before the dialog opened for
    // comparison with the live record.
    const TAvanzadas1 before1 = a1();
    bool checked = false;
    configThrough([&] {
        auto* edit = dialog->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        // Three valid changes go in along with the bad number. If the storing wrote fields until
        // it met the bad one, some of them would show in the record.
        dialog->Intervalo->setValue(120);
        dialog->NombreVA->setText(QStringLiteral("Cambiado"));
        dialog->A1Color->setColor(Qt::cyan);
        edit->setText(text);
        dialog->accept();
        QVERIFY(dialog->isVisible());
        // Trying the close box after the OK path shows that a refusal cannot be got round by
        // closing the window another way. Each attempt gives one box, hence the two counted below.
        dialog->close();
        QVERIFY(dialog->isVisible());
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].title, QStringLiteral("ATENCION: ERROR!!!"));
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes[0].text, message);
        // The field is shown, on its page, with its text selected.
        if (page >= 0) {
            // The dialog was compact when it was closed, so it must have expanded itself and
            // turned to the page of the refused field. For the address, in the general area,
            // neither is needed.
            QVERIFY(dialog->expanded());
            QCOMPARE(dialog->PageControl1->currentIndex(), page);
        }
        QVERIFY(edit->isVisible());
        // The whole text is selected so that the user's next key replaces it.
        QCOMPARE(edit->selectedText(), edit->text());
        // These are read while the dialog is still open, after both refusals: the records and the
        // running count are as they were.
        QCOMPARE(cfg().ID, quint8(5));
        QCOMPARE(cfg().Barrido, quint16(60));
        QCOMPARE(model->ContadorBarrido[1], 9);
        QCOMPARE(a1().NombreVA, before1.NombreVA);
        QCOMPARE(a1().A1color, before1.A1color);
        // Corrected, the dialog closes and stores.
        edit->setText(QStringLiteral("7"));
        // The 7 just entered lies within every range used by the rows, so one correction serves
        // them all.
        dialog->accept();
        checked = true;
    });
    // A check that fails inside the lambda returns from the lambda alone. The flag is set on its
    // last line, so it proves that every step in it was reached.
    QVERIFY(checked);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(cfg().Barrido, quint16(120));
    QCOMPARE(a1().NombreVA, QStringLiteral("Cambiado"));
    QCOMPARE(a1().A1color, colorFromRgb(0, 255, 255));
}

void TestFormPropInst::hiddenControllerRowsAreNotChecked() {
    MessageBoxRecorder boxes;
    // The program number is set to 252 beforehand so that a store which wrote the hidden field,
    // even as 0, would be noticed.
    model->Avanzadas1[2].NProg = 252;
    dialog->prepare(2);
    dialog->ValNProg->setText(QStringLiteral("no se ve"));
    // Instrument 2 is a controller, so the ValNProg field is hidden. Its text would be refused in
    // a programmer; here it is passed over, store() succeeds and the record keeps its 252.
    QVERIFY(dialog->store());
    QVERIFY(boxes.isEmpty());
    QCOMPARE(model->Avanzadas1[2].NProg, 252);
}

void TestFormPropInst::swatchOpensColourChooser() {
    dialog->prepare(1);
    dialog->show();
    bool answered = false;
    whenModal([&] {
        auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        // The chooser must open on the swatch's present colour, so that accepting it at once
        // changes nothing.
        QCOMPARE(chooser->currentColor(), dialog->PotColor->color());
        chooser->setCurrentColor(QColor(12, 34, 56));
        chooser->accept();
        answered = true;
    });
    QTest::mouseClick(dialog->PotColor, Qt::LeftButton);
    // The click returns only after the chooser's loop has ended. The flag shows that a chooser did
    // open and was answered, and that the new colour does not come from elsewhere.
    QVERIFY(answered);
    QCOMPARE(dialog->PotColor->color(), QColor(12, 34, 56));
    // Nothing is stored before the dialog closes.
    QCOMPARE(a1().Potcolor, TAvanzadas1{}.Potcolor);
    dialog->accept();
    // This dialog was opened with show() and not from the panel's button, so store() is called
    // here directly to write the record.
    QVERIFY(dialog->store());
    QCOMPARE(a1().Potcolor, colorFromRgb(12, 34, 56));
}

void TestFormPropInst::swatchChooserCancelled() {
    dialog->prepare(1);
    dialog->show();
    const QColor before = dialog->A4ColorOn->color();
    // The step sets a colour before it rejects, so the test tells a chooser whose colour is
    // dropped from one that was never touched.
    whenModal([] {
        auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        chooser->setCurrentColor(QColor(1, 1, 1));
        chooser->reject();
    });
    QTest::mouseClick(dialog->A4ColorOn, Qt::LeftButton);
    QCOMPARE(dialog->A4ColorOn->color(), before);
    dialog->accept();
}

void TestFormPropInst::catalogueStored() {
    a2().ST1NAME = QStringLiteral("Modo");
    configThrough([this] {
        dialog->ABA1B->setText(QStringLiteral("4001"));
        dialog->ST2B->setText(QStringLiteral("250"));
        dialog->AB2NAME->setText(QStringLiteral("Banda"));
        dialog->SRS2->setChecked(false);
        dialog->SDR1->setChecked(true);
        dialog->CheckIN2->setChecked(false);
        dialog->CheckST1->setChecked(false);
        dialog->accept();
    });
    // The record members and the fields differ in name: ABA1B on the form holds ABA1, and ST2B
    // holds ST2.
    QCOMPARE(a2().ABA1, 4001);
    QCOMPARE(a2().ST2, 250);
    QCOMPARE(a2().AB2NAME, QStringLiteral("Banda"));
    QVERIFY(!a2().SRS2);
    QVERIFY(a2().SDR1);
    QVERIFY(!a2().CheckIN2);
    QVERIFY(!a2().CheckST1);
    // The names of ST1 and ST2 are fixed. The record held Modo before the dialog opened, and
    // storing writes ST1 back over it.
    QCOMPARE(a2().ST1NAME, QStringLiteral("ST1"));
    QCOMPARE(a2().ST2NAME, QStringLiteral("ST2"));
}

void TestFormPropInst::liveValuesLayout_data() {
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<QPoint>>("places");
    // Fields go down a column from y = 16 in steps of 21, and columns start at x = 36, 118 and
    // 200, which is 82 apart. Only enabled parameters take a place: SP1 takes 16 and AL1 moves
    // straight up to 37.
    QTest::newRow("SP1 and AL1") << QStringList{"CheckSP1", "CheckAL1b"}
                                 << QStringList{"SP1", "AL12"} << QList<QPoint>{{36, 16}, {36, 37}};
    // The empty list means that the boxes stay as loaded, all enabled. Six parameters fill the
    // first column, ending with RS2 at 16 + 5 * 21 = 121; the next six, IN1 to AB2, fill the
    // second, and the last four go in the third.
    QTest::newRow("all sixteen") << QStringList{}
                                 << QStringList{"SP1", "RS2", "IN1", "AB2", "ABA1", "ST1", "ST2"}
                                 << QList<QPoint>{{36, 16},  {36, 121}, {118, 16}, {118, 121},
                                                  {200, 16}, {200, 58}, {200, 79}};
    // SP1 takes 16 and IN1 to AB1 take 37, 58, 79, 100 and 121. The next row would be at 142, past
    // the limit of 122, so ST2 goes to the top of the second column at 118, 16.
    QTest::newRow("from IN1 on a row below 122 starts a column")
        << QStringList{"CheckSP1", "CheckIN1", "CheckIN2", "CheckDR1",
                       "CheckDR2", "CheckAB1", "CheckST2"}
        << QStringList{"SP1", "IN1", "AB1", "ST2"}
        << QList<QPoint>{{36, 16}, {36, 37}, {36, 121}, {118, 16}};
}

void TestFormPropInst::liveValuesLayout() {
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, fields);
    QFETCH(QList<QPoint>, places);
    a2().AL1NAME = QStringLiteral("Alarma");
    dialog->prepare(1);
    if (!enabled.isEmpty())
        for (QCheckBox* box : dialog->enableBoxes())
            box->setChecked(enabled.contains(box->objectName()));
    // The layout is called directly because the dialog is not on screen here and its page is not
    // turned to.
    dialog->LayOutTransferPage();
    int shown = 0;
    // ST1 and ST2 are lists and not text fields, so valueFields() does not hold them and they are
    // counted apart. The total catches a field left showing that the row does not name.
    for (QWidget* w : std::initializer_list<QWidget*>{dialog->ST1, dialog->ST2})
        shown += w->isHidden() ? 0 : 1;
    for (QLineEdit* f : dialog->valueFields())
        shown += f->isHidden() ? 0 : 1;
    QCOMPARE(shown, enabled.isEmpty() ? 16 : int(enabled.size()));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        auto* field = dialog->TabSheet3->findChild<QWidget*>(fields[i]);
        QVERIFY(field);
        QVERIFY2(!field->isHidden(), qPrintable(fields[i]));
        QCOMPARE(field->pos(), places[i]);
    }
    // Each label ends one pixel left of its field and names the parameter.
    if (!dialog->LAL1->isHidden()) {
        QCOMPARE(dialog->LAL1->text(), QStringLiteral("Alarma:"));
        // QRect::right() is the last pixel inside the rectangle, x + width - 1. With the field at
        // 36 the label's last pixel is 34 and pixel 35 stays free, hence the + 2.
        QCOMPARE(dialog->LAL1->geometry().right() + 2, dialog->AL12->x());
        QCOMPARE(dialog->LAL1->y(), dialog->AL12->y());
    }
    if (!dialog->LST2->isHidden()) QCOMPARE(dialog->LST2->text(), QStringLiteral("ST2:"));
}

void TestFormPropInst::liveValuesClearedOnEachOpening() {
    dialog->prepare(1);
    MessageBoxRecorder boxes;
    dialog->SP1->setText(QStringLiteral("25.5"));
    dialog->IN2->setText(QStringLiteral("300"));
    dialog->ST1->setCurrentIndex(2);
    dialog->ST2->setCurrentIndex(1);
    dialog->IN1->setText(QStringLiteral("3001"));
    // Only the 3001 in IN1 gives a box, as it is past 3000. The 25.5 in SP1 and the 300 in IN2 are
    // taken without one.
    QCOMPARE(boxes.size(), 1);
    QVERIFY(!dialog->BotonActualizar->isEnabled());
    dialog->prepare(1);
    // The clearing is no change of the user's, and leaves nothing refused.
    QCOMPARE(boxes.size(), 1);
    // Setting fields and lists back to their start raises the same change signals as typing does.
    // prepare() has to leave the label empty and the write button enabled all the same, although a
    // refused value was standing when it began.
    QVERIFY(dialog->Label3->text().isEmpty());
    QVERIFY(dialog->BotonActualizar->isEnabled());
    for (QLineEdit* f : dialog->valueFields())
        QCOMPARE(f->text(), QStringLiteral("0"));
    QCOMPARE(dialog->ST1->currentText(), QStringLiteral("OFF"));
    QCOMPARE(dialog->ST2->currentText(), QStringLiteral("OFF"));
    // The items are counted after a second prepare(), so a list filled again on each opening
    // without being emptied would show more than three.
    QCOMPARE(dialog->ST1->count(), 3);
    QCOMPARE(dialog->ST1->itemText(2), QStringLiteral("AUT"));
    QVERIFY(dialog->ProgressBar1->isHidden());
    QVERIFY(dialog->Label1->isHidden());
    QCOMPARE(dialog->BotonRefrescar->text(), QStringLiteral("Refrescar"));
    QCOMPARE(dialog->BotonActualizar->text(), QStringLiteral("Actualizar al equipo"));
}

// The page follows the catalogue's boxes and names as they stand, before
// anything is stored.
void TestFormPropInst::liveValuesFollowCatalogueWhenShown() {
    model->EstadoPuerto.Open = true;
    model->Paneles[1].Habilitado = true;
    dialog->prepare(1);
    dialog->BotonAvanzadasClick();
    dialog->PageControl1->setCurrentWidget(dialog->TabSheet2);
    dialog->CheckSP1->setChecked(false);
    dialog->SP2NAME->setText(QStringLiteral("Rampa"));
    // Turning to the page is what lays it out again: the box and the name were changed on the
    // other page after prepare() had already loaded the records.
    dialog->PageControl1->setCurrentWidget(dialog->TabSheet3);
    QVERIFY(dialog->SP1->isHidden());
    QVERIFY(dialog->LSP1->isHidden());
    // With SP1 left out, SP2 takes the first place of the column instead of leaving a gap.
    QCOMPARE(dialog->SP2->pos(), QPoint(36, 16));
    QCOMPARE(dialog->LSP2->text(), QStringLiteral("Rampa:"));
    // The records still hold the old flag and name, which shows that the page was built from the
    // widgets and not from the model.
    QVERIFY(a2().CheckSP1);
    QCOMPARE(a2().SP2NAME, QStringLiteral("SP2"));
    model->EstadoPuerto.Open = false;
}

void TestFormPropInst::changeMarksValuesModified_data() {
    QTest::addColumn<QString>("field");
    // IN1 and IN2 are not in this list because they are checked at each change and an accepted
    // value does not write the label; the range tests cover them.
    for (const char* name : {"SP1", "SP2", "AL12", "AL22", "RS1", "RS2", "AB1", "AB2", "ABA1",
                             "ABA2", "DR1", "DR2", "ST1", "ST2"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A change typed by the user marks the values modified (and shows the status)
// and leaves the write button enabled; nothing is checked as it is typed.
void TestFormPropInst::changeMarksValuesModified() {
    QFETCH(QString, field);
    showValuesPage();
    if (QTest::currentTestFailed()) return;
    QVERIFY(dialog->Label3->text().isEmpty());
    QVERIFY(dialog->Estado->isHidden());
    MessageBoxRecorder boxes;
    auto* widget = dialog->TabSheet3->findChild<QWidget*>(field);
    QVERIFY(widget);
    widget->setFocus();
    // A list has no text to type into. The Down key moves it from OFF to the next item, and that
    // is the user's change.
    if (auto* list = qobject_cast<QComboBox*>(widget))
        QTest::keyClick(list, Qt::Key_Down);
    else
        QTest::keyClicks(widget, QStringLiteral("5"));
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Valores modificados"));
    QVERIFY(dialog->Estado->isVisible());
    QVERIFY(dialog->BotonActualizar->isEnabled());
    QVERIFY(boxes.isEmpty());
}

void TestFormPropInst::rangeCheckedOnChange_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: accepted
    const QString range = QStringLiteral("Este valor debe estar comprendido entre 0 y 3000");
    // The accepted rows sit on the two limits, 0 and 3000, and the refused numbers are the first
    // beyond them, -1 and 3001, so a limit off by one fails in one of the rows.
    QTest::newRow("IN1 3000") << "IN1"
                              << "3000" << QString();
    QTest::newRow("IN2 0") << "IN2"
                           << "0" << QString();
    QTest::newRow("IN1 3001") << "IN1"
                              << "3001" << range;
    QTest::newRow("IN2 -1") << "IN2"
                            << "-1" << range;
    QTest::newRow("IN1 letters") << "IN1"
                                 << "12a"
                                 << "'12a' no es un valor entero válido";
    QTest::newRow("IN2 decimal") << "IN2"
                                 << "2.5"
                                 << "'2.5' no es un valor entero válido";
    QTest::newRow("IN1 empty") << "IN1"
                               << ""
                               << "'' no es un valor entero válido";
}

void TestFormPropInst::rangeCheckedOnChange() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    showValuesPage();
    if (QTest::currentTestFailed()) return;
    TEditKbr* edit = valueField(field);
    QVERIFY(edit);
    MessageBoxRecorder boxes;
    const bool accepted = message.isEmpty();
    // Start from the other state, so that the button's change shows: an
    // accepted value corrects one refused (the field keeps the focus), a
    // refused one takes the focus from another field.
    if (accepted) {
        // 9999 is refused at once and disables the write button, so the accepted value that
        // follows has something to undo. This also adds a box, which is why the count is taken
        // afterwards.
        edit->setText(QStringLiteral("9999"));
        QVERIFY(!dialog->BotonActualizar->isEnabled());
    } else {
        dialog->SP1->setFocus();
    }
    // The label is emptied after the preparation, so what it shows later comes from the change
    // under test alone.
    dialog->Label3->clear();
    const qsizetype before = boxes.size();
    edit->setText(text);
    QCOMPARE(dialog->BotonActualizar->isEnabled(), accepted);
    if (accepted) {
        QCOMPARE(boxes.size(), before);
        // An accepted value in IN1 or IN2 leaves the label empty; for these two fields it is the
        // refusal that writes it.
        QVERIFY(dialog->Label3->text().isEmpty());
        return;
    }
    QCOMPARE(boxes.size(), before + 1);
    // The count taken before the change is also the index of the box it adds, whatever the
    // preparation recorded.
    QCOMPARE(boxes[before].text, message);
    // This message carries no icon, unlike the critical one shown when a closing is refused.
    QCOMPARE(boxes[before].icon, QMessageBox::NoIcon);
    // The focus started in SP1, so the refusal itself moved it to the field, with the bad text
    // kept and selected for correction.
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), text);
    QCOMPARE(edit->text(), text);
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Valores modificados"));
}

// Typed key by key, IN1 is refused at the key that takes it past 3000, once;
// the next key replaces the selected text and is accepted.
void TestFormPropInst::typingPastTheRangeIsRefusedAtThatKey() {
    showValuesPage();
    if (QTest::currentTestFailed()) return;
    MessageBoxRecorder boxes;
    dialog->IN1->setFocus();
    // The field holds 0 after prepare(). With it selected, the first key replaces it and the text
    // grows as 3, 30, 300, each within the range and so without a box.
    dialog->IN1->selectAll();
    QTest::keyClicks(dialog->IN1, QStringLiteral("300"));
    QVERIFY(boxes.isEmpty());
    QTest::keyClick(dialog->IN1, Qt::Key_1);
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("Este valor debe estar comprendido entre 0 y 3000")});
    QCOMPARE(dialog->IN1->text(), QStringLiteral("3001"));
    QCOMPARE(dialog->IN1->selectedText(), QStringLiteral("3001"));
    QVERIFY(!dialog->BotonActualizar->isEnabled());
    // The refusal left 3001 selected, so this key does not make 30017 but leaves just 7. That is
    // accepted and enables the button again, with no second box.
    QTest::keyClick(dialog->IN1, Qt::Key_7);
    QCOMPARE(dialog->IN1->text(), QStringLiteral("7"));
    QVERIFY(dialog->BotonActualizar->isEnabled());
    QCOMPARE(boxes.size(), 1);
}

void TestFormPropInst::rangeCheckedOnLeaving_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: accepted
    const QString range = QStringLiteral("Este valor debe estar comprendido entre 0 y 3000");
    QTest::newRow("DR1 5000") << "DR1"
                              << "5000" << range;
    QTest::newRow("DR2 -3") << "DR2"
                            << "-3" << range;
    QTest::newRow("DR1 letters") << "DR1"
                                 << "5a"
                                 << "'5a' no es un valor entero válido";
    QTest::newRow("DR2 3000") << "DR2"
                              << "3000" << QString();
    // IN2 appears only with a good value: a bad one would be refused when the text is set, before
    // the focus ever leaves the field.
    QTest::newRow("IN2 2999") << "IN2"
                              << "2999" << QString();
}

// DR1 and DR2 are checked when the focus leaves them (a change only marks the
// values modified); leaving IN1 or IN2 checks them again.
void TestFormPropInst::rangeCheckedOnLeaving() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    showValuesPage();
    if (QTest::currentTestFailed()) return;
    TEditKbr* edit = valueField(field);
    QVERIFY(edit);
    MessageBoxRecorder boxes;
    edit->setFocus();
    edit->setText(text);
    // Setting the text alone must stay silent even for 5000 or 5a in DR1. The button also stays
    // enabled until the field is left.
    QVERIFY(boxes.isEmpty());
    QVERIFY(dialog->BotonActualizar->isEnabled());
    dialog->Label3->clear();
    // The focus moves as it does with the Tab key, so the field loses it in the ordinary way and
    // its check on leaving runs.
    dialog->SP1->setFocus(Qt::TabFocusReason);
    if (message.isEmpty()) {
        QVERIFY(boxes.isEmpty());
        QCOMPARE(QApplication::focusWidget(), dialog->SP1);
        QVERIFY(dialog->BotonActualizar->isEnabled());
        return;
    }
    QCOMPARE(boxes.texts(), QStringList{message});
    // The focus had gone on to SP1 and is brought back to the refused field, so the bad value
    // cannot be left behind by moving on.
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), text);
    QVERIFY(!dialog->BotonActualizar->isEnabled());
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Valores modificados"));
    // Another page hides the field with the focus: no leaving, no second box.
    dialog->PageControl1->setCurrentWidget(dialog->TabSheet2);
    QCOMPARE(boxes.size(), 1);
}

void TestFormPropInst::instrumentsWindowSharesOneDialog() {
    // This window makes its own panels and its own dialog on the fixture's model; the fixture's
    // panel and dialog take no part in this test.
    TInstForm window(*model, *session);
    window.resize(800, 600);
    window.FormCreate();
    QVERIFY(window.panel(1));
    QVERIFY(window.panel(2));
    QVERIFY(window.panel(1)->PropertiesDialog);
    QCOMPARE(window.panel(1)->PropertiesDialog, window.panel(2)->PropertiesDialog);
    // findChildren() looks through everything the window owns, so a count of one also rules out a
    // spare dialog made for a panel that does not use it.
    QCOMPARE(window.findChildren<TFormPropInst*>().size(), 1);
    // Opened from the second panel, it edits the second instrument.
    TFormPropInst* shared = window.panel(2)->PropertiesDialog;
    whenModal([shared] {
        shared->ID->setText(QStringLiteral("99"));
        shared->accept();
    });
    window.panel(2)->BotonConfigClick();
    QCOMPARE(shared->NumeroAparato, 2);
    // Only the second record takes the 99; the first keeps its default address of 1. A dialog
    // still set to an earlier instrument would write to the wrong one.
    QCOMPARE(model->ArrayConfig[2].ID, quint8(99));
    QCOMPARE(model->ArrayConfig[1].ID, quint8(1));
}

void TestFormPropInst::screenshots() {
    // The line is marked open and the instrument enabled so that the third page can be turned to
    // and pictured.
    model->EstadoPuerto.Open = true;
    model->Paneles[1].Habilitado = true;
    dialog->prepare(1);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    save(dialog, QStringLiteral("prop_compact.png"));
    // The lists' widest items, to see that they show beside the arrow.
    dialog->ST1->setCurrentIndex(2);
    // The lists are set after prepare(), which puts both back to OFF.
    dialog->ST2->setCurrentIndex(1);
    dialog->BotonAvanzadasClick();
    const QList<std::pair<QWidget*, QString>> pages{
        {dialog->TabSheet1, QStringLiteral("prop_avanzadas1.png")},
        {dialog->TabSheet2, QStringLiteral("prop_avanzadas2.png")},
        {dialog->TabSheet3, QStringLiteral("prop_parametros.png")}};
    for (const auto& [page, name] : pages) {
        dialog->PageControl1->setCurrentWidget(page);
        // The page change is given the chance to be laid out and painted before the window is
        // grabbed.
        QCoreApplication::processEvents();
        save(dialog, name);
    }
    dialog->Estado->show();
    // No instrument is read here, so the status text is put in by hand to have the status area in
    // the picture.
    dialog->Label3->setText(QStringLiteral("Valores leidos"));
    save(dialog, QStringLiteral("prop_estado.png"));
    dialog->accept();
    dialog->prepare(2);
    dialog->show();
    // Closing made the dialog compact again, so this one click expands it for the controller's
    // picture.
    dialog->BotonAvanzadasClick();
    QCoreApplication::processEvents();
    save(dialog, QStringLiteral("prop_controller.png"));
    dialog->accept();
    model->EstadoPuerto.Open = false;
}

// This makes the application object that widgets need and runs the private slots as tests. The moc
// file is included below because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestFormPropInst)
#include "test_form_prop_inst.moc"
