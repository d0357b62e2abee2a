// Access levels over the real windows: the level dialog (passwords, their
// change, the pause after wrong ones), the options dialog, and what each level
// shows, hides, enables and disables in the main window, the instrument
// properties dialog and the communication dialog.
#include "config/config_file.h"
#include "config/password_hash.h"
#include "app/widgets/conf_opciones.h"
#include "app/widgets/forma_com.h"
#include "app/widgets/main_form.h"
#include "app/widgets/niveldeacceso1.h"
#include "instruments/widgets/form_prop_inst.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/input_box.h"
#include "instruments/widgets/inst_form.h"
#include "support/gui/message_box_recorder.h"
#include "support/test_app_context.h"
#include "support/test_paths.h"
#include "touch/widgets/edit_kbr.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// initTestCase creates this folder and screenshots() fills it.
const QString ShotDir = QStringLiteral("/tmp/shots");
const QString WrongPassword = QStringLiteral("Contraseña incorrecta");
const QString CurrentFirst =
    QStringLiteral("Debe ingresar la contraseña actual en el cuadro para poder luego cambiarla");

// Runs step once the modal loop started by the next call is running.
void whenModal(std::function<void()> step) {
    // The zero timer fires only when an event loop runs. The step must therefore be queued before
    // the call that opens the dialog, because that call does not return until the dialog closes. A
    // QVERIFY inside a step returns from the step, not from the test.
    QTimer::singleShot(0, qApp, std::move(step));
}

// A program folder with a configuration file and a database of its own, and
// the main window started on it.
struct Program {
    // Declared before the window so that it is destroyed after it: the folder is removed only once
    // the window using it is gone.
    QTemporaryDir home;
    std::unique_ptr<TMainForm> window;

    // Without text no configuration file is written, so the program starts on its defaults. The
    // database is a copy of the template, which keeps the original unchanged by the tests.
    explicit Program(const QByteArray& iniText = {}) {
        QDir(home.path()).mkpath(QStringLiteral("MVdatos"));
        if (!iniText.isEmpty()) {
            QFile file(ini());
            if (file.open(QIODevice::WriteOnly)) file.write(iniText);
        }
        QFile::copy(binPath(QStringLiteral("Modelo.mod")), database());
    }
    QString ini() const { return home.filePath(QStringLiteral("MVdatos/Movira.ini")); }
    QString database() const { return home.filePath(QStringLiteral("MVdatos/prueba.mdb")); }

    // Starts (or starts again, as after a restart) the program on the folder.
    TMainForm& start() {
        // The old window goes before the new one is built, so two never share the folder.
        // References returned by an earlier start() are dead from here on.
        window.reset();
        StartOptions options;
        options.programDir = home.path();
        options.noSplash = true;
        options.databasePath = database();
        window = std::make_unique<TMainForm>(options);
        // The function returns a reference, so the QVERIFY macros, which return nothing, cannot be
        // used. qFatal ends the whole run instead.
        if (!window->StartUp()) qFatal("start-up failed");
        return *window;
    }
    // Reads the file afresh at each call and gives empty bytes if it cannot be opened, so a test
    // sees only what has been saved.
    QByteArray iniText() const {
        QFile file(ini());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The level dialog of the main window, answered as a person would: choose,
// type, then press a button of the dialog.
void chooseLevel(TMainForm& w, int choice, const QString& typed, bool ok = true) {
    whenModal([&w, choice, typed, ok] {
        TNiveldeacceso1* d = w.Niveldeacceso1;
        QVERIFY(d && d->isVisible());
        // The choice comes before the text because changing the choice empties the box.
        d->ComboBox1->setCurrentIndex(choice);
        d->Edit1->setText(typed);
        (ok ? d->BitBtn2 : d->BitBtn1)->click();
    });
    // Returns once the queued step has closed the dialog, so the caller can check the level
    // straight away.
    w.Nivel1Execute();
}

QString hashedPassword(const QString& password) {
    return makePasswordVerifier(password, 10);
}

// The extra lines follow the [General] keys directly, so keys given without a section heading of
// their own belong to [General].
QByteArray iniWithPasswords(const QString& advanced, const QString& engineering,
                            const QByteArray& more = {}) {
    return "[General]\nPassword_Avanzado=" + hashedPassword(advanced).toLatin1() +
           "\nPassword_Ingenieria=" + hashedPassword(engineering).toLatin1() + "\n" + more;
}

// A control of the table of levels, by the name its window gives it.
struct Control {
    // Four functions put widgets and actions behind one face, so levelTable can set and read
    // either kind without knowing which it has.
    std::function<bool()> shown;
    std::function<void(bool)> show;
    std::function<bool()> enabled;
    std::function<void(bool)> enable;
};

// Uses isHidden() because isVisible() is also false for a child whose window is not on screen,
// which would make a shown control look hidden.
Control widgetControl(QWidget* w) {
    return {[w] { return !w->isHidden(); }, [w](bool on) { w->setVisible(on); },
            [w] { return w->isEnabled(); }, [w](bool on) { w->setEnabled(on); }};
}

// An action keeps its own visible flag whatever window holds it, so isVisible() can be read
// directly here.
Control actionControl(QAction* a) {
    return {[a] { return a->isVisible(); }, [a](bool on) { a->setVisible(on); },
            [a] { return a->isEnabled(); }, [a](bool on) { a->setEnabled(on); }};
}

} // namespace

// Small dialogs are tested alone on a TestAppContext, while anything that spans start-up, the
// saved file or several windows runs a whole Program in a temporary folder. Modal dialogs are
// driven by steps queued beforehand with whenModal, and message boxes are caught by a
// MessageBoxRecorder, whose list grows through a test, so the counts checked are running totals.
class TestAccessLevels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void levelDialogShowsThePasswordOnlyAboveOperator();
    void levelDialogStaysCentredWhenItsSizeChanges();
    void noPasswordsEmptyBoxGrantsEngineering();
    void clearPasswordOfAnOlderFileGrantsAndIsStoredHashed();
    void wrongPasswordLeavesTheLevel();
    void changingAPassword();
    void fiveWrongPasswordsPauseTheTries();
    void levelKeptOnlyWhenAsked();
    void optionsShowTheSettingsInForce();
    void retryingLatchedInstrumentsIsOffUntilTurnedOn();
    void optionsOkSwitchesEveryRecordingOff();
    void levelTable_data();
    void levelTable();
    void propertiesDialogFollowsTheLevelWhenOpened();
    void screenshots();
    void cleanupTestCase();

private:
    // Made by the first row of levelTable and kept for the rows after it. It is the only state
    // shared between test functions.
    std::unique_ptr<Program> m_tableProgram;
};

void TestAccessLevels::initTestCase() {
    // Saving a picture does not create missing folders, so the folder has to exist before
    // screenshots() runs.
    QDir().mkpath(ShotDir);
}

void TestAccessLevels::levelDialogShowsThePasswordOnlyAboveOperator() {
    TestAppContext app;
    TNiveldeacceso1 d(app.model);
    QCOMPARE(d.windowTitle(), QStringLiteral("Nivel de Acceso"));
    QCOMPARE(d.ComboBox1->count(), 3);
    QCOMPARE(d.ComboBox1->itemText(0), QStringLiteral("Operador"));
    QCOMPARE(d.ComboBox1->itemText(1), QStringLiteral("Avanzado"));
    QCOMPARE(d.ComboBox1->itemText(2), QStringLiteral("Ingenieria"));
    QCOMPARE(d.ComboBox1->currentIndex(), 0);
    QCOMPARE(d.Button1->text(), QStringLiteral("Cambiar contraseña"));
    QVERIFY(d.Edit1->isHidden());
    QVERIFY(d.Button1->isHidden());
    // The box never shows what is typed, and no on-screen keyboard echoes it.
    QCOMPARE(d.Edit1->echoMode(), QLineEdit::Password);
    QVERIFY(!d.Edit1->ShowKbr());

    // The order covers a move between the two password levels, one down to Operador and one back
    // up. It ends on 2, which the last check of this test expects.
    for (const int choice : {1, 2, 0, 2}) {
        d.Edit1->setText(QStringLiteral("escrito"));
        d.ComboBox1->setCurrentIndex(choice);
        QVERIFY(d.Edit1->text().isEmpty()); // every new choice empties the box
        // The dialog has not been shown yet, so the test reads the hidden flag of each control and
        // not its visibility on screen.
        QCOMPARE(d.Edit1->isHidden(), choice == 0);
        QCOMPARE(d.Button1->isHidden(), choice == 0);
    }

    // Whatever way it closes, no typed password stays in the box.
    d.show();
    d.Edit1->setText(QStringLiteral("escrito"));
    // BitBtn1 is the cancelling button of this dialog and BitBtn2 the accepting one.
    d.BitBtn1->click();
    QVERIFY(d.Edit1->text().isEmpty());
    d.show();
    d.Edit1->setText(QStringLiteral("escrito"));
    // Escape closes the dialog without a click on any button, so the clearing cannot depend on the
    // buttons' own handlers.
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QVERIFY(d.Edit1->text().isEmpty());
    QCOMPARE(d.ComboBox1->currentIndex(), 2); // the last choice is kept
}

// The password rows come and go with the choice: the dialog grows and
// shrinks about its middle, which stays on its parent's.
void TestAccessLevels::levelDialogStaysCentredWhenItsSizeChanges() {
    TestAppContext app;
    QWidget parent;
    parent.setGeometry(40, 30, 600, 420);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    TNiveldeacceso1 d(app.model, &parent);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QPoint centre = parent.frameGeometry().center();
    // One pixel of difference is allowed because the centre is in whole pixels and shifts by
    // rounding when a height turns from even to odd.
    const auto centred = [&] { return (d.frameGeometry().center() - centre).manhattanLength() <= 1; };
    // Moves and resizes may take effect only after events have been handled, so the position is
    // polled and not read once.
    QTRY_VERIFY(centred());
    // Taken while Operador is chosen, with the password rows hidden. Each round must come back to
    // exactly this size.
    const QSize small = d.size();
    // Repeated because a small drift per change would stay within the one-pixel tolerance once but
    // add up over three rounds.
    for (int round = 0; round < 3; ++round) {
        d.ComboBox1->setCurrentIndex(2); // the password rows show
        // Waits for the growth first, since the dialog would still pass as centred at its old
        // size.
        QTRY_VERIFY(d.height() > small.height());
        QTRY_VERIFY2(centred(), qPrintable(QStringLiteral("%1,%2 after growing")
                                               .arg(d.frameGeometry().center().x())
                                               .arg(d.frameGeometry().center().y())));
        d.ComboBox1->setCurrentIndex(0);
        QTRY_COMPARE(d.size(), small);
        QTRY_VERIFY(centred());
    }
}

void TestAccessLevels::noPasswordsEmptyBoxGrantsEngineering() {
    Program p;
    TMainForm& w = p.start();
    QCOMPARE(w.model().Config.Nivel, OperatorLevel);
    MessageBoxRecorder boxes;
    // With no password stored, an empty box counts as the match, even for the highest level.
    chooseLevel(w, 2, QString());
    QVERIFY(boxes.isEmpty());
    QCOMPARE(w.model().Config.Nivel, EngineeringLevel);
    // This button is shown only at Ingenieria, so it tells that the windows were updated and not
    // just the number in the model.
    QVERIFY(!w.ToolButton6->isHidden()); // NivelNuevo ran

    // Something typed where no password is set is no match.
    chooseLevel(w, 1, QStringLiteral("algo"));
    QCOMPARE(boxes.texts(), QStringList{WrongPassword});
    QCOMPARE(w.model().Config.Nivel, EngineeringLevel);

    // Back to Operador, no password needed; a cancelled dialog changes nothing.
    chooseLevel(w, 0, QString());
    QCOMPARE(w.model().Config.Nivel, OperatorLevel);
    // The last argument presses the cancelling button. The empty box would have granted Ingenieria
    // here, so only the cancel keeps the level at Operador.
    chooseLevel(w, 2, QString(), false);
    QCOMPARE(w.model().Config.Nivel, OperatorLevel);
    QVERIFY(w.ToolButton6->isHidden());
}

void TestAccessLevels::clearPasswordOfAnOlderFileGrantsAndIsStoredHashed() {
    Program p("[General]\nPassword_Avanzado=clave vieja\nPassword_Ingenieria=Ing\n");
    TMainForm& w = p.start();
    // The clear passwords are replaced in memory during start-up, before anything has been saved.
    QCOMPARE(passwordForm(w.model().Config.Password_Avanzado), PasswordForm::Pbkdf2);
    QCOMPARE(passwordForm(w.model().Config.Password_Ingenieria), PasswordForm::Pbkdf2);

    MessageBoxRecorder boxes;
    chooseLevel(w, 1, QStringLiteral("clave vieja"));
    QCOMPARE(w.model().Config.Nivel, AdvancedLevel);
    chooseLevel(w, 2, QStringLiteral("ing")); // case matters
    QCOMPARE(w.model().Config.Nivel, AdvancedLevel);
    chooseLevel(w, 2, QStringLiteral("Ing"));
    QCOMPARE(w.model().Config.Nivel, EngineeringLevel);
    // Three tries and one message: only "ing" in lower case was refused.
    QCOMPARE(boxes.texts(), QStringList{WrongPassword});

    w.SaveSettingsExecute();
    const QByteArray saved = p.iniText();
    QVERIFY(!saved.contains("clave vieja"));
    // The equals sign and the line end are part of the search because the key Password_Ingenieria
    // itself contains "Ing".
    QVERIFY(!saved.contains("=Ing\n"));
    QVERIFY(saved.contains("Password_Avanzado=pbkdf2-sha256$"));

    // Started again from the saved file, the same password still opens the level.
    TMainForm& again = p.start();
    chooseLevel(again, 1, QStringLiteral("clave vieja"));
    QCOMPARE(again.model().Config.Nivel, AdvancedLevel);
}

void TestAccessLevels::wrongPasswordLeavesTheLevel() {
    Program p(iniWithPasswords(QStringLiteral("a1"), QStringLiteral("i3"),
                               "Mantener_Nivel=1\nNivel=3\n"));
    TMainForm& w = p.start();
    // The stored level 3 is restored without asking for a password, because Mantener_Nivel is 1.
    QCOMPARE(w.model().Config.Nivel, EngineeringLevel);
    MessageBoxRecorder boxes;
    // Going down from Ingenieria to Avanzado also needs the password of the level chosen.
    chooseLevel(w, 1, QStringLiteral("mal"));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, WrongPassword);
    QCOMPARE(w.model().Config.Nivel, EngineeringLevel);
    QVERIFY(w.Niveldeacceso1->Edit1->text().isEmpty());
    QVERIFY(!w.ToolButton6->isHidden());
    // "a1" is right for Avanzado but is tried on Ingenieria, so each level must be checked against
    // its own password only.
    chooseLevel(w, 2, QStringLiteral("a1")); // the other level's password
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(w.model().Config.Nivel, EngineeringLevel);
}

void TestAccessLevels::changingAPassword() {
    TestAppContext app;
    app.model.Config.Password_Avanzado = hashedPassword(QStringLiteral("viejo"));
    app.model.Config.Password_Ingenieria = hashedPassword(QStringLiteral("ing"));
    app.model.Config.Nivel = AdvancedLevel;
    TNiveldeacceso1 d(app.model);
    // Sets the work done for a new password to the same low figure hashedPassword uses, so the
    // change below is quick.
    d.gate().setIterations(10);
    MessageBoxRecorder boxes;
    QStringList titles;
    // An empty optional stands for a cancelled prompt, and a filled one for the text entered.
    std::optional<QString> answer;
    ScopedInputBoxHook prompt([&](const QString& title, const QString&, const QString& initial) {
        titles << title;
        // A prompt that opens with text already in it is answered with "leaked", which would be
        // taken as the new password and fail the checks below.
        if (!initial.isEmpty()) return std::optional<QString>(QStringLiteral("leaked"));
        return answer;
    });

    // Cancelling the prompt keeps the old password.
    const QString before = app.model.Config.Password_Avanzado;
    d.ComboBox1->setCurrentIndex(1);
    d.Edit1->setText(QStringLiteral("viejo"));
    d.Button1->click();
    QCOMPARE(titles, QStringList{QStringLiteral("Ingrese nueva contraseña para Avanzado")});
    QCOMPARE(app.model.Config.Password_Avanzado, before);
    QVERIFY(d.Edit1->text().isEmpty());

    // Accepted: kept only as a fresh verifier of the new text.
    answer = QStringLiteral("nuevo");
    // The cancelled change emptied the box, so the current password has to be typed again.
    d.Edit1->setText(QStringLiteral("viejo"));
    d.Button1->click();
    QCOMPARE(passwordForm(app.model.Config.Password_Avanzado), PasswordForm::Pbkdf2);
    // Tested in both directions: the new text opens the stored verifier and the old one no longer
    // does.
    QVERIFY(checkPassword(QStringLiteral("nuevo"), app.model.Config.Password_Avanzado));
    QVERIFY(!checkPassword(QStringLiteral("viejo"), app.model.Config.Password_Avanzado));
    QCOMPARE(app.model.Config.Nivel, AdvancedLevel); // a change never moves the level

    // Without the right current password: a message, nothing asked, nothing changed.
    const QString changed = app.model.Config.Password_Avanzado;
    // "viejo" is wrong for both choices: it has just been replaced for Avanzado and was never the
    // password of Ingenieria.
    for (const int choice : {1, 2}) {
        d.ComboBox1->setCurrentIndex(choice);
        d.Edit1->setText(QStringLiteral("viejo"));
        d.Button1->click();
    }
    QCOMPARE(boxes.texts(), QStringList({CurrentFirst, CurrentFirst}));
    // Still the two prompts from before, the cancelled one and the accepted one, so neither
    // refusal asked for a new password.
    QCOMPARE(titles.size(), 2);
    QCOMPARE(app.model.Config.Password_Avanzado, changed);

    // Ingenieria, and an empty entry clears its password.
    answer = QString();
    // The loop above left the choice on Ingenieria, so only the password is typed.
    d.Edit1->setText(QStringLiteral("ing"));
    d.Button1->click();
    QCOMPARE(titles.last(), QStringLiteral("Ingrese nueva contraseña para Ingenieria"));
    // An accepted empty text is an answer, unlike a cancel, and leaves the level with no password
    // at all.
    QVERIFY(app.model.Config.Password_Ingenieria.isEmpty());
    QVERIFY(d.Edit1->text().isEmpty());
    QCOMPARE(boxes.size(), 2);
}

void TestAccessLevels::fiveWrongPasswordsPauseTheTries() {
    TestAppContext app;
    app.model.Config.Password_Ingenieria = hashedPassword(QStringLiteral("ing"));
    qint64 ms = 0;
    // The dialog reads the time through this function, so the test moves it forward by adding to
    // ms and does not have to wait.
    TNiveldeacceso1 d(app.model, nullptr, [&ms] { return ms; });
    MessageBoxRecorder boxes;
    // One complete try. The dialog closes even when the password is refused, so each try has to
    // show it again.
    const auto tryPassword = [&](const QString& typed) {
        d.show();
        d.ComboBox1->setCurrentIndex(2);
        d.Edit1->setText(typed);
        d.BitBtn2->click();
        QVERIFY(!d.isVisible());
    };
    // The first four wrong tries bring only the usual message. The fifth, below, starts the 30
    // second pause.
    for (int i = 0; i < 4; ++i)
        tryPassword(QStringLiteral("mal"));
    QCOMPARE(boxes.texts(), QStringList(4, WrongPassword));
    tryPassword(QStringLiteral("mal"));
    QCOMPARE(boxes[4].text, QStringLiteral("Demasiados intentos fallidos. Espere 30 segundos."));

    // The right password, or a password change, waits for the pause to end.
    ms += 20000;
    // 20 of the 30 seconds have passed, so the message counts 10 left, and the right password is
    // not accepted yet.
    tryPassword(QStringLiteral("ing"));
    QCOMPARE(boxes[5].text, QStringLiteral("Demasiados intentos fallidos. Espere 10 segundos."));
    QCOMPARE(app.model.Config.Nivel, OperatorLevel);
    d.ComboBox1->setCurrentIndex(2);
    d.Edit1->setText(QStringLiteral("ing"));
    d.Button1->click();
    // Changing a password goes through the same pause. Otherwise the button could be used to go on
    // trying passwords.
    QVERIFY(boxes[6].text.startsWith(QStringLiteral("Demasiados intentos fallidos.")));

    ms += 10000;
    // The clock now stands at 30000 ms, the very end of the pause, and the try is accepted. The
    // two refused during the pause did not prolong it.
    tryPassword(QStringLiteral("ing"));
    // No new message since the seventh, so this try was granted without any box.
    QCOMPARE(boxes.size(), 7);
    QCOMPARE(app.model.Config.Nivel, EngineeringLevel);
}

void TestAccessLevels::levelKeptOnlyWhenAsked() {
    Program p("[General]\nMantener_Nivel=1\nNivel=3\n");
    TMainForm& w = p.start();
    QCOMPARE(w.model().Config.Nivel, EngineeringLevel);
    QVERIFY(!w.ToolButton6->isHidden());

    // "Mantener nivel de acceso" off: the next start is at Operador, though
    // the file still holds the level.
    whenModal([&w] {
        QVERIFY(w.Conf_Opciones->isVisible());
        QVERIFY(w.Conf_Opciones->CheckBox2->isChecked());
        // Clears the option through the dialog, and OK carries it to the configuration. The save
        // after the dialog closes writes it to the file.
        w.Conf_Opciones->CheckBox2->setChecked(false);
        w.Conf_Opciones->BitBtn1->click();
    });
    w.OpcionesExecute();
    w.SaveSettingsExecute();
    // The leading line break ties the match to the start of a line, so the key Mantener_Nivel
    // cannot satisfy it.
    QVERIFY(p.iniText().contains("\nNivel=3"));
    TMainForm& again = p.start();
    QCOMPARE(again.model().Config.Nivel, OperatorLevel);
    QVERIFY(again.ToolButton2->isHidden());
    QVERIFY(again.ToolButton6->isHidden());
    QVERIFY(!again.Opciones->isVisible());

    // A level the program never sets, in a hand-edited file: Operador.
    Program edited("[General]\nMantener_Nivel=1\nNivel=2\n");
    // The levels in use are 0, 1 and 3. A stored 2 falls back to the lowest one, even with the
    // option to keep the level turned on.
    QCOMPARE(edited.start().model().Config.Nivel, OperatorLevel);
}

void TestAccessLevels::optionsShowTheSettingsInForce() {
    TestAppContext app;
    MessageBoxRecorder boxes(QMessageBox::Yes);
    TConf_Opciones d(app.model);
    QCOMPARE(d.windowTitle(), QStringLiteral("Opciones"));
    QCOMPARE(d.CheckBox1->text(), QStringLiteral("Pedir nombre de partida"));
    QCOMPARE(d.CheckBox2->text(), QStringLiteral("Mantener nivel de acceso"));
    QCOMPARE(d.CheckBox1->toolTip(),
             QStringLiteral("Pedir código de partida al presionar el botón \"Adquirir\""));
    QCOMPARE(d.CheckBox2->toolTip(),
             QStringLiteral("Mantener el nivel de acceso al reiniciar el programa"));

    // The two options always get opposite values, so a box wired to the wrong setting would be
    // noticed.
    for (const bool batch : {true, false}) {
        app.model.Config.Pedir_Partida = batch;
        app.model.Config.Mantener_Nivel = !batch;
        d.show();
        QCOMPARE(d.CheckBox1->isChecked(), batch);
        QCOMPARE(d.CheckBox2->isChecked(), !batch);
        // Cancel leaves the options and the recordings alone.
        d.CheckBox1->setChecked(!batch);
        // Set again in each pass and left on after the loop, so the OK further down finds one
        // instrument recording and has to ask.
        app.model.ArrayConfig[1].SalvarTabla = true;
        // In this dialog BitBtn2 cancels and BitBtn1 accepts, the reverse of the level dialog.
        d.BitBtn2->click();
        QCOMPARE(app.model.Config.Pedir_Partida, batch);
        QVERIFY(app.model.ArrayConfig[1].SalvarTabla);
    }
    d.show();
    d.CheckBox1->setChecked(true);
    d.CheckBox2->setChecked(false);
    d.BitBtn1->click();
    // The count covers the whole test, so the two cancels before asked nothing.
    QCOMPARE(boxes.size(), 1); // instrument 1 was recording
    // The last pass of the loop left the options at false and true, so both have to flip for these
    // checks to pass.
    QVERIFY(app.model.Config.Pedir_Partida);
    QVERIFY(!app.model.Config.Mantener_Nivel);
}

void TestAccessLevels::retryingLatchedInstrumentsIsOffUntilTurnedOn() {
    TestAppContext app;
    MessageBoxRecorder boxes(QMessageBox::Yes);
    TConf_Opciones d(app.model);
    QCOMPARE(d.CheckBox3->text(), QStringLiteral("Reintentar instrumentos en falla cada"));
    d.show();
    QVERIFY(!d.CheckBox3->isChecked());
    QVERIFY(!d.SpinEdit1->isEnabled());
    QCOMPARE(d.SpinEdit1->value(), 30); // offered once it is turned on
    d.CheckBox3->setChecked(true);
    QVERIFY(d.SpinEdit1->isEnabled());
    d.SpinEdit1->setValue(45);
    d.BitBtn1->click();
    // One number holds both the switch and the interval: 0 means off, and any interval chosen with
    // the box on is stored as it is.
    QCOMPARE(app.model.Config.Reintentar_Falla, 45);

    // Shown as stored; Cancel keeps it, OK with the box off turns it off.
    d.show();
    QVERIFY(d.CheckBox3->isChecked());
    QCOMPARE(d.SpinEdit1->value(), 45);
    d.CheckBox3->setChecked(false);
    d.BitBtn2->click();
    QCOMPARE(app.model.Config.Reintentar_Falla, 45);
    d.show();
    d.CheckBox3->setChecked(false);
    QVERIFY(!d.SpinEdit1->isEnabled());
    d.BitBtn1->click();
    // The interval still showed 45 when the box was cleared, yet 0 is stored, since the box
    // decides.
    QCOMPARE(app.model.Config.Reintentar_Falla, 0);
}

void TestAccessLevels::optionsOkSwitchesEveryRecordingOff() {
    // Instruments 1 and 3 record from the file, and 2 is switched on from its panel below, so both
    // ways of starting a recording are covered.
    Program p("[General]\ncantidad de aparatos=4\n[Instrumento1]\nSalvarTabla=1\n"
              "[Instrumento3]\nSalvarTabla=1\n");
    TMainForm& w = p.start();
    // With this option on, pressing "Adquirir" would ask for a batch code before recording starts.
    w.model().Config.Pedir_Partida = false;
    TFormaInstP* second = w.InstrumentsWindow->panel(2);
    second->AdquirirClick(); // recording on from the panel
    QVERIFY(w.model().ArrayConfig[2].SalvarTabla);
    // The caption names what the next press does, so "No Adquirir" means the instrument is
    // recording now.
    QCOMPARE(second->Adquirir->text(), QStringLiteral("No Adquirir"));

    // OK asks first while anything records; No leaves the dialog open and
    // every recording, option and panel as it was.
    MessageBoxRecorder boxes(QMessageBox::No);
    bool stillOpen = false;
    whenModal([&w, &stillOpen] {
        // Changes an option before the refused OK, so the check after the dialog closes can tell
        // that the change was not applied.
        w.Conf_Opciones->CheckBox1->setChecked(true);
        w.Conf_Opciones->BitBtn1->click();
        // Read here because the step must close the dialog before it ends, and afterwards nothing
        // would tell whether No had left it open.
        stillOpen = w.Conf_Opciones->isVisible();
        // Without this the dialog would stay open and OpcionesExecute would not return.
        w.Conf_Opciones->BitBtn2->click();
    });
    w.OpcionesExecute();
    QVERIFY(stillOpen);
    const MessageBoxRecorder::Box question{
        QMessageBox::Question, QuestionTitle,
        QStringLiteral("Se detendrá la grabación de todos los instrumentos. ¿Continuar?"),
        QMessageBox::Yes | QMessageBox::No};
    // Compares the complete list, so icon, title, text and buttons must all match, and no second
    // box may have appeared.
    QCOMPARE(boxes.boxes(), QList<MessageBoxRecorder::Box>{question});
    QVERIFY(w.model().ArrayConfig[2].SalvarTabla);
    QCOMPARE(second->Adquirir->text(), QStringLiteral("No Adquirir"));
    QVERIFY(!w.model().Config.Pedir_Partida);

    // Yes: OK with neither option changed still ends every recording.
    boxes.setAnswer(QMessageBox::Yes);
    whenModal([&w] { w.Conf_Opciones->BitBtn1->click(); });
    w.OpcionesExecute();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1], question);
    for (int n = 1; n <= 3; ++n) {
        QVERIFY2(!w.model().ArrayConfig[static_cast<std::size_t>(n)].SalvarTabla,
                 qPrintable(QString::number(n)));
        // The panels have to follow the model: each button must offer "Adquirir" again, also for
        // the instruments that recorded from the file.
        QCOMPARE(w.InstrumentsWindow->panel(n)->Adquirir->text(), QStringLiteral("Adquirir"));
    }
    QVERIFY(!w.model().Config.Pedir_Partida);
    // Nothing recording: nothing to ask.
    whenModal([&w] { w.Conf_Opciones->BitBtn1->click(); });
    w.OpcionesExecute();
    // Still two boxes in all: this OK asked nothing, because the one before ended the recordings.
    QCOMPARE(boxes.size(), 2);
}

// Each control of the table of levels at each level: "shown", "hidden",
// "enabled", "disabled", or "-" when the level leaves it as it was.
void TestAccessLevels::levelTable_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("expected");
    struct Row {
        const char* control;
        const char* operador;
        const char* avanzado;
        const char* ingenieria;
    };
    const Row rows[] = {
        {"ToolButton2", "hidden", "shown", "shown"},
        {"ToolButton6", "hidden", "hidden", "shown"},
        {"ToolButton7", "hidden", "hidden", "shown"},
        {"Opciones1", "hidden", "shown", "shown"},
        {"Configurar1", "hidden", "shown", "shown"},
        {"TabSheet1", "-", "disabled", "enabled"}, // "Puerto PC" of the communication dialog
        {"BotonActualizar", "-", "hidden", "shown"},
        {"BotonAvanzadas", "hidden", "shown", "shown"},
    };
    for (const Row& r : rows) {
        // The second number is the stored level, 0, 1 or 3. There is no level 2, so the numbers do
        // not run on with the columns.
        QTest::addRow("%s, Operador", r.control) << r.control << 0 << r.operador;
        QTest::addRow("%s, Avanzado", r.control) << r.control << 1 << r.avanzado;
        QTest::addRow("%s, Ingenieria", r.control) << r.control << 3 << r.ingenieria;
    }
    // These controls share one pattern, so only their names are listed: disabled at Avanzado,
    // enabled at Ingenieria and left alone at Operador.
    const char* advanced[] = {
        "SP1b",      "sp2b",      "AL1B",      "AL2B",     "Rs1b",      "rs2b",       "IN1B",
        "IN2B",      "DR1B",      "DR2B",      "AB1B",     "AB2B",      "ABA1B",      "ABA2B",
        "ST1B",      "ST2B",      "VActual",   "ValNProg", "ValNSeg",   "ValTemp",    "SPointRd",
        "Pot",       "Val100Pot", "Sens",      "Sens2",    "A1",        "Val100A1",   "A2",
        "ValumbAl2", "A3",        "ValumbAl3", "A4",       "ValumbAl4", "FueraRango", "FueraRango2",
        "CRC",       "SSP1",      "SSP2",      "SAL1",     "SAL2",      "SRS1",       "SRS2",
        "SIN1",      "SIN2",      "SDR1",      "SDR2",     "SAB1",      "SAB2",       "SABA1",
        "SABA2"};
    for (const char* name : advanced) {
        QTest::addRow("%s, Operador", name) << name << 0 << "-";
        QTest::addRow("%s, Avanzado", name) << name << 1 << "disabled";
        QTest::addRow("%s, Ingenieria", name) << name << 3 << "enabled";
    }
}

void TestAccessLevels::levelTable() {
    QFETCH(QString, control);
    QFETCH(int, level);
    QFETCH(QString, expected);
    // One program for every row, so the rows also follow each other.
    if (!m_tableProgram) {
        // Built once because starting the whole program for each of the many rows would be slow. A
        // row must therefore not rely on the state the one before left.
        m_tableProgram = std::make_unique<Program>();
        m_tableProgram->start();
    }
    TMainForm& w = *m_tableProgram->window;
    if (!w.FormaCom) {
        // The step looks up w.FormaCom only when it runs, and by then the call below has made the
        // dialog. Rejecting it ends the modal loop, but the object stays for the later rows.
        whenModal([&w] { w.FormaCom->reject(); });
        w.ConfigurarExecute(); // the communication dialog is made at its first use
    }
    auto* properties = w.InstrumentsWindow->findChild<TFormPropInst*>();
    QVERIFY(properties);

    Control c;
    // The two menu entries are actions whose members have other names than the table uses, so they
    // are matched by hand. Other names are looked up in the main window first and then in the
    // properties dialog.
    if (control == QLatin1String("Opciones1"))
        c = actionControl(w.Opciones);
    else if (control == QLatin1String("Configurar1"))
        c = actionControl(w.Configurar);
    else if (control == QLatin1String("TabSheet1"))
        c = widgetControl(w.FormaCom->TabSheet1);
    else if (QWidget* tool = w.findChild<QWidget*>(control))
        c = widgetControl(tool);
    else if (QWidget* field = properties->findChild<QWidget*>(control))
        c = widgetControl(field);
    else
        QFAIL(qPrintable(QStringLiteral("no control named ") + control));

    // From either state, the level sets the control or, with "-", leaves it.
    for (const bool before : {false, true}) {
        c.show(before);
        c.enable(before);
        w.model().Config.Nivel = static_cast<quint8>(level);
        // Setting the number in the model changes no window. This call applies it to the controls.
        w.NivelNuevo();
        if (expected == QLatin1String("shown"))
            QVERIFY(c.shown());
        else if (expected == QLatin1String("hidden"))
            QVERIFY(!c.shown());
        else if (expected == QLatin1String("enabled"))
            QVERIFY(c.enabled());
        else if (expected == QLatin1String("disabled"))
            QVERIFY(!c.enabled());
        else {
            // For "-" neither property may move, so a level that hides or enables the control by
            // mistake fails in one of the two passes.
            QCOMPARE(c.shown(), before);
            QCOMPARE(c.enabled(), before);
        }
    }
}

void TestAccessLevels::propertiesDialogFollowsTheLevelWhenOpened() {
    Program p;
    TMainForm& w = p.start();
    TFormaInstP* panel = w.InstrumentsWindow->panel(1);
    QVERIFY(panel);
    struct Seen {
        bool advancedButton = false;
        bool writeButton = false;
        bool fields = false;
    };
    // Opens the dialog as a press on the panel's button does, notes its state from inside the
    // modal loop, closes it and returns the notes.
    const auto openDialog = [&] {
        Seen seen;
        whenModal([&seen] {
            auto* d = qobject_cast<TFormPropInst*>(QApplication::activeModalWidget());
            QVERIFY(d);
            seen.advancedButton = !d->BotonAvanzadas->isHidden();
            seen.writeButton = !d->BotonActualizar->isHidden();
            // True only if all three sampled fields are enabled, so one disabled field is enough
            // to make it false.
            seen.fields = d->SP1b->isEnabled() && d->CRC->isEnabled() && d->SABA2->isEnabled();
            d->BotonOk->click();
        });
        // Blocks until the step presses the OK button, so seen is filled when it is returned.
        panel->BotonConfigClick();
        return seen;
    };
    // The level changed in the model alone, without NivelNuevo: the dialog
    // reads it each time it opens.
    w.model().Config.Nivel = EngineeringLevel;
    Seen seen = openDialog();
    QVERIFY(seen.advancedButton && seen.writeButton && seen.fields);
    w.model().Config.Nivel = AdvancedLevel;
    seen = openDialog();
    // At Avanzado the button for the advanced part is there, but the write button is hidden and
    // the fields are locked.
    QVERIFY(seen.advancedButton && !seen.writeButton && !seen.fields);
    w.model().Config.Nivel = OperatorLevel;
    seen = openDialog();
    // Only this button is checked, because Operador leaves the write button and the fields as they
    // were.
    QVERIFY(!seen.advancedButton);
}

void TestAccessLevels::screenshots() {
    Program p("[General]\ncantidad de aparatos=3\n");
    TMainForm& w = p.start();
    w.resize(1024, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.grab().save(ShotDir + QStringLiteral("/access-main-operador.png")));
    w.model().Config.Nivel = EngineeringLevel;
    w.NivelNuevo();
    // Lets the changes made by NivelNuevo reach the layout before the picture is taken.
    QApplication::processEvents();
    QVERIFY(w.grab().save(ShotDir + QStringLiteral("/access-main-ingenieria.png")));

    TNiveldeacceso1& level = *w.Niveldeacceso1;
    // The choice is made before typing, because it empties the box, and the picture has to show
    // the masked text.
    level.ComboBox1->setCurrentIndex(2);
    level.Edit1->setText(QStringLiteral("secreto"));
    // Shown with show() and not through the menu, so no modal loop starts and the test goes on
    // line by line.
    level.show();
    QVERIFY(QTest::qWaitForWindowExposed(&level));
    QVERIFY(level.grab().save(ShotDir + QStringLiteral("/access-level-dialog.png")));
    level.BitBtn1->click();

    TConf_Opciones& options = *w.Conf_Opciones;
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    QVERIFY(options.grab().save(ShotDir + QStringLiteral("/access-options-dialog.png")));
    // Closes by cancelling, so taking the picture changes no option.
    options.BitBtn2->click();
    w.hide();
}

void TestAccessLevels::cleanupTestCase() {
    // Destroys the shared window, and with it its folder, while the application object still
    // exists.
    m_tableProgram.reset();
}

// Widgets need a QApplication, which this macro creates. The guiless one used by the core tests
// makes only a QCoreApplication.
QTEST_MAIN(TestAccessLevels)
#include "test_access_levels.moc"
