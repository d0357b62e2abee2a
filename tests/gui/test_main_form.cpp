// The main window: menus, shared actions, toolbar, status bar and clock, the
// splash window, message 1400, the general error handler and the exit sequence.
#include "acquisition/widgets/moviracomm_lamps.h"
#include "config/config_file.h"
#include "app/widgets/forma_inicio.h"
#include "app/widgets/main_form.h"
#include "app/widgets/main_form_layout.h"
#include "app/widgets/movira_application.h"
#include "support/gui/message_box_recorder.h"
#include "support/test_paths.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

// Flattens a menu to its texts, with "-" for each separator, so one list comparison checks items,
// order and grouping. It reads the actions as they are at the call: a menu that fills itself on
// aboutToShow has to get that signal first.
QStringList menuItems(QMenu* menu) {
    QStringList items;
    const auto actions = menu->actions();
    for (QAction* a : actions)
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return items;
}

// Finds a top-level menu by its exact title and gives null when none matches. menuItems
// dereferences what it gets, so a caller that passes the result straight on must use a title the
// menu bar really has.
QMenu* menuNamed(QMainWindow& w, const QString& title) {
    const auto actions = w.menuBar()->actions();
    for (QAction* a : actions)
        if (a->text() == title) return a->menu();
    return nullptr;
}

// A window on a fresh program folder, without splash.
struct Fixture {
    // Declared before the window and so destroyed after it: the folder is removed only once the
    // window that uses its files is gone.
    QTemporaryDir home;
    std::unique_ptr<TMainForm> window;

    // iniText: a configuration file the window finds at its creation.
    explicit Fixture(const QByteArray& iniText = {}) {
        // Comes first because neither opening a file for writing nor QFile::copy creates a missing
        // parent folder.
        QDir(home.path()).mkpath(QStringLiteral("MVdatos"));
        if (!iniText.isEmpty()) {
            // The inner scope closes the file, and so flushes it, before the window is built and
            // reads it.
            QFile file(ini());
            if (file.open(QIODevice::WriteOnly)) file.write(iniText);
        }
        StartOptions options;
        options.programDir = home.path();
        options.noSplash = true;
        // A database of its own, so that StartUp opens it without the chooser.
        options.databasePath = home.filePath(QStringLiteral("MVdatos/prueba.mdb"));
        // QFile::copy never overwrites, which does no harm here because the temporary folder is
        // new for each fixture.
        QFile::copy(binPath(QStringLiteral("Modelo.mod")), options.databasePath);
        // Built last, once the configuration and the database are in place. StartUp is not called
        // here; tests that need the clock or the state after start-up call it themselves.
        window = std::make_unique<TMainForm>(options);
    }
    QString ini() const { return home.filePath(QStringLiteral("MVdatos/Movira.ini")); }
};

// Stands for any handler that fails: it throws when it gets a QEvent::User and leaves other events
// to QObject. The error handler test sends it one such event directly and one through the event
// loop.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("Fallo de conversión: 12,5x");
        return QObject::event(e);
    }
};

} // namespace

// Qt Test runs the slots in the order declared here, and a slot ending in _data feeds the rows of
// its namesake. Each test builds the windows it needs, so no window state passes between them.
// Process-wide settings do pass: the default locale set by the number format test and the USER
// variable set by the message 1400 test stay changed for the tests after them.
class TestMainForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusPanelWidths_data();
    void statusPanelWidths();
    void statusPanelsFollowTheScreen();
    void mqttPublishingFollowsItsSectionAndShowsItsProblem();
    void clockText();
    void startUpStartsTheClock();
    void twentyInstrumentsDisableTheAddButtonFromTheStart();
    void menusHoldTheItemsInOrder();
    void windowListEndsTheVentanasMenu();
    void menuAndToolbarShareOneAction();
    void toolbarButtonsAndTooltips();
    void toolButton8FillsTheBar_data();
    void toolButton8FillsTheBar();
    void toolButton8FollowsTheLampsAndButton7();
    void tiling_data();
    void tiling();
    void tileCommandsArrangeChildWindows();
    void closingWhileAcquiringAndAnsweringNoKeepsEverything();
    void closingWhileAcquiringAndAnsweringYesSaves();
    void closingWritesTheConfiguration();
    void failedSaveKeepsTheWindowOpen();
    void guardarConfiguracionErrorGoesToThePlainBox();
    void generalErrorHandlerShowsTheTextAndGoesOn();
    void numberFormatIsFixedWhateverTheLocale();
    void splashClosesByItselfAfterThreeSeconds();
    void splashFromAcercaDeStaysUntilOk();
    void message1400RestoresAMinimisedWindow();
    void missingHelpFileIsReported();
};

// The panels take 20 and 53 per cent of the screen width in whole pixels, with the fraction
// dropped. For 1366 that is 273.2 and 723.98, so 273 and 723: rounding to the nearest would give
// 724 and fail the row.
void TestMainForm::statusPanelWidths_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("panel0");
    QTest::addColumn<int>("panel1");
    QTest::newRow("1024") << 1024 << 204 << 542;
    QTest::newRow("800") << 800 << 160 << 424;
    QTest::newRow("1366 rounds down") << 1366 << 273 << 723;
    QTest::newRow("1919 rounds down") << 1919 << 383 << 1017;
}

void TestMainForm::statusPanelWidths() {
    QFETCH(int, screen);
    QFETCH(int, panel0);
    QFETCH(int, panel1);
    const PanelWidths a = statusPanelWidthsFor(screen);
    QCOMPARE(a.panel0, panel0);
    QCOMPARE(a.panel1, panel1);
}

// Without an [MQTT] section nothing is published; with one, a broker that
// cannot be reached shows its line at the right of the status bar, and the
// window goes on.
void TestMainForm::mqttPublishingFollowsItsSectionAndShowsItsProblem() {
    {
        // The block destroys this window before the one with an [MQTT] section is created.
        Fixture plain;
        QVERIFY(!plain.window->mqtt());
        QVERIFY(!plain.window->findChild<QLabel*>(QStringLiteral("MqttStatus")));
    }
    // Listening without a port number lets the system pick a free one. Once the server is closed
    // that port refuses connections, which gives a broker that fails quickly without any network.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close(); // nobody listens there now
    Fixture f("[MQTT]\nHabilitado=1\nServidor=127.0.0.1\nPuerto=" + QByteArray::number(closed) +
              "\nEstacion=ventana\n");
    QVERIFY(f.window->mqtt());
    auto* label = f.window->findChild<QLabel*>(QStringLiteral("MqttStatus"));
    QVERIFY(label);
    // The label exists as soon as the window does, but the refusal arrives through the event loop,
    // so its text has to be waited for.
    QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(QStringLiteral("MQTT: ")), 10000);
    QVERIFY(!label->isHidden());
    QVERIFY2(label->text().contains(QString::number(closed)), qPrintable(label->text()));
    // The station name from the section, "ventana", becomes part of the file name.
    QVERIFY(QFile::exists(f.home.filePath(QStringLiteral("MVdatos/mqtt-ventana.db"))));
}

void TestMainForm::statusPanelsFollowTheScreen() {
    Fixture f;
    // The expected widths come from the screen the test runs on, so the test does not depend on
    // one resolution.
    const int screen = f.window->screen()->geometry().width();
    const auto panels = f.window->statusBar()->findChildren<QLabel*>();
    // The search covers all labels below the status bar. Three is right only because this fixture
    // has no [MQTT] section, which would add the MqttStatus label.
    QCOMPARE(panels.size(), 3);
    QCOMPARE(f.window->findChild<QLabel*>(QStringLiteral("Panel0"))->width(), screen * 20 / 100);
    QCOMPARE(f.window->findChild<QLabel*>(QStringLiteral("Panel1"))->width(), screen * 53 / 100);
    QVERIFY(f.window->findChild<QLabel*>(QStringLiteral("Panel2"))->minimumWidth() >= 50);
    f.window->setStatusText(1, QStringLiteral("base.mdb"));
    QCOMPARE(f.window->statusText(1), QStringLiteral("base.mdb"));
}

void TestMainForm::clockText() {
    // Single-digit values that all differ show both the leading zeros and the order: day 5 of
    // month 3 must read 05/03, not 03/05.
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9));
    QCOMPARE(formatClock(t), QStringLiteral("Día:05/03/2024    Hora:07:08:09"));
}

void TestMainForm::startUpStartsTheClock() {
    Fixture f;
    QVERIFY(!f.window->Timer1->isActive());
    QVERIFY(f.window->StartUp());
    QVERIFY(f.window->Timer1->isActive());
    QCOMPARE(f.window->Timer1->interval(), 1000);
    // Checked with no event loop run since StartUp, so the first text is written by StartUp itself
    // and not by a tick.
    QVERIFY(f.window->statusText(2).startsWith(QStringLiteral("Día:")));
    // Cleared so that only a tick of the timer can bring the text back. The 3000 ms limit leaves
    // room for a late tick at an interval of 1000 ms.
    f.window->setStatusText(2, QString());
    QTRY_VERIFY_WITH_TIMEOUT(f.window->statusText(2).contains(QStringLiteral("    Hora:")), 3000);
}

void TestMainForm::twentyInstrumentsDisableTheAddButtonFromTheStart() {
    // The stored number is one more than the instruments there are: 21 means 20 instruments, as
    // the next line checks.
    Fixture f("[General]\ncantidad de aparatos=21\n");
    QCOMPARE(f.window->model().instrumentCount(), 20);
    QVERIFY(f.window->StartUp());
    QVERIFY(!f.window->NewInstrument->isEnabled());
    QVERIFY(!f.window->ToolButton6->isEnabled());

    // The other side of the limit: 20 in the file means 19 instruments, so one more can still be
    // added.
    Fixture nineteen("[General]\ncantidad de aparatos=20\n");
    QVERIFY(nineteen.window->StartUp());
    QVERIFY(nineteen.window->ToolButton6->isEnabled());
}

void TestMainForm::menusHoldTheItemsInOrder() {
    Fixture f;
    QStringList titles;
    const auto bar = f.window->menuBar()->actions();
    for (QAction* a : bar)
        titles << a->text();
    QCOMPARE(titles, QStringList({"Comandos", "Configuración", "Ventanas", "?"}));
    QCOMPARE(f.window->windowTitle(),
             QStringLiteral("Sistema de adquisición de datos para instrumentos MOVIRA"));

    QCOMPARE(menuItems(menuNamed(*f.window, "Comandos")),
             QStringList({"Cargar base", "Guardar configuración", "Adquirir datos",
                          "Terminar adquisición", "-", "Salir"}));
    QCOMPARE(menuItems(menuNamed(*f.window, "Configuración")),
             QStringList({"Configurar adquisición", "Nivel de acceso", "Opciones"}));
    // The last separator has nothing after it because aboutToShow has not been emitted; the open
    // windows are listed below it when the menu is about to show.
    QCOMPARE(menuItems(menuNamed(*f.window, "Ventanas")),
             QStringList({"Cacada", "Vertical", "Horizontal", "-", "Tabla combinada", "Eventos",
                          "-"}));
    QCOMPARE(menuItems(menuNamed(*f.window, "?")), QStringList({"Ayuda", "-", "Acerca de..."}));

    // Hidden at start; the access level shows them.
    QVERIFY(!f.window->Configurar->isVisible());
    QVERIFY(!f.window->Opciones->isVisible());
    QVERIFY(f.window->Nivel1->isVisible());
    // The window has not been shown yet: the maximised state is already set by its creation.
    QVERIFY(f.window->windowState() & Qt::WindowMaximized);
}

void TestMainForm::windowListEndsTheVentanasMenu() {
    Fixture f;
    f.window->show();
    QMenu* windows = menuNamed(*f.window, "Ventanas");
    auto* child = new QWidget;
    child->setWindowTitle(QStringLiteral("Tabla Instrumento1"));
    QMdiSubWindow* sub = f.window->mdiArea->addSubWindow(child);
    sub->show();
    // Emitted by hand, since the window list is brought up to date on this signal and the test
    // never opens the menu.
    Q_EMIT windows->aboutToShow();
    QCOMPARE(menuItems(windows).last(), QStringLiteral("&1 Tabla Instrumento1"));
    // The seven fixed entries, separators included, plus one open window.
    QCOMPARE(menuItems(windows).size(), 8);

    // Deleting the subwindow also deletes the widget inside it. The next signal must then drop its
    // entry and not add to the old list, which brings the menu back to seven.
    delete sub;
    Q_EMIT windows->aboutToShow();
    QCOMPARE(menuItems(windows).size(), 7);
}

void TestMainForm::menuAndToolbarShareOneAction() {
    Fixture f;
    TMainForm& w = *f.window;
    QCOMPARE(w.ToolButton1->defaultAction(), w.Comenzar);
    QCOMPARE(w.ToolButton3->defaultAction(), w.Terminar);
    QVERIFY(menuNamed(w, "Comandos")->actions().contains(w.Terminar));

    QVERIFY(w.Comenzar->isEnabled() && w.ToolButton1->isEnabled());
    QVERIFY(!w.Terminar->isEnabled() && !w.ToolButton3->isEnabled());
    // Only the action is changed; the button follows because it is its default action. Enabling or
    // disabling belongs on the action, so that menu and toolbar cannot disagree.
    w.Terminar->setEnabled(true);
    QVERIFY(w.ToolButton3->isEnabled());
    w.Comenzar->setEnabled(false);
    QVERIFY(!w.ToolButton1->isEnabled());
    QVERIFY(!w.ToolButton7->isEnabled());
    QVERIFY(w.ToolButton6->isEnabled());

    // Triggering from the button runs the same handler as the menu item (its
    // chooser, answered here with "&Cancelar").
    QSignalSpy spy(w.TablaMultiple, &QAction::triggered);
    // Queued before the click because the click does not return while the modal chooser is open.
    // The timer fires inside the chooser's own event loop and closes it; queued afterwards, it
    // would never get to run.
    QTimer::singleShot(0, &w, [] {
        if (QWidget* chooser = QApplication::activeModalWidget()) chooser->close();
    });
    w.ToolButton5->click();
    QCOMPARE(spy.count(), 1);
}

void TestMainForm::toolbarButtonsAndTooltips() {
    Fixture f;
    TMainForm& w = *f.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QList<QPair<QToolButton*, QString>> buttons = {
        {w.ToolButton1, "Adquirir datos"},    {w.ToolButton3, "Terminar adquisición"},
        {w.ToolButton5, "Tabla combinada"},   {w.ToolButton2, "Config"},
        {w.ToolButton6, "Nuevo Instrumento"}, {w.ToolButton7, "Eliminar último instrumento"}};
    // Starts below zero so that a first button at x = 0 still passes the comparison.
    int lastX = -1;
    for (const auto& [button, tip] : buttons) {
        QCOMPARE(button->toolTip(), tip);
        QCOMPARE(button->size(), QSize(50, 36));
        QVERIFY(!button->icon().isNull());
        QVERIFY(button->x() > lastX); // left to right in the order of the bar
        lastX = button->x();
    }
    QCOMPARE(w.ToolButton4->width(), 131);
    QVERIFY(w.ToolButton4->x() > lastX);
    QVERIFY(w.Image1->isHidden());
    QVERIFY(!w.Herramientas->isMovable());
}

void TestMainForm::toolButton8FillsTheBar_data() {
    QTest::addColumn<int>("bar");
    QTest::addColumn<bool>("lamps");
    QTest::addColumn<bool>("button7");
    QTest::addColumn<int>("expected");
    // 1000 - 150 - 131 - 96 (Image1)
    QTest::newRow("neither") << 1000 << false << false << 623;
    // Against the 623 of the first row, the lamps cost 96 (527), button 7 costs 150 (473) and the
    // two together 246 (377).
    QTest::newRow("lamps") << 1000 << true << false << 527;
    QTest::newRow("button 7") << 1000 << false << true << 473;
    QTest::newRow("both") << 1000 << true << true << 377;
    // The same deductions leave 300 - 150 - 131 - 96 - 246 = -323, which has to come out as 0
    // because a widget cannot have a negative width.
    QTest::newRow("narrow bar never negative") << 300 << true << true << 0;
}

void TestMainForm::toolButton8FillsTheBar() {
    QFETCH(int, bar);
    QFETCH(bool, lamps);
    QFETCH(bool, button7);
    QFETCH(int, expected);
    QCOMPARE(toolButton8Width(bar, 131, 96, lamps, button7), expected);
}

void TestMainForm::toolButton8FollowsTheLampsAndButton7() {
    Fixture f;
    TMainForm& w = *f.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Works out the expected width from the bar as it is at the moment of the call, so the checks
    // hold on any screen and after the resize below. 131 is the width of ToolButton4.
    auto rule = [&w](bool lamps, bool button7) {
        return toolButton8Width(w.Herramientas->width(), 131, w.Image1->width(), lamps, button7);
    };
    QVERIFY(w.ModComm1Lamps->isHidden()); // hidden except while acquiring
    // The real width changes only when the layout runs, so it is waited for. The maximum width,
    // checked below with a plain comparison, must be right as soon as the visibility changes.
    QTRY_COMPARE(w.ToolButton8->width(), rule(false, true));

    // The rule caps the separator; where the bar is too short for the rule
    // (some buttons hidden) the separator gives way rather than the window.
    w.ModComm1.setVisible(true); // as the start of acquisition does
    QVERIFY(!w.ModComm1Lamps->isHidden());
    QCOMPARE(w.ToolButton8->maximumWidth(), rule(true, true));
    QTRY_COMPARE(w.ToolButton8->width(), rule(true, true));
    w.ToolButton7->hide(); // as the "Operador" level does
    QCOMPARE(w.ToolButton8->maximumWidth(), rule(true, false));
    w.ModComm1.setVisible(false);
    w.ToolButton7->show();
    QCOMPARE(w.ToolButton8->maximumWidth(), rule(false, true));
    QTRY_COMPARE(w.ToolButton8->width(), rule(false, true));

    // The window starts maximised, so it has to leave that state before it is given a size.
    w.showNormal();
    w.resize(700, 400);
    QTRY_COMPARE(w.Herramientas->width(), 700);
    QTRY_COMPARE(w.ToolButton8->width(), rule(false, true));
}

void TestMainForm::tiling_data() {
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QRect>>("expected");
    const QList<QRect> none;
    // A width of 100 does not divide by three: the spare pixel goes to the first column, 34 + 33 +
    // 33. Each column starts where the one before ends, at 10, 44 and 77, so there are no gaps or
    // overlaps.
    QTest::newRow("vertical: columns")
        << Qt::Vertical << 3
        << QList<QRect>{QRect(10, 20, 34, 50), QRect(44, 20, 33, 50), QRect(77, 20, 33, 50)};
    // Here the height of 50 leaves two spare pixels, which go to the first two rows: 17 + 17 + 16,
    // starting at 20, 37 and 54.
    QTest::newRow("horizontal: rows")
        << Qt::Horizontal << 3
        << QList<QRect>{QRect(10, 20, 100, 17), QRect(10, 37, 100, 17), QRect(10, 54, 100, 16)};
    // With no child window the result is an empty list, and the division by the count must not be
    // reached.
    QTest::newRow("no window") << Qt::Vertical << 0 << none;
}

void TestMainForm::tiling() {
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, count);
    QFETCH(QList<QRect>, expected);
    QCOMPARE(tileRects(QRect(10, 20, 100, 50), count, orientation), expected);
}

void TestMainForm::tileCommandsArrangeChildWindows() {
    Fixture f;
    f.window->showNormal();
    f.window->resize(800, 600);
    QMdiArea* area = f.window->mdiArea;
    QList<QMdiSubWindow*> subs;
    for (int i = 0; i < 2; ++i) {
        subs << area->addSubWindow(new QWidget);
        subs.last()->show();
    }
    // The viewport has its real size only once the window is on screen, and the checks below
    // compare with that size.
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QRect viewport = area->viewport()->rect();

    f.window->findChild<QAction*>(QStringLiteral("Vertical"))->trigger();
    QCOMPARE(subs[0]->geometry().height(), viewport.height());
    // QRect::right() is x + width - 1, the last column inside the rectangle, so two windows that
    // just touch satisfy this.
    QVERIFY(subs[1]->x() >= subs[0]->geometry().right());

    f.window->findChild<QAction*>(QStringLiteral("Horizontal"))->trigger();
    QCOMPARE(subs[0]->geometry().width(), viewport.width());
    QVERIFY(subs[1]->y() >= subs[0]->geometry().bottom());
}

void TestMainForm::closingWhileAcquiringAndAnsweringNoKeepsEverything() {
    Fixture f;
    f.window->show();
    // Only the flag is set and no acquisition runs; it is enough to make the window ask before
    // closing.
    f.window->model().Adquiriendo = true;
    MessageBoxRecorder boxes(QMessageBox::No);

    // close() gives false when the window refuses the close event. A refusal must also leave no
    // trace, so the configuration file must not have been written.
    QVERIFY(!f.window->close());
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->model().Adquiriendo);
    QVERIFY(!QFile::exists(f.ini()));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Question);
    QCOMPARE(boxes[0].title, QStringLiteral("ATENCION: PREGUNTA!!!"));
    QCOMPARE(boxes[0].text,
             QStringLiteral("El sistema está en línea y adquiriendo datos en este momento. Desea "
                            "salir y terminar la adquisición?"));
    // Cleared so that the fixture does not destroy a window that still claims to be acquiring.
    f.window->model().Adquiriendo = false;
}

void TestMainForm::closingWhileAcquiringAndAnsweringYesSaves() {
    Fixture f;
    f.window->show();
    f.window->model().Adquiriendo = true;
    MessageBoxRecorder boxes(QMessageBox::Yes);
    QVERIFY(f.window->close());
    QVERIFY(QFile::exists(f.ini()));
    // Just the question: a failed save would have added a second box.
    QCOMPARE(boxes.size(), 1);
    f.window->model().Adquiriendo = false;
}

void TestMainForm::closingWritesTheConfiguration() {
    Fixture f;
    f.window->show();
    MessageBoxRecorder boxes(QMessageBox::Ok);
    QVERIFY(f.window->close());
    QVERIFY(boxes.isEmpty()); // nothing asked when not acquiring

    // What was written reads back as the defaults with one instrument.
    InstrumentModel reread;
    // Read into a separate model, so the values come from the file and not from the memory of the
    // window that wrote it.
    reread.RutaIni = f.ini();
    CargarIni(reread);
    // One instrument is stored as 2, by the same one-more rule as in the twenty instruments test.
    // Its configuration is at index 1.
    QCOMPARE(int(reread.CantidadAparatos), 2);
    QCOMPARE(reread.ArrayConfig[1].Titulo, QStringLiteral("Instrumento1"));
}

void TestMainForm::failedSaveKeepsTheWindowOpen() {
    QTemporaryDir home;
    // MVdatos is a file: nothing can be written under it, not even by root.
    QFile blocker(home.filePath(QStringLiteral("MVdatos")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StartOptions options;
    options.programDir = home.path();
    options.noSplash = true;
    TMainForm w(options);
    w.show();
    // Kept from before the attempt, to show that a save that fails leaves the settings in memory
    // as they were.
    const QString port = w.model().Config.Puerto;
    const int count = w.model().CantidadAparatos;
    MessageBoxRecorder boxes(QMessageBox::Ok);

    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    // Nothing is being acquired, so no question is asked and the only box is the error.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::NoIcon); // the general handler's plain box
    QVERIFY(!boxes[0].text.isEmpty());
    QCOMPARE(w.model().Config.Puerto, port);
    QCOMPARE(int(w.model().CantidadAparatos), count);
}

void TestMainForm::guardarConfiguracionErrorGoesToThePlainBox() {
    QTemporaryDir home;
    StartOptions options;
    options.programDir = home.filePath(QStringLiteral("missing/folder"));
    options.noSplash = true;
    TMainForm w(options);
    MessageBoxRecorder boxes(QMessageBox::Ok);
    // MVdatos does not exist under this program folder, so the file cannot be created and the
    // error has to end in a box, not in a crash.
    w.SaveSettings->trigger();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);

    // With the folder there, the same command writes the file.
    QDir().mkpath(home.filePath(QStringLiteral("missing/folder/MVdatos")));
    w.SaveSettings->trigger();
    // Still the one box from the failed attempt: the save that works shows none.
    QCOMPARE(boxes.size(), 1);
    QVERIFY(QFile::exists(w.model().RutaIni));
}

void TestMainForm::generalErrorHandlerShowsTheTextAndGoesOn() {
    MessageBoxRecorder boxes(QMessageBox::Ok);
    Thrower thrower;
    QEvent direct(QEvent::User);
    // The exception has to be caught inside this call, otherwise the lines below would not run.
    // That is the work of the application object, which is why main() creates a MoviraApplication.
    QCoreApplication::sendEvent(&thrower, &direct);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(boxes[0].title, QCoreApplication::applicationName());
    QCOMPARE(boxes[0].text, QStringLiteral("Fallo de conversión: 12,5x"));

    // Through the event loop as well: the loop goes on to the next event.
    bool later = false;
    // A posted event belongs to the queue, which deletes it, so it must come from new. The event
    // sent directly above can live on the stack.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTimer::singleShot(0, &thrower, [&later] { later = true; });
    QTRY_VERIFY(later);
    QCOMPARE(boxes.size(), 2);
}

void TestMainForm::numberFormatIsFixedWhateverTheLocale() {
    // German swaps the two signs, with a comma for decimals and a point for groups, so any part of
    // the format still taken from the default locale would show.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MoviraApplication::setNumberFormat();
    // Created after the call because a QLocale copies the default at its construction.
    QLocale locale;
    QCOMPARE(locale.decimalPoint(), QStringLiteral("."));
    QCOMPARE(locale.groupSeparator(), QStringLiteral(","));
    // The group separator is defined as a comma but is not used when writing: 1234.5 must not
    // become 1,234.5.
    QCOMPARE(locale.toString(1234.5, 'f', 1), QStringLiteral("1234.5"));
    // strtod follows the locale of the C library, not QLocale, so it needs its own check. With a
    // decimal comma in force it would stop at the point and give 12.
    QCOMPARE(std::strtod("12.75", nullptr), 12.75);
}

void TestMainForm::splashClosesByItselfAfterThreeSeconds() {
    TFormaInicio splash;
    QCOMPARE(splash.Timer1->interval(), 3000);
    // Creating the splash does not start its timer; whoever shows it decides. Started, as below,
    // it closes by itself; left alone, as from "Acerca de...", it waits for OK.
    QVERIFY(!splash.Timer1->isActive());
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.OkButton->text(), QStringLiteral("OK"));

    splash.Timer1->start();
    QElapsedTimer clock;
    clock.start();
    // Blocks until the timer closes the splash. Nobody clicks here, so a timer that failed to
    // close it would hang the test.
    splash.exec();
    QVERIFY(clock.elapsed() >= 3000);
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(!splash.Timer1->isActive());
}

void TestMainForm::splashFromAcercaDeStaysUntilOk() {
    Fixture f;
    f.window->show();
    bool stayed = false;
    // Set before the trigger below, which does not return while the splash is open. 3500 ms is
    // past the 3000 ms after which a running timer would have closed it. The timer must be
    // precise: a coarse one may be off by 5 per cent, and firing at 3325 ms would fail the check
    // on the elapsed time.
    QTimer::singleShot(3500, Qt::PreciseTimer, f.window.get(), [&] {
        TFormaInicio* splash = f.window->SplashWindow;
        stayed = splash && splash->isVisible() && !splash->Timer1->isActive();
        // Also what ends the wait: the click closes the splash and lets the trigger return.
        if (splash) splash->OkButton->click();
    });
    QElapsedTimer clock;
    clock.start();
    f.window->findChild<QAction*>(QStringLiteral("AcercaDe"))->trigger();
    QVERIFY(stayed);
    QVERIFY(clock.elapsed() >= 3500);
    // The window keeps its splash after it closes, hidden but still valid to look at.
    QVERIFY(!f.window->SplashWindow->isVisible());
}

void TestMainForm::message1400RestoresAMinimisedWindow() {
    // A private channel name, so another Movira of this user is not disturbed.
    qputenv("USER",
            QByteArray("prueba-1400-") + QByteArray::number(QCoreApplication::applicationPid()));
    // Created after USER is set, so that it listens under the private name the socket connects to.
    Fixture f;
    f.window->showMinimized();
    // Minimising may take effect later, at the window system's pace. Without this wait the last
    // checks could pass on a window that was never minimised.
    QTRY_VERIFY(f.window->isMinimized());

    QLocalSocket socket;
    socket.connectToServer(TMainForm::messageServerName());
    QVERIFY(socket.waitForConnected(2000));
    socket.write("1400");
    QVERIFY(socket.waitForBytesWritten(2000));
    // The window is in this same process and can read the message only while the event loop runs,
    // which this wait provides.
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->isMinimized(), 5000);
    QVERIFY(f.window->windowState() & Qt::WindowMaximized); // restored as it was
}

void TestMainForm::missingHelpFileIsReported() {
    Fixture f;
    MessageBoxRecorder boxes(QMessageBox::Ok);
    // The fixture's program folder is new and holds no help file, so the command cannot find one.
    f.window->findChild<QAction*>(QStringLiteral("Ayuda"))->trigger();
    QCOMPARE(boxes.size(), 1);
    // A critical box with its own text, unlike the box without an icon that the general error
    // handler shows.
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QVERIFY(boxes[0].text.contains(QStringLiteral("QUALIX.HLP")));
}

// Written out because QTEST_MAIN would create a plain QApplication, while the tests need the error
// handling of MoviraApplication.
int main(int argc, char** argv) {
    MoviraApplication app(argc, argv);
    // Many tests close or destroy their only window. With the default setting that could ask the
    // application to quit and end the event loops that later tests wait in.
    app.setQuitOnLastWindowClosed(false);
    TestMainForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_form.moc"
