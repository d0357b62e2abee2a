// The keys of the on-screen keyboard, pressed by legend as a finger would.

#include "touch/keyboard_logic.h"

#include <QtTest>

namespace {

using Outcome = KeyboardLogic::Outcome;

// The key of the layout whose legend is given.
KeyboardKey keyOf(TKbrType type, const QString& legend) {
    // Goes row by row and returns the first match, so a legend used twice in one layout would only
    // ever reach its first key.
    for (const auto& row : KeyboardLogic::rows(type))
        for (const KeyboardKey& key : row)
            if (key.legend() == legend) return key;
    // qFatal ends the program, which is why no return follows. A mistyped legend therefore stops
    // the whole run instead of failing one row.
    qFatal("no key %s", qPrintable(legend));
}

// Presses the keys named in the list (legends; "Caps" toggles) and returns the last outcome.
Outcome pressAll(KeyboardLogic& logic, const QStringList& legends) {
    Outcome last = Outcome::Continue;
    for (const QString& legend : legends) {
        // press is told the caps state that holds with this key: the opposite of the current one
        // for Caps itself, the current one for other keys.
        const bool caps = legend == QStringLiteral("Caps") ? !logic.caps() : logic.caps();
        last = logic.press(keyOf(logic.type(), legend), caps);
    }
    // Only the last outcome is returned, so an earlier Silent or Accepted in the list goes
    // unnoticed.
    return last;
}

} // namespace

// Each test makes a KeyboardLogic for one layout, presses keys through pressAll and compares the
// outcome with the text typed, shown or taken. The keypad applies number rules while typing; the
// full keyboard takes characters as they come, with caps choosing between the two a key offers.
class TestKeyboardLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numericKeypad_data();
    void numericKeypad();
    void minusOnNoNumberIsSilent();
    void enterOnNothingGivesZeroOnlyOnTheKeypad();
    void cancelTakesNothing();
    void fullKeyboard_data();
    void fullKeyboard();
    void previewFollowsCaps();
    void layoutsHaveTheirKeys();
    void cursorMarkDependsOnTheFont();
    void numberText_data();
    void numberText();
};

void TestKeyboardLogic::numericKeypad_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("typed");
    // A separator typed first gets a zero before it.
    QTest::newRow("separator then 5") << QStringList{".", "5"} << "0.5";
    QTest::newRow("second separator ignored") << QStringList{"1", ".", "5", ".", "2"} << "1.52";
    // Borrar removes the whole text, separator included, so the next separator is accepted and
    // again starts with "0.".
    QTest::newRow("separator again after Borrar")
        << QStringList{"1", ".", "Borrar", ".", "7"} << "0.7";
    // Minus changes the sign of the whole number wherever it is pressed, and a second press takes
    // it away again.
    QTest::newRow("minus") << QStringList{"1", "2", "-"} << "-12";
    QTest::newRow("minus twice") << QStringList{"1", "2", "-", "-"} << "12";
    QTest::newRow("minus keeps the fraction") << QStringList{".", "2", "5", "-"} << "-0.25";
    QTest::newRow("minus of zero is zero") << QStringList{"0", "-"} << "0";
    // Changing the sign drops a separator with no digits after it: "3." becomes "-3", not "-3.".
    QTest::newRow("minus drops a trailing separator") << QStringList{"3", ".", "-"} << "-3";
    QTest::newRow("digits after minus") << QStringList{"4", "-", "5"} << "-45";
    QTest::newRow("Borrar empties") << QStringList{"9", "8", "Borrar"} << "";
}

void TestKeyboardLogic::numericKeypad() {
    QFETCH(QStringList, keys);
    QFETCH(QString, typed);
    KeyboardLogic logic(kbNumeric);
    QCOMPARE(pressAll(logic, keys), Outcome::Continue);
    QCOMPARE(logic.typed(), typed);
    // Holds for every row, even the one where Borrar leaves the text empty.
    QVERIFY(logic.markShown());
}

void TestKeyboardLogic::minusOnNoNumberIsSilent() {
    KeyboardLogic logic(kbNumeric);
    // With no number to change, minus gives Silent instead of Continue and leaves the text empty.
    QCOMPARE(pressAll(logic, {"-"}), Outcome::Silent);
    QCOMPARE(logic.typed(), QString());
    // The cursor mark stays off until the next key.
    QCOMPARE(logic.shown("_"), QString());
    QCOMPARE(pressAll(logic, {"7"}), Outcome::Continue);
    QCOMPARE(logic.shown("_"), QStringLiteral("7_"));
}

void TestKeyboardLogic::enterOnNothingGivesZeroOnlyOnTheKeypad() {
    KeyboardLogic keypad(kbNumeric);
    QCOMPARE(pressAll(keypad, {"Enter"}), Outcome::Accepted);
    // An empty keypad entry is taken as "0", so the caller gets a number; the full keyboard below
    // returns the empty text as it is.
    QCOMPARE(keypad.result(), QStringLiteral("0"));

    KeyboardLogic full(kbAlfaNumeric);
    QCOMPARE(pressAll(full, {"Enter"}), Outcome::Accepted);
    QCOMPARE(full.result(), QString());

    KeyboardLogic typed(kbNumeric);
    QCOMPARE(pressAll(typed, {"2", ".", "5", "Enter"}), Outcome::Accepted);
    QCOMPARE(typed.result(), QStringLiteral("2.5"));
}

void TestKeyboardLogic::cancelTakesNothing() {
    KeyboardLogic logic(kbNumeric);
    QCOMPARE(pressAll(logic, {"4", "Cancelar"}), Outcome::Cancelled);
    // The 4 already typed must not come back as a result.
    QCOMPARE(logic.result(), QString());
}

void TestKeyboardLogic::fullKeyboard_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("typed");
    // In a two-line legend the lower character is typed with caps off and the upper one with caps
    // on, so "!\n1" gives 1 here and ! in the next row.
    QTest::newRow("caps off") << QStringList{"Q", "!\n1", "[\n{"} << "q1{";
    QTest::newRow("caps on") << QStringList{"Caps", "Q", "!\n1", "[\n{"} << "Q![";
    QTest::newRow("caps on and off") << QStringList{"Caps", "A", "Caps", "A"} << "Aa";
    // 0xD1 is Ñ and 0xF1 is ñ: caps must also work on a letter outside ASCII.
    QTest::newRow("enye") << QStringList{QString(QChar(0xD1)), "Caps", QString(QChar(0xD1))}
                          << QString(QChar(0xF1)) + QChar(0xD1);
    QTest::newRow("space") << QStringList{"A", "Espacio", "B"} << "a b";
    // Back on an empty text changes nothing, and the outcome is still Continue.
    QTest::newRow("back on nothing") << QStringList{KeyboardLogic::backLegend()} << "";
    QTest::newRow("back") << QStringList{"A", "B", KeyboardLogic::backLegend()} << "a";
    // The keypad would refuse the second separator and treat minus as a sign; here all four
    // characters stay in the order typed.
    QTest::newRow("no number rules") << QStringList{"_\n-", ">\n.", ">\n.", "_\n-"} << "-..-";
    QTest::newRow("quote keys") << QStringList{"\"\n'", "Caps", "\"\n'", "|\n\\"} << "'\"|";
}

void TestKeyboardLogic::fullKeyboard() {
    QFETCH(QStringList, keys);
    QFETCH(QString, typed);
    KeyboardLogic logic(kbAlfaNumeric);
    QCOMPARE(pressAll(logic, keys), Outcome::Continue);
    QCOMPARE(logic.typed(), typed);
}

void TestKeyboardLogic::previewFollowsCaps() {
    KeyboardLogic full(kbAlfaNumeric);
    QCOMPARE(full.preview(keyOf(kbAlfaNumeric, "Q")), QStringLiteral("q"));
    QCOMPARE(full.preview(keyOf(kbAlfaNumeric, "!\n1")), QStringLiteral("1"));
    // Keys that type no character preview their own legend, whatever the caps state.
    QCOMPARE(full.preview(keyOf(kbAlfaNumeric, "Enter")), QStringLiteral("Enter"));
    // The previews below depend on this press, because preview reads the caps state kept in the
    // object.
    pressAll(full, {"Caps"});
    QCOMPARE(full.preview(keyOf(kbAlfaNumeric, "Q")), QStringLiteral("Q"));
    QCOMPARE(full.preview(keyOf(kbAlfaNumeric, "!\n1")), QStringLiteral("!"));
    QCOMPARE(full.preview(keyOf(kbAlfaNumeric, "Borrar")), QStringLiteral("Borrar"));

    KeyboardLogic keypad(kbNumeric);
    QCOMPARE(keypad.preview(keyOf(kbNumeric, "7")), QStringLiteral("7"));
    QCOMPARE(keypad.preview(keyOf(kbNumeric, "Cancelar")), QStringLiteral("Cancelar"));
}

void TestKeyboardLogic::layoutsHaveTheirKeys() {
    const auto keypad = KeyboardLogic::rows(kbNumeric);
    QCOMPARE(keypad.size(), 7);
    QStringList row4;
    // Rows count from 0, so this is the fourth one.
    for (const KeyboardKey& key : keypad[3])
        row4 << key.legend();
    QCOMPARE(row4, (QStringList{"0", ".", "-"}));
    QCOMPARE(keypad[6].first().legend(), QStringLiteral("Borrar"));

    const auto full = KeyboardLogic::rows(kbAlfaNumeric);
    // Keys in each row, in row order, 54 in all. A key added to or taken from the layout needs its
    // number changed here.
    const QList<int> sizes{14, 13, 13, 11, 3};
    for (int r = 0; r < full.size(); ++r)
        QCOMPARE(full[r].size(), sizes[r]);
    QCOMPARE(full[0].last().legend(), KeyboardLogic::backLegend());
    QCOMPARE(full[1].last().legend(), QStringLiteral("Caps"));
    QCOMPARE(full[2].last().legend(), QStringLiteral("Enter"));
    QCOMPARE(full[3].last().legend(), QStringLiteral("|\n\\"));
}

void TestKeyboardLogic::cursorMarkDependsOnTheFont() {
    // U+2593 is a shaded block; the other font checked gets a plain underscore.
    QCOMPARE(KeyboardLogic::cursorMark("Terminal"), QString(QChar(0x2593)));
    QCOMPARE(KeyboardLogic::cursorMark("Liberation Sans"), QStringLiteral("_"));
}

void TestKeyboardLogic::numberText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("integer") << "12" << true;
    QTest::newRow("fraction") << "-0.5" << true;
    QTest::newRow("letter") << "12a" << false;
    // Only the point separates decimals, whatever the locale of the machine.
    QTest::newRow("comma") << "1,5" << false;
    // A separator or a sign needs at least one digit to make a number.
    QTest::newRow("separator only") << "." << false;
    QTest::newRow("minus only") << "-" << false;
}

void TestKeyboardLogic::numberText() {
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(isNumberText(text), number);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestKeyboardLogic)
#include "test_keyboard_logic.moc"
