// The on-screen keyboard and its edit box, driven by clicks on the real keys.

#include "app/widgets/input_box_form.h"
#include "touch/widgets/edit_kbr.h"
#include "touch/widgets/keyboard.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs what on the keyboard window as soon as it is shown modally; a window that
// never opens leaves opened false. Whatever happens, a keyboard still open after
// the action is cancelled so that no test hangs in the modal loop.
class KeyboardDriver {
public:
    // Create the driver before the click or Execute() that opens the keyboard: the modal loop
    // blocks the test, and the timer's callback is what acts inside it. The callback holds this,
    // so the object must stay where it is while polling.
    explicit KeyboardDriver(std::function<void(KeyboardWindow*)> what) : m_what(std::move(what)) {
        QTimer::singleShot(0, [this] { poll(); });
    }
    bool opened = false;

private:
    void poll() {
        auto* window = qobject_cast<KeyboardWindow*>(QApplication::activeModalWidget());
        // Another modal window, or none, gives null here. Polling then goes on every 10 ms up to
        // the twentieth look, so it gives up after roughly 200 ms.
        if (!window) {
            if (++m_tries < 20) QTimer::singleShot(10, [this] { poll(); });
            return;
        }
        // Set before the action runs, so that a check failing inside the action is not mistaken
        // for a keyboard that never opened.
        opened = true;
        m_what(window);
        // An action that pressed Enter or closed the window has already hidden it, and its result
        // must not be turned into a cancel.
        if (window->isVisible()) window->reject();
    }
    std::function<void(KeyboardWindow*)> m_what;
    int m_tries = 0;
};

// Keys are found by their full legend, including the line break of two-line keys such as "[\n{". A
// failed check returns from this helper only: the test is marked as failed, but the caller carries
// on.
void press(KeyboardWindow* window, const QString& legend) {
    QPushButton* key = window->key(legend);
    QVERIFY2(key, qPrintable("no key " + legend));
    QTest::mouseClick(key, Qt::LeftButton);
}

void pressAll(KeyboardWindow* window, const QStringList& legends) {
    for (const QString& legend : legends)
        press(window, legend);
}

// The new text is displayed with a cursor mark at its end, and the mark depends on the font
// family. Checks of EditNuevo append it; checks of the accepted text do not.
QString mark() {
    return KeyboardLogic::cursorMark(TKeyboard::defaultFont().family());
}

void saveShot(QWidget* window, const QString& name) {
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    QVERIFY(window->grab().save(QStringLiteral("/tmp/shots/%1.png").arg(name)));
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the slot with the _data suffix first and then calls its partner once for each
    // row.
    void numericKeypadTypesIntoTheBox_data();
    void numericKeypadTypesIntoTheBox();
    void fullKeyboardFollowsCaps();
    void cancelLeavesTheBoxUnchanged_data();
    void cancelLeavesTheBoxUnchanged();
    void opensOnlyWhenAllowed_data();
    void opensOnlyWhenAllowed();
    void previewShowsWhatAKeyTypes();
    void numericKeypadGeometry();
    void fullKeyboardGeometry();
    void partsFitInTheWindow_data();
    void partsFitInTheWindow();
    void numberCheckSelectsABadText();
    void ownChangeHandlerReplacesTheCheck();
    void executeKeepsTheStartText();
    void folderNameDialogTypesWithoutKeyboard();
};

// Each row gives the keys pressed, the text displayed before Enter and the text the box holds
// afterwards.
void TestKeyboard::numericKeypadTypesIntoTheBox_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("result");
    // A separator pressed on an empty entry gets a leading zero, so "." and "5" make "0.5".
    QTest::newRow("separator then 5") << QStringList{".", "5"} << "0.5"
                                      << "0.5";
    // Minus changes the sign of the whole entry wherever typing stands: "12" becomes "-12", and a
    // second press brings back "12".
    QTest::newRow("minus") << QStringList{"1", "2", "-"} << "-12"
                           << "-12";
    QTest::newRow("minus twice") << QStringList{"1", "2", "-", "-"} << "12"
                                 << "12";
    // Enter on an empty entry yields "0"; the old "7" is not kept.
    QTest::newRow("nothing typed") << QStringList{} << ""
                                   << "0";
}

void TestKeyboard::numericKeypadTypesIntoTheBox() {
    QFETCH(QStringList, keys);
    QFETCH(QString, shown);
    QFETCH(QString, result);
    TEditKbr box(QStringLiteral("7"));
    box.setNumeric(true);
    box.show();
    QString current, typed;
    // The texts are copied while the window is up and compared after it has closed.
    KeyboardDriver driver([&](KeyboardWindow* w) {
        QCOMPARE(w->type(), kbNumeric);
        current = w->EditActual->text();
        pressAll(w, keys);
        typed = w->EditNuevo->text();
        press(w, "Enter");
    });
    QTest::mouseClick(&box, Qt::LeftButton);
    // The first wait makes sure the driver has acted, the second that the modal window is gone.
    // Without the first, the second could pass before anything had opened.
    QTRY_VERIFY(driver.opened);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(current, QStringLiteral("7"));
    QCOMPARE(typed, shown + mark());
    QCOMPARE(box.text(), result);
}

void TestKeyboard::fullKeyboardFollowsCaps() {
    TEditKbr box(QStringLiteral("old"));
    box.show();
    QString typed;
    bool capsDown = false;
    KeyboardDriver driver([&](KeyboardWindow* w) {
        QCOMPARE(w->type(), kbAlfaNumeric);
        // Without Caps the keys give "q", "1" and "{"; with it they give "Q", "!" and "[". Caps
        // stays down until pressed again, and the space bar adds the final blank, making "q1{Q![
        // ".
        pressAll(w, {"Q", "!\n1", "[\n{", "Caps", "Q", "!\n1", "[\n{", "Espacio"});
        capsDown = w->key("Caps")->isChecked();
        typed = w->EditNuevo->text();
        // A made-up enter event puts the key's character in the preview for the picture, wherever
        // the real pointer is.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(w->key("[\n{"), &enter);
        saveShot(w, "keyboard_full");
        press(w, "Enter");
    });
    QTest::mouseClick(&box, Qt::LeftButton);
    QTRY_VERIFY(driver.opened);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(capsDown);
    QCOMPARE(typed, QStringLiteral("q1{Q![ ") + mark());
    QCOMPARE(box.text(), QStringLiteral("q1{Q![ "));
}

void TestKeyboard::cancelLeavesTheBoxUnchanged_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancelar") << 0;
    QTest::newRow("close box") << 1;
    QTest::newRow("Escape") << 2;
}

void TestKeyboard::cancelLeavesTheBoxUnchanged() {
    QFETCH(int, how);
    TEditKbr box(QStringLiteral("15"));
    box.setNumeric(true);
    box.show();
    // Counting the signals also catches a box that was changed and then put back, which comparing
    // the final text would miss.
    QSignalSpy changes(&box, &QLineEdit::textChanged);
    KeyboardDriver driver([&](KeyboardWindow* w) {
        // Something is typed first, so that there is an entry to throw away.
        pressAll(w, {"9", "9"});
        if (how == 0)
            press(w, "Cancelar");
        else if (how == 1)
            w->close();
        else
            QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::mouseClick(&box, Qt::LeftButton);
    QTRY_VERIFY(driver.opened);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(box.text(), QStringLiteral("15"));
    QCOMPARE(changes.size(), 0);

    // The component itself says the typing was not accepted.
    TKeyboard keyboard;
    keyboard.KbrType = kbNumeric;
    KeyboardDriver again([&](KeyboardWindow* w) {
        press(w, "3");
        w->close();
    });
    // Execute() comes back only after the window has closed, so no waiting is needed. The "3"
    // typed before closing must not reach Resultado.
    QVERIFY(!keyboard.Execute());
    QVERIFY(again.opened);
    QCOMPARE(keyboard.Resultado, QString());
}

// The keyboard opens when it is enabled, the box can be edited and the kind of click is the one
// asked for. Each refusing row breaks one of these conditions.
void TestKeyboard::opensOnlyWhenAllowed_data() {
    QTest::addColumn<bool>("showKbr");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("allowDblClick");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("opens");
    QTest::newRow("click") << true << false << false << false << true;
    QTest::newRow("ShowKbr off") << false << false << false << false << false;
    QTest::newRow("read-only") << true << true << false << false << false;
    QTest::newRow("click when double click wanted") << true << false << true << false << false;
    QTest::newRow("double click") << true << false << true << true << true;
    QTest::newRow("read-only double click") << true << true << true << true << false;
}

void TestKeyboard::opensOnlyWhenAllowed() {
    QFETCH(bool, showKbr);
    QFETCH(bool, readOnly);
    QFETCH(bool, allowDblClick);
    QFETCH(bool, doubleClick);
    QFETCH(bool, opens);
    TEditKbr box(QStringLiteral("x"));
    box.setShowKbr(showKbr);
    box.setReadOnly(readOnly);
    box.setAllowDblClick(allowDblClick);
    box.show();
    KeyboardDriver driver([](KeyboardWindow* w) { press(w, "Cancelar"); });
    if (doubleClick)
        QTest::mouseDClick(&box, Qt::LeftButton);
    else
        QTest::mouseClick(&box, Qt::LeftButton);
    if (opens) {
        QTRY_VERIFY(driver.opened);
    } else {
        // The wait is longer than the driver's roughly 200 ms of polling, so a keyboard that
        // opened would have been seen.
        QTest::qWait(300);
        QVERIFY(!driver.opened);
    }
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(box.text(), QStringLiteral("x"));
}

void TestKeyboard::previewShowsWhatAKeyTypes() {
    TKeyboard keyboard;
    QStringList previews;
    KeyboardDriver driver([&](KeyboardWindow* w) {
        // Only enter events are sent, no clicks, so the preview is tested apart from typing.
        auto hover = [&](const QString& legend) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(w->key(legend), &enter);
            previews << w->PanelTecla->text();
        };
        hover("[\n{");
        hover("Enter");
        // The same key is hovered before and after Caps and goes from "{" to "[". Command keys
        // show their own legend.
        press(w, "Caps");
        hover("[\n{");
        hover("A");
        hover(KeyboardLogic::backLegend());
    });
    // The action leaves the window open, so it is the driver's cancel that lets this call return.
    keyboard.Execute();
    QVERIFY(driver.opened);
    QCOMPARE(previews, (QStringList{"{", "Enter", "[", "A", KeyboardLogic::backLegend()}));
}

void TestKeyboard::numericKeypadGeometry() {
    TKeyboard keyboard;
    keyboard.KbrType = kbNumeric;
    keyboard.ButtonSize = 50;
    keyboard.TextoActual = QStringLiteral("25.5");
    KeyboardDriver driver([&](KeyboardWindow* w) {
        constexpr int bs = 50;
        // Three keys of 50 and a margin of 20 make 170, and the extra tenth gives a width of 187.
        QCOMPARE(w->width(), (3 * bs + 20) * 110 / 100);
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QPushButton* seven = w->key("7");
        QPushButton* nine = w->key("9");
        QPushButton* zero = w->key("0");
        // The digits form a grid with a left margin of 10, so "9" starts at 110 and "0" lies 150
        // below "7". Enter spans all three columns just under "0".
        QCOMPARE(seven->geometry(), QRect(10, seven->y(), bs, bs));
        QCOMPARE(nine->x(), 10 + 2 * bs);
        QCOMPARE(zero->y(), seven->y() + 3 * bs);
        QCOMPARE(w->key("Enter")->geometry(), QRect(10, zero->y() + bs, 3 * bs, bs));
        QCOMPARE(w->key("Borrar")->y(), zero->y() + 3 * bs);
        // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the first
        // row below it; the 5 is the gap above the keys.
        QCOMPARE(seven->y(), w->EditNuevo->geometry().bottom() + 1 + 5);
        QCOMPARE(w->EditNuevo->width(), 3 * bs);
        QVERIFY(w->EditActual->isReadOnly());
        QCOMPARE(w->EditActual->text(), QStringLiteral("25.5"));
        // The preview lies along the bottom and nothing overlaps it.
        QCOMPARE(w->PanelTecla->geometry().bottom(), w->Panel->height() - 1);
        QVERIFY(w->key("Borrar")->geometry().bottom() < w->PanelTecla->y());
        // Centred on the screen.
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        // One pixel of difference is allowed because centring an odd size on integer coordinates
        // rounds.
        QVERIFY(qAbs(w->geometry().center().x() - screen.center().x()) <= 1);
        pressAll(w, {"1", "2", ".", "5"});
        saveShot(w, "keyboard_numeric");
    });
    keyboard.Execute();
    QVERIFY(driver.opened);
}

void TestKeyboard::fullKeyboardGeometry() {
    TKeyboard keyboard;
    keyboard.ButtonSize = 40;
    KeyboardDriver driver([&](KeyboardWindow* w) {
        constexpr int bs = 40;
        const int size = TKeyboard::defaultFont().pointSize();
        QPushButton* tilde = w->key("~\n`");
        QPushButton* back = w->key(KeyboardLogic::backLegend());
        // Letter rows are staggered by half a key: with keys of 40 the first row starts at 40, "Q"
        // at 60, "A" at 80 and "Z" at 100. The space bar begins at 120 and is 240 wide, four rows
        // down.
        QCOMPARE(tilde->geometry(), QRect(bs, tilde->y(), bs, bs));
        QCOMPARE(w->key("Q")->x(), bs + bs / 2);
        QCOMPARE(w->key("A")->x(), 2 * bs);
        QCOMPARE(w->key("Z")->x(), 2 * bs + bs / 2);
        QCOMPARE(w->key("Espacio")->geometry(), QRect(3 * bs, tilde->y() + 4 * bs, 6 * bs, bs));
        // Keys in a row touch; command keys are as wide as their legends say.
        QCOMPARE(back->x(), bs + 13 * bs);
        // Command keys take their width from the font, not from ButtonSize. At 10 points this one
        // would be 63 wide and Enter 52, since integer division drops the half.
        QCOMPARE(back->width(), 6 * size * 105 / 100);
        QCOMPARE(w->key("Caps")->x(), bs + bs / 2 + 12 * bs);
        QCOMPARE(w->key("Enter")->width(), 5 * size * 105 / 100);
        QCOMPARE(w->key("Cancelar")->x(), 9 * bs);
        // Borrar starts where Cancelar ends: at 10 points Cancelar is 84 wide, which puts Borrar
        // at 360 + 84 = 444.
        QCOMPARE(w->key("Borrar")->x(), 9 * bs + 8 * size * 105 / 100);
        QVERIFY(w->key("Caps")->isCheckable());
        QCOMPARE(w->EditActual->width(), 13 * bs);
        // The back key reaches furthest right, so it sets the window's width. Ending at 623, it
        // would give 685.
        QCOMPARE(w->width(), (back->geometry().right() + 1) * 110 / 100);
        QVERIFY(w->key("Espacio")->geometry().bottom() < w->PanelTecla->y());
    });
    keyboard.Execute();
    QVERIFY(driver.opened);
}

// Small keys with a large font are the hard case, as legends and labels grow while the grid
// shrinks.
void TestKeyboard::partsFitInTheWindow_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("buttonSize");
    QTest::addColumn<int>("fontSize");
    QTest::newRow("keypad") << int(kbNumeric) << 25 << 10;
    QTest::newRow("keypad, small keys, large font") << int(kbNumeric) << 20 << 16;
    QTest::newRow("keypad, finger keys") << int(kbNumeric) << 60 << 14;
    QTest::newRow("full") << int(kbAlfaNumeric) << 25 << 10;
    QTest::newRow("full, small keys, large font") << int(kbAlfaNumeric) << 20 << 16;
    QTest::newRow("full, finger keys") << int(kbAlfaNumeric) << 60 << 14;
}

void TestKeyboard::partsFitInTheWindow() {
    QFETCH(int, type);
    QFETCH(int, buttonSize);
    QFETCH(int, fontSize);
    TKeyboard keyboard;
    keyboard.KbrType = type == kbNumeric ? kbNumeric : kbAlfaNumeric;
    // Size and font are set before the first showing, because the window is built once and then
    // reused.
    keyboard.ButtonSize = buttonSize;
    keyboard.Font.setPointSize(fontSize);
    // Misfits are collected by class name or text and checked after closing, so one failure lists
    // them all.
    QStringList outside;
    KeyboardDriver driver([&](KeyboardWindow* w) {
        const QRect inside = w->Panel->rect();
        for (QWidget* part : w->Panel->findChildren<QWidget*>()) {
            if (!inside.contains(part->geometry())) outside << part->metaObject()->className();
            // A label narrower than its size hint would have its text cut off even though it lies
            // inside the panel. The preview is exempt from this test.
            if (auto* label = qobject_cast<QLabel*>(part);
                label && label != w->PanelTecla && label->width() < label->sizeHint().width())
                outside << label->text();
        }
        // No key lies under the preview.
        for (QPushButton* key : w->keys())
            if (key->geometry().intersects(w->PanelTecla->geometry())) outside << key->text();
    });
    keyboard.Execute();
    QVERIFY(driver.opened);
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(", ")));
}

void TestKeyboard::numberCheckSelectsABadText() {
    QWidget form;
    auto* box = new TEditKbr(&form);
    auto* other = new QLineEdit(&form);
    other->move(0, 40);
    box->setNumeric(true);
    form.show();
    // A widget gets keyboard focus only in the active window. The focus starts on the other box,
    // so finding it on the checked box later proves that the rejection moved it.
    QApplication::setActiveWindow(&form);
    other->setFocus();
    QSignalSpy rejected(box, &TEditKbr::numberRejected);
    box->setText(QStringLiteral("12"));
    QCOMPARE(rejected.size(), 0);
    // A refused text is kept, not undone: it stays in the box, fully selected, so the next key
    // typed replaces it.
    box->setText(QStringLiteral("12a"));
    QCOMPARE(rejected.size(), 1);
    QCOMPARE(box->text(), QStringLiteral("12a"));
    QCOMPARE(box->selectedText(), QStringLiteral("12a"));
    QTRY_VERIFY(box->hasFocus());
    // Typed on a real keyboard: refused at the "a", with the whole text selected.
    box->clear();
    // Emptied after the box is cleared, so the count covers only the typing that follows. "1" and
    // "12" pass and "12a" is refused, which makes one.
    rejected.clear();
    QTest::keyClicks(box, QStringLiteral("12a"));
    QCOMPARE(rejected.size(), 1);
    QCOMPARE(box->selectedText(), QStringLiteral("12a"));
    // An empty box and a box that is not numeric are not checked.
    box->setText(QString());
    // The box was emptied while still numeric, and the letters are set only after the check is
    // off. The count stays at the one left from typing.
    box->setNumeric(false);
    box->setText(QStringLiteral("abc"));
    QCOMPARE(rejected.size(), 1);
}

void TestKeyboard::ownChangeHandlerReplacesTheCheck() {
    TEditKbr box;
    box.setNumeric(true);
    int calls = 0;
    // While a handler is set it is called in place of the number check, so "abc" is counted once
    // and not rejected. An empty handler brings the check back.
    box.setChangeHandler([&] { ++calls; });
    QSignalSpy rejected(&box, &TEditKbr::numberRejected);
    box.setText(QStringLiteral("abc"));
    QCOMPARE(calls, 1);
    QCOMPARE(rejected.size(), 0);
    box.setChangeHandler({});
    // The text has to differ from "abc", since QLineEdit reports no change when the same text is
    // set again.
    box.setText(QStringLiteral("abcd"));
    QCOMPARE(calls, 1);
    QCOMPARE(rejected.size(), 1);
}

void TestKeyboard::executeKeepsTheStartText() {
    TKeyboard keyboard;
    // Resultado is both the starting text and the answer: "ab" plus "C" gives "abc", as Caps is
    // up, and two back presses leave "a".
    keyboard.Resultado = QStringLiteral("ab");
    QString shown;
    KeyboardDriver driver([&](KeyboardWindow* w) {
        shown = w->EditNuevo->text();
        pressAll(w, {"C", KeyboardLogic::backLegend(), KeyboardLogic::backLegend(), "Enter"});
    });
    QVERIFY(keyboard.Execute());
    QCOMPARE(shown, QStringLiteral("ab") + mark());
    QCOMPARE(keyboard.Resultado, QStringLiteral("a"));
    // The window is built once and used again by the next showing.
    KeyboardWindow* first = keyboard.window();
    // The second run presses only Enter, so it shows that the text starts from the previous "a"
    // and that nothing else is left over in the reused window.
    KeyboardDriver second([&](KeyboardWindow* w) { press(w, "Enter"); });
    QVERIFY(keyboard.Execute());
    QCOMPARE(keyboard.window(), first);
    QCOMPARE(keyboard.Resultado, QStringLiteral("a"));
}

void TestKeyboard::folderNameDialogTypesWithoutKeyboard() {
    TInputBoxForm form(QStringLiteral("Crear carpeta"), QStringLiteral("Con nombre:"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Crear carpeta"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Con nombre:"));
    QCOMPARE(form.BotonAceptar->text(), QStringLiteral("Aceptar"));
    QCOMPARE(form.BotonCancelar->text(), QStringLiteral("Cancelar"));
    QVERIFY(!form.Edit1->ShowKbr());
    form.show();
    // The empty action makes this driver a mere lookout that records whether a keyboard came up.
    KeyboardDriver driver([](KeyboardWindow*) {});
    QTest::mouseClick(form.Edit1, Qt::LeftButton);
    QTest::keyClicks(form.Edit1, QStringLiteral("Lote 7"));
    // The driver's timer fires only while events are processed; without this wait opened could be
    // false simply because nobody had looked.
    QTest::qWait(100);
    QVERIFY(!driver.opened);
    QTest::mouseClick(form.BotonAceptar, Qt::LeftButton);
    // The dialog was shown without exec(), so its outcome is read from result() after the click.
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.Edit1->text(), QStringLiteral("Lote 7"));
}

// Q_OBJECT is used in a .cpp file, so the generated moc code has to be included at the end, after
// the class is complete.
QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
