// The instruments window: tiling, creation of the panels from the settings,
// adding and removing instruments (also while polls run), the type chooser and
// the main window's add and remove commands.
#include "acquisition/acquisition.h"
#include "acquisition/acquisition_session.h"
#include "acquisition/poll.h"
#include "app/widgets/main_form.h"
#include "instruments/widgets/alarma.h"
#include "instruments/widgets/forma_elegir.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/gauge.h"
#include "gui/window_registry.h"
#include "instruments/widgets/inst_form.h"
#include "instruments/widgets/panel_parts.h"
#include "support/gui/message_box_recorder.h"
#include "support/test_paths.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

// The panels are tiled edge to edge, so the expected positions below are whole multiples of these
// two.
constexpr int W = TFormaInstP::Width;
constexpr int H = TFormaInstP::Height;

// A model, a serial component and an instruments window whose tiling width
// holds exactly `perRow` panels.
struct Window {
    // Members are destroyed in reverse order: the form goes first, then the session and the
    // component it was given, and the model last. Keep the model on top.
    InstrumentModel model;
    TMoviraComm comm;
    AcquisitionSession session{model, comm};
    std::unique_ptr<TInstForm> form;

    // The width lost to the frame and the scroll bar is measured, not assumed: after a first
    // resize it is width() less usableWidth(). Adding it to the target makes the usable width
    // perRow panels plus 5 spare pixels, too few for one more panel.
    explicit Window(int perRow = 3) {
        form = std::make_unique<TInstForm>(model, session);
        form->resize(800, 700);
        const int target = perRow * W + 5;
        form->resize(form->width() + target - form->usableWidth(), 700);
    }
    // The panel must exist, as its pointer is used unchecked; for a removed number ask
    // form->panel(n) instead.
    QPoint position(int n) const { return form->panel(n)->pos(); }
};

// Presses OK or Cancel of the type chooser as soon as it shows.
void answerChooser(bool programmer, bool accept) {
    // Call this before the action that opens the chooser, since that action blocks until the
    // dialog closes. The timer then fires inside the dialog's own event loop. One call answers one
    // chooser, and the timer deletes itself afterwards.
    auto* attempt = new QTimer;
    attempt->setInterval(10);
    QObject::connect(attempt, &QTimer::timeout, [attempt, programmer, accept] {
        auto* d = qobject_cast<TFormaElegir*>(QApplication::activeModalWidget());
        // While no chooser is the active modal window the timer just tries again at its next tick,
        // 10 ms later.
        if (!d) return;
        attempt->stop();
        attempt->deleteLater();
        if (programmer) d->Programador->click();
        (accept ? d->BitBtn1 : d->BitBtn2)->click();
    });
    attempt->start();
}

// A main window on a fresh program folder whose configuration holds `count`
// instruments, sized before its start-up as a screen of that size leaves it.
struct MainWindow {
    // Declared before the form so that it is destroyed after it: the folder with the settings and
    // the database outlives the window that uses them.
    QTemporaryDir home;
    std::unique_ptr<TMainForm> form;

    MainWindow(int count, QSize size) {
        QDir(home.path()).mkpath(QStringLiteral("MVdatos"));
        QFile ini(home.filePath(QStringLiteral("MVdatos/Movira.ini")));
        // The stored quantity is one more than the number of instruments, because element 0 of the
        // arrays is counted too: for 3 instruments the file says 4.
        if (ini.open(QIODevice::WriteOnly))
            ini.write(
                QStringLiteral("[General]\ncantidad de aparatos=%1\n").arg(count + 1).toLatin1());
        ini.close();
        StartOptions options;
        options.programDir = home.path();
        options.noSplash = true;
        options.databasePath = home.filePath(QStringLiteral("MVdatos/prueba.mdb"));
        QFile::copy(binPath(QStringLiteral("Modelo.mod")), options.databasePath);
        form = std::make_unique<TMainForm>(options);
        // A maximised window would take the screen's size when shown and lose the one asked for
        // here.
        form->setWindowState(Qt::WindowNoState);
        form->resize(size);
    }
};

// The buttons of a panel's bar that an operator presses.
QList<QPushButton*> barButtons(const TFormaInstP* p) {
    // These are the buttons that everyPanelReachable() looks for after scrolling.
    return {p->Hab, p->Adquirir, p->BotonTabla, p->BotonConfig};
}

// Where `w` is not inside the part of `area` that shows, or empty. Mapping
// ignores clipping, so each clipping ancestor is checked on its own.
QString outside(const QWidget* w, const QWidget* area) {
    // mapTo() needs `area` to be an ancestor of `w`. The whole rectangle must fit: a button cut by
    // a single pixel is reported, with its place and both sizes in the message.
    const QRect r(w->mapTo(area, QPoint(0, 0)), w->size());
    if (area->rect().contains(r)) return {};
    return QStringLiteral("%1 at %2,%3 %4x%5 outside %6 %7x%8")
        .arg(w->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(area->objectName())
        .arg(area->width())
        .arg(area->height());
}

} // namespace

// Each test builds its own window and model, so the tests share no state and can run in any order
// or alone.
class TestInstForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelRows();
    void removingTheFirstOfARowGivesBackItsPlace();
    void removingAfterARowClosedGoesBackToTheEndOfThePreviousRow();
    void newPanelFollowsType();
    void reusedNumberStartsFromScratch();
    void twentyInstrumentsAtMost();
    void createFromSettings();
    void askingForBatchDoesNotResumeRecording();
    void removeAsksAndDeletes();
    void deleteErrorPropagates();
    void removeWhileAcquiring();
    void chooseType();
    void mainMenuButtons();
    void everyPanelReachable_data();
    void everyPanelReachable();
};

// Seven panels at three to a row make rows of 3, 3 and 1. The eighth would go to the second column
// of the third row, which is what nextPanelAt() must say.
void TestInstForm::panelRows() {
    Window v(3);
    QCOMPARE(v.form->windowTitle(), QStringLiteral("Instrumentos"));
    QCOMPARE(v.form->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    for (int i = 0; i < 7; ++i)
        v.form->AparatoCreate(ProgrammerType);
    // The count includes the unused element 0, so seven instruments read as 8.
    QCOMPARE(v.model.CantidadAparatos.load(), quint8(8));
    const QList<QPoint> expected = {{0, 0}, {W, 0},     {2 * W, 0}, {0, H},
                                    {W, H}, {2 * W, H}, {0, 2 * H}};
    for (int n = 1; n <= 7; ++n)
        QCOMPARE(v.position(n), expected[n - 1]);
    QCOMPARE(v.form->nextPanelAt().x(), W);
    QCOMPARE(v.form->nextPanelAt().y(), 2 * H);
    QCOMPARE(v.form->rowEnd(), 3 * W);
    // No panel is ever partly under the right edge.
    for (int n = 1; n <= 7; ++n)
        QVERIFY(v.form->panel(n)->geometry().right() < v.form->usableWidth());
    // The content grows with the rows, so the window scrolls to the last one.
    QVERIFY(v.form->widget()->minimumHeight() >= 3 * H + 12);
}

// The fourth panel opens the second row. Removing it must leave the cursor at the start of that
// row, so that the next instrument lands on the same spot.
void TestInstForm::removingTheFirstOfARowGivesBackItsPlace() {
    MessageBoxRecorder boxes(QMessageBox::No);
    Window v(3);
    for (int i = 0; i < 4; ++i)
        v.form->AparatoCreate(ControllerType);
    QCOMPARE(v.position(4), QPoint(0, H));
    QCOMPARE(v.form->RemoveLast(), 4);
    QVERIFY(!v.form->panel(4));
    QCOMPARE(v.model.CantidadAparatos.load(), quint8(4));
    v.form->AparatoCreate(ControllerType);
    QCOMPARE(v.position(4), QPoint(0, H));
}

// Here the cursor has already moved on to a row that holds no panel. Stepping back one panel width
// from x = 0 would give a negative place; it has to return to the third column of the first row,
// at 2 * W.
void TestInstForm::removingAfterARowClosedGoesBackToTheEndOfThePreviousRow() {
    Window v(3);
    for (int i = 0; i < 3; ++i)
        v.form->AparatoCreate(ControllerType);
    // The row closed after the third panel: the cursor waits at the next row.
    QCOMPARE(v.form->nextPanelAt().x(), 0);
    QCOMPARE(v.form->nextPanelAt().y(), H);
    QCOMPARE(v.form->RemoveLast(), 3);
    QCOMPARE(v.form->nextPanelAt().x(), 2 * W);
    QCOMPARE(v.form->nextPanelAt().y(), 0);
    v.form->AparatoCreate(ControllerType);
    QCOMPARE(v.position(3), QPoint(2 * W, 0));
    // Removing down to none brings the cursor back to the origin.
    for (int n = 3; n >= 1; --n)
        QCOMPARE(v.form->RemoveLast(), n);
    QCOMPARE(v.form->nextPanelAt().x(), 0);
    QCOMPARE(v.form->nextPanelAt().y(), 0);
    // With no instrument left RemoveLast() returns 0 and the count stays at 1, the element 0 that
    // is never removed.
    QCOMPARE(v.form->RemoveLast(), 0);
    QCOMPARE(v.model.CantidadAparatos.load(), quint8(1));
}

// The two types are created side by side, so that each check on one panel has its counterpart on
// the other.
void TestInstForm::newPanelFollowsType() {
    Window v;
    v.form->AparatoCreate(ProgrammerType);
    v.form->AparatoCreate(ControllerType);
    TFormaInstP* prog = v.form->panel(1);
    TFormaInstP* ctrl = v.form->panel(2);
    QVERIFY(prog && ctrl);
    QCOMPARE(v.model.ArrayConfig[1].Tipo, quint8(ProgrammerType));
    QCOMPARE(v.model.ArrayConfig[2].Tipo, quint8(ControllerType));
    QVERIFY(v.model.Avanzadas1[1].PCheckNProg && v.model.Avanzadas1[1].PCheckTemp);
    QVERIFY(!v.model.Avanzadas1[2].PCheckNProg && !v.model.Avanzadas1[2].PCheckNSeg &&
            !v.model.Avanzadas1[2].PCheckTemp);
    // isHidden() is asked and not isVisible(): the window is never shown here, so isVisible()
    // would be false for every child whatever the panel had decided.
    for (QWidget* w : {static_cast<QWidget*>(prog->NProg), static_cast<QWidget*>(prog->NSeg),
                       static_cast<QWidget*>(prog->Temp)})
        QVERIFY(!w->isHidden());
    QCOMPARE(prog->Potencia->y(), 140);
    for (QWidget* w : {static_cast<QWidget*>(ctrl->NProg), static_cast<QWidget*>(ctrl->NSeg),
                       static_cast<QWidget*>(ctrl->Temp), static_cast<QWidget*>(ctrl->Label5)})
        QVERIFY(w->isHidden());
    // On a controller the programmer's fields are hidden and Potencia is placed relative to
    // SetPoint, while on a programmer it stays at the fixed height checked above.
    QCOMPARE(ctrl->Potencia->y(), ctrl->SetPoint->y() + 46);
    // A new instrument starts disabled, titled after its number, addressed by it.
    QCOMPARE(ctrl->title(), QStringLiteral("Instrumento2"));
    QCOMPARE(ctrl->Unidad->text(), QStringLiteral("ºC"));
    QCOMPARE(v.model.Paneles[2].Direccion, quint8(2));
    QVERIFY(!v.model.Paneles[2].Habilitado);
    QVERIFY(!v.model.ArrayConfig[2].Habilitado);
    QVERIFY(!v.model.ArrayConfig[2].SalvarTabla);
    QVERIFY(!ctrl->Adquirir->isEnabled());
    QCOMPARE(ctrl->GroupBox4->titleColor(), QColor(128, 128, 128));
    QCOMPARE(ctrl->Tag(), 2);
    // Every array keeps one element more than the count.
    QCOMPARE(v.model.ArrayConfig.size(), std::size_t(v.model.CantidadAparatos + 1));
}

// The record of instrument 2 is filled with leftovers, then the instrument is removed and its
// number used again. Creation has to write the defaults over all of them, or the new instrument
// would inherit another one's title, address or failure state.
void TestInstForm::reusedNumberStartsFromScratch() {
    Window v;
    v.form->AparatoCreate(ControllerType);
    v.form->AparatoCreate(ControllerType);
    v.model.ArrayConfig[2].Titulo = QStringLiteral("Viejo");
    v.model.ArrayConfig[2].ID = 9;
    v.model.Avanzadas1[2].VActual = 1;
    v.model.Paneles[2].EnFalla = true;
    v.model.Paneles[2].NombrePartida = QStringLiteral("P1");
    v.form->RemoveLast();
    v.form->AparatoCreate(ProgrammerType);
    QCOMPARE(v.model.ArrayConfig[2].Titulo, QStringLiteral("Instrumento2"));
    QCOMPARE(v.model.ArrayConfig[2].ID, quint8(2));
    QCOMPARE(v.model.Avanzadas1[2].VActual, 4096);
    QVERIFY(!v.model.Paneles[2].EnFalla);
    QVERIFY(v.model.Paneles[2].NombrePartida.isEmpty());
}

// Five panels to a row put the twentieth at index 19: column 19 % 5 = 4 and row 19 / 5 = 3, hence
// 4 * W and 3 * H at the end.
void TestInstForm::twentyInstrumentsAtMost() {
    Window v(5);
    for (int i = 0; i < 20; ++i)
        v.form->AparatoCreate(i % 2);
    QCOMPARE(v.model.CantidadAparatos.load(), quint8(21));
    QVERIFY(v.form->panel(20));
    // Beyond the limit the call is ignored without an error: neither the count nor the panels
    // change.
    v.form->AparatoCreate(ControllerType);
    QCOMPARE(v.model.CantidadAparatos.load(), quint8(21));
    QVERIFY(!v.form->panel(21));
    QCOMPARE(v.position(20), QPoint(4 * W, 3 * H));
}

// FormCreate() builds the panels from records already in the model, the way a loaded configuration
// leaves them, while AparatoCreate() starts from defaults.
void TestInstForm::createFromSettings() {
    Window v(2);
    // The count comes first, 4 for three instruments, and ActualizarMemoria() then sizes the
    // arrays to it. Only after that do the elements written below exist.
    v.model.CantidadAparatos = 4;
    v.model.ActualizarMemoria();
    v.model.CargandoConfig = true;
    // With this off, an instrument saved as recording resumes: the button of panel 1 must offer to
    // stop. The next test covers the other setting.
    v.model.Config.Pedir_Partida = false;
    v.model.ArrayConfig[1].Tipo = ControllerType;
    v.model.ArrayConfig[1].Titulo = QStringLiteral("Horno A");
    v.model.ArrayConfig[1].Unidad = QStringLiteral("ºF");
    v.model.ArrayConfig[1].Habilitado = true;
    v.model.ArrayConfig[1].SalvarTabla = true;
    // An address different from the instrument's number shows that Direccion is taken from the
    // saved ID.
    v.model.ArrayConfig[1].ID = 11;
    v.model.ArrayConfig[2].Tipo = ProgrammerType;
    v.model.ArrayConfig[2].Habilitado = false;
    v.model.Avanzadas1[2].PCheckAl4 = false;
    v.model.ArrayConfig[3].Tipo = ControllerType;
    // Leftovers of an earlier run: FormCreate() must set the counter back to 0 and clear Grabar,
    // even though this instrument is saved as recording.
    v.model.ContadorBarrido[1] = 33;
    v.model.Paneles[1].Grabar = true;
    v.form->FormCreate();

    QVERIFY(!v.model.CargandoConfig);
    TFormaInstP* p1 = v.form->panel(1);
    TFormaInstP* p2 = v.form->panel(2);
    QVERIFY(p1 && p2 && v.form->panel(3));
    QCOMPARE(v.position(2), QPoint(W, 0));
    // With two panels to a row the third one starts the second row.
    QCOMPARE(v.position(3), QPoint(0, H));
    QCOMPARE(p1->title(), QStringLiteral("Horno A"));
    QCOMPARE(p1->Unidad->text(), QStringLiteral("ºF"));
    QCOMPARE(p1->Adquirir->text(), QStringLiteral("No Adquirir"));
    QVERIFY(v.model.Paneles[1].Habilitado);
    QVERIFY(p1->valorActual->isEnabled());
    QCOMPARE(v.model.Paneles[1].Direccion, quint8(11));
    QVERIFY(!v.model.Paneles[1].Grabar);
    QCOMPARE(v.model.ContadorBarrido[1], 0);
    QVERIFY(!v.model.Avanzadas1[1].PCheckNProg);
    QVERIFY(p1->NProg->isHidden());
    QVERIFY(!v.model.Paneles[2].Habilitado);
    QVERIFY(!p2->valorActual->isEnabled());
    QVERIFY(!p2->NProg->isHidden());
    QVERIFY(p2->Alarma4->isHidden());
    QVERIFY(p2->StaticText3->isHidden());
}

// When a batch has to be asked for, the saved recording flag is cleared at start-up and the button
// offers to start again, so recording waits for the operator.
void TestInstForm::askingForBatchDoesNotResumeRecording() {
    Window v;
    v.model.CantidadAparatos = 2;
    v.model.ActualizarMemoria();
    v.model.Config.Pedir_Partida = true;
    v.model.ArrayConfig[1].SalvarTabla = true;
    v.form->FormCreate();
    QVERIFY(!v.model.ArrayConfig[1].SalvarTabla);
    QCOMPARE(v.form->panel(1)->Adquirir->text(), QStringLiteral("Adquirir"));
}

void TestInstForm::removeAsksAndDeletes() {
    MessageBoxRecorder boxes(QMessageBox::No);
    Window v;
    QList<int> deleted;
    // The callback stands in for the database and notes which instrument's values would be
    // deleted.
    v.form->DeleteValues = [&deleted](int m) { deleted << m; };
    v.form->AparatoCreate(ControllerType);
    v.form->AparatoCreate(ControllerType);
    QWidget keys;
    keys.show();
    WindowRegistry windows;
    v.form->setWindowRegistry(&windows);
    windows.setTableWindow(2, &keys);

    boxes.setAnswer(QMessageBox::No);
    // Removal and question are two steps: RemoveLast() takes the panel away and returns its
    // number, and AskToDelete() then asks about that number. One recorded text after both calls
    // shows that the question comes once.
    const int m = v.form->RemoveLast();
    v.form->AskToDelete(m);
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("¿Desea que se borren los valores capturados del "
                                        "instrumento?")});
    QVERIFY(deleted.isEmpty());
    QVERIFY(keys.isVisible());

    // The number 2 is used again, and the window registered for it is still there because the
    // answer was No. Yes must now both delete the values and close that window.
    v.form->AparatoCreate(ControllerType);
    boxes.setAnswer(QMessageBox::Yes);
    v.form->AskToDelete(v.form->RemoveLast());
    QCOMPARE(deleted, QList<int>{2});
    QVERIFY(!keys.isVisible()); // its own close handling ran

    // Without a database there is nothing to delete; the answer changes nothing.
    v.form->DeleteValues = nullptr;
    v.form->AskToDelete(v.form->RemoveLast());
    QCOMPARE(v.model.CantidadAparatos.load(), quint8(1));
}

// AskToDelete() lets the callback's exception through to its caller. The instrument is gone by
// then, since the removal came before the question, and it is not put back.
void TestInstForm::deleteErrorPropagates() {
    MessageBoxRecorder boxes(QMessageBox::Yes);
    Window v;
    v.form->DeleteValues = [](int) { throw std::runtime_error("no such table: INSTRUMENTO1"); };
    v.form->AparatoCreate(ControllerType);
    const int m = v.form->RemoveLast();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, v.form->AskToDelete(m));
    QCOMPARE(v.model.CantidadAparatos.load(), quint8(1)); // already removed
}

// Polls run through the real worker while instruments come and go on the GUI
// thread. Every poll looks its panel up at the moment of use; the sanitizer
// would report any touch of a destroyed panel or a moved array.
void TestInstForm::removeWhileAcquiring() {
    MessageBoxRecorder boxes(QMessageBox::No);
    Window v(4);
    // New instruments start disabled, so each one is switched on by its own button handler.
    for (int i = 0; i < 4; ++i) {
        v.form->AparatoCreate(ControllerType);
        v.form->panel(i + 1)->HabClick();
    }
    int polls = 0;
    int withPanel = 0;
    // The callback captures no panel pointer: it asks the form by number each time, because the
    // panel may have been destroyed and created again since the last poll.
    TAdquirirThread worker(v.model, [&](int n) {
        ++polls;
        PanelReading l;
        l.Instrument = n;
        l.valorActual = QString::number(polls);
        if (TFormaInstP* p = v.form->panel(n)) {
            ++withPanel;
            p->showReading(l);
        }
    });
    // No real port is opened; the flags are set by hand, and before the run starts, so that the
    // worker finds them ready.
    v.model.Config.TiempoScan = 0;
    v.model.EstadoPuerto.Open = true;
    v.model.Adquiriendo = true;
    worker.startRun();

    int cycles = 0;
    QTimer changes;
    changes.setInterval(2);
    QObject::connect(&changes, &QTimer::timeout, [&] {
        // Even ticks remove and odd ticks add, so the number of instruments swings between 4 and 3
        // and there is always one left to poll.
        if (cycles++ % 2 == 0) {
            const int m = v.form->RemoveLast();
            // In a lambda a failed QVERIFY leaves only the lambda: the test is marked as failed,
            // but the loop outside goes on.
            QVERIFY(!v.form->panel(m));
        } else {
            v.form->AparatoCreate(ControllerType);
            // The newest instrument has the number count less one: with four instruments the count
            // is 5 and the panel is 4.
            v.form->panel(v.model.CantidadAparatos - 1)->HabClick();
        }
    });
    changes.start();
    // The wait runs the event loop, without which the timer would not fire. Both limits must be
    // reached, so that neither the changes nor the polls can have stood still.
    QTRY_VERIFY_WITH_TIMEOUT(cycles >= 200 && polls >= 200, 20000);
    changes.stop();
    // The order matters: first no more changes, then the flag down, then the end of the run. The
    // counters are compared only after that.
    v.model.Adquiriendo = false;
    worker.endRun();
    QCOMPARE(withPanel, polls); // the hand-over never offered a missing instrument
    QVERIFY(v.model.CantidadAparatos >= 4);
}

// The chooser is driven without being shown: clicks on its buttons work all the same, and result()
// tells how it ended.
void TestInstForm::chooseType() {
    Window v;
    {
        TFormaElegir chooser(*v.form);
        QCOMPARE(chooser.windowTitle(), QStringLiteral("Equipo"));
        QVERIFY(chooser.Controlador->isChecked());
        QVERIFY(!chooser.Programador->isChecked());
        QCOMPARE(chooser.Programador->text(), QStringLiteral("Programmer"));
        QCOMPARE(chooser.BitBtn1->text(), QStringLiteral("&Aceptar"));
        QCOMPARE(chooser.BitBtn2->text(), QStringLiteral("&Cancelar"));
        // The two check boxes exclude each other, though unlike radio buttons both can be off, as
        // the second block shows.
        chooser.Programador->click();
        QVERIFY(!chooser.Controlador->isChecked());
        QVERIFY(chooser.Programador->isChecked());
        chooser.Controlador->click();
        QVERIFY(chooser.Controlador->isChecked());
        QVERIFY(!chooser.Programador->isChecked());
        chooser.Programador->click();
        chooser.BitBtn1->click();
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
    }
    // Accepting the dialog creates the instrument itself; the test never calls AparatoCreate().
    QCOMPARE(v.model.ArrayConfig[1].Tipo, quint8(ProgrammerType));
    {
        // Unchecking the one checked box leaves none: a controller.
        TFormaElegir chooser(*v.form);
        chooser.Controlador->click();
        QVERIFY(!chooser.Controlador->isChecked() && !chooser.Programador->isChecked());
        chooser.BitBtn1->click();
    }
    QCOMPARE(v.model.ArrayConfig[2].Tipo, quint8(ControllerType));
    {
        TFormaElegir chooser(*v.form);
        chooser.BitBtn2->click();
        QCOMPARE(chooser.result(), int(QDialog::Rejected));
    }
    // Two accepted choosers and one cancelled make two instruments, so the count is 3.
    QCOMPARE(v.model.CantidadAparatos.load(), quint8(3));
}

void TestInstForm::mainMenuButtons() {
    MessageBoxRecorder boxes(QMessageBox::No);
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("MVdatos"));
    StartOptions options;
    options.programDir = home.path();
    options.noSplash = true;
    // A database of its own, so that StartUp opens it without the chooser.
    options.databasePath = home.filePath(QStringLiteral("MVdatos/prueba.mdb"));
    QFile::copy(binPath(QStringLiteral("Modelo.mod")), options.databasePath);
    TMainForm f(options);
    // The size is set before StartUp() because the instruments window is created and its panels
    // tiled there.
    f.resize(1000, 700);
    QVERIFY(f.StartUp());
    QVERIFY(f.InstrumentsWindow);
    auto* sub = qobject_cast<QMdiSubWindow*>(f.InstrumentsWindow->parentWidget());
    QVERIFY(sub);
    QCOMPARE(sub->windowTitle(), QStringLiteral("Instrumentos"));
    // The window fills the MDI area (not yet shown: its inner rectangle), not
    // the main window's outer size, which reaches under the status bar.
    QCOMPARE(sub->geometry(), QRect(QPoint(0, 0), f.mdiArea->contentsRect().size()));
    QVERIFY(sub->height() < 700 - f.statusBar()->sizeHint().height());
    // The panels were tiled for that size: five to a row, less the frame and a scroll bar.
    QVERIFY2(f.InstrumentsWindow->usableWidth() > 5 * W &&
                 f.InstrumentsWindow->usableWidth() < sub->width(),
             qPrintable(QString::number(f.InstrumentsWindow->usableWidth())));
    QVERIFY(f.Timer1->isActive());
    // A program folder without a configuration starts with one instrument.
    QCOMPARE(f.model().CantidadAparatos.load(), quint8(2));
    QVERIFY(f.InstrumentsWindow->panel(1));
    QVERIFY(f.NewInstrument->isEnabled());
    QVERIFY(f.RemoveInstrument->isEnabled());
    // The only instrument goes, and the remove command must be disabled with it.
    f.ToolButton7Click();
    QVERIFY(!f.InstrumentsWindow->panel(1));
    QVERIFY(!f.RemoveInstrument->isEnabled());

    answerChooser(true, false); // cancel adds nothing
    f.ToolButton6Click();
    QCOMPARE(f.model().CantidadAparatos.load(), quint8(1));
    QVERIFY(!f.RemoveInstrument->isEnabled());

    // Twenty rounds from none reach the limit. Only the first asks for a programmer; the others
    // accept the chooser as it opens, with the controller checked. The answer is armed anew in
    // each round, before the click.
    for (int i = 0; i < 20; ++i) {
        answerChooser(i == 0, true);
        f.ToolButton6Click();
    }
    QCOMPARE(f.model().CantidadAparatos.load(), quint8(21));
    QCOMPARE(f.model().ArrayConfig[1].Tipo, quint8(ProgrammerType));
    // At twenty instruments adding is disabled, and the first removal below must enable it again.
    QVERIFY(!f.NewInstrument->isEnabled());
    QVERIFY(f.RemoveInstrument->isEnabled());

    QList<int> deleted;
    f.DeleteInstrumentValues = [&deleted](int m) { deleted << m; };
    boxes.setAnswer(QMessageBox::Yes);
    f.ToolButton7Click();
    QCOMPARE(deleted, QList<int>{20});
    QVERIFY(f.NewInstrument->isEnabled());
    boxes.setAnswer(QMessageBox::No);
    // The other nineteen are removed with No as the answer, so the list still holds just the 20
    // while the count falls to 1.
    for (int i = 0; i < 19; ++i)
        f.ToolButton7Click();
    QCOMPARE(deleted, QList<int>{20});
    QCOMPARE(f.model().CantidadAparatos.load(), quint8(1));
    QVERIFY(!f.RemoveInstrument->isEnabled());

    // Closing the instruments window only minimises it.
    sub->close();
    QVERIFY(f.InstrumentsWindow);
    QCOMPARE(f.mdiArea->subWindowList().count(), 1);
}

// Two screen sizes by three counts give six rows: a single panel, a few, and the full twenty that
// need scrolling most.
void TestInstForm::everyPanelReachable_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("count");
    for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024)})
        for (const int count : {1, 3, 20})
            QTest::addRow("%dx%d, %d", screen.width(), screen.height(), count) << screen << count;
}

// The instruments window lies inside the MDI area's viewport, above the status
// bar, and each panel's buttons come into view when its window is scrolled to
// it; the last panel's with the window scrolled to the bottom.
void TestInstForm::everyPanelReachable() {
    QFETCH(QSize, screen);
    QFETCH(int, count);
    MessageBoxRecorder boxes(QMessageBox::No);
    MainWindow w(count, screen);
    QVERIFY(w.form->StartUp());
    // Geometry is final only once the window is exposed and its layouts have run; the size is then
    // compared to be sure that showing it changed nothing.
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QCOMPARE(w.form->size(), screen);
    TInstForm* form = w.form->InstrumentsWindow;
    QVERIFY(form);
    QCOMPARE(w.form->model().instrumentCount(), count);
    QWidget* mdiViewport = w.form->mdiArea->viewport();
    // The names serve only the messages of outside(), which identifies widgets by object name.
    mdiViewport->setObjectName(QStringLiteral("mdiViewport"));
    form->viewport()->setObjectName(QStringLiteral("instrumentsViewport"));
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    QVERIFY(sub);
    QVERIFY2(outside(sub, mdiViewport).isEmpty(), qPrintable(outside(sub, mdiViewport)));
    // Both rectangles are mapped to the main window, as they can be compared only in the same
    // coordinates.
    const QRect status(w.form->statusBar()->mapTo(w.form.get(), QPoint(0, 0)),
                       w.form->statusBar()->size());
    const QRect shown(mdiViewport->mapTo(w.form.get(), QPoint(0, 0)), mdiViewport->size());
    QVERIFY(!shown.intersects(status));

    // Each button is tested against both viewports: one can lie inside the scrolled area while the
    // MDI area cuts that area off. A failure ends this call only, so the later panels are still
    // checked.
    const auto check = [&](const TFormaInstP* p) {
        for (const QPushButton* b : barButtons(p))
            for (const QWidget* area : {form->viewport(), mdiViewport})
                QVERIFY2(outside(b, area).isEmpty(),
                         qPrintable(QStringLiteral("panel %1: ").arg(p->Tag()) + outside(b, area)));
    };
    // The bottom position is checked before the loop, which moves the scroll bar itself.
    form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
    check(form->panel(count));
    for (int n = 1; n <= count; ++n) {
        // With margins of 0 the window scrolls no further than needed to show Panel1, so nothing
        // beyond it is brought into view as a favour.
        form->ensureWidgetVisible(form->panel(n)->Panel1, 0, 0);
        check(form->panel(n));
    }
}

QTEST_MAIN(TestInstForm)
#include "test_inst_form.moc"
