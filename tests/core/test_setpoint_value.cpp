// Typed numbers for register writes: scaled on their decimal digits, never
// through binary floating point.
#include "instruments/colors.h"
#include "instruments/setpoint_value.h"

#include <QTest>

// Exercises the conversions between typed text and the integers that go into instrument registers.
// Text is scaled to a 64-bit value, tested against the 16-bit range and folded into a register
// word, with shorter routes for plain integers and for colours. The slots with a matching _data
// slot run once per row, and the others hold fixed cases. No state passes from one slot to
// another, so they can be reordered or run singly.
class TestSetpointValue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scaled_data();
    void scaled();
    void notANumber_data();
    void notANumber();
    void overflowOf64Bits();
    void registerRange();
    void integers_data();
    void integers();
    void wordFromTextThrowsConversionError();
    void colours();
};

void TestSetpointValue::scaled_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("multiplicador");
    // QFETCH needs the same type as the column, which is why the expected numbers are wrapped in
    // qint64.
    QTest::addColumn<qint64>("esperado");
    // 2.10 as the instrument manual gives it; the next five truncate one unit
    // low when worked out through a binary double.
    QTest::newRow("2.10 x100") << "2.10" << 100 << qint64(210);
    QTest::newRow("0.29 x100") << "0.29" << 100 << qint64(29);
    QTest::newRow("1.15 x100") << "1.15" << 100 << qint64(115);
    QTest::newRow("4.35 x100") << "4.35" << 100 << qint64(435);
    QTest::newRow("0.57 x100") << "0.57" << 100 << qint64(57);
    QTest::newRow("1.005 x1000") << "1.005" << 1000 << qint64(1005);
    // Truncation toward zero of extra digits, both signs.
    QTest::newRow("12.34 x10") << "12.34" << 10 << qint64(123);
    QTest::newRow("25.5 x10") << "25.5" << 10 << qint64(255);
    // The product is -255.9, and dropping the fraction gives -255. Rounding down would give -256.
    QTest::newRow("-25.59 x10") << "-25.59" << 10 << qint64(-255);
    // A nonzero input may come out as 0, which is still a value and not a refusal.
    QTest::newRow("-0.5 x1") << "-0.5" << 1 << qint64(0);
    QTest::newRow("-12.3 x1") << "-12.3" << 1 << qint64(-12);
    QTest::newRow("99.99 x1") << "99.99" << 1 << qint64(99);
    // Forms of the notation.
    QTest::newRow("integer") << "25" << 10 << qint64(250);
    QTest::newRow("plus sign") << "+7.5" << 10 << qint64(75);
    QTest::newRow("leading point") << ".5" << 10 << qint64(5);
    QTest::newRow("trailing point") << "5." << 10 << qint64(50);
    QTest::newRow("blanks") << "  3.2 " << 10 << qint64(32);
    QTest::newRow("leading zeros") << "007.50" << 100 << qint64(750);
    QTest::newRow("zero") << "0.000" << 1000 << qint64(0);
    QTest::newRow("exponent") << "2.5E1" << 10 << qint64(250);
    // 125e-2 is 1.25, and 1.25 x 100 is 125, so no digit is lost to truncation.
    QTest::newRow("negative exponent") << "125e-2" << 100 << qint64(125);
    QTest::newRow("tiny") << "1e-40" << 1000 << qint64(0);
}

void TestSetpointValue::scaled() {
    QFETCH(QString, texto);
    QFETCH(int, multiplicador);
    QFETCH(qint64, esperado);
    const auto v = scaledValue(texto, multiplicador);
    // QVERIFY leaves the slot on failure, so the next line dereferences only a filled optional.
    QVERIFY(v.has_value());
    QCOMPARE(*v, esperado);
}

void TestSetpointValue::notANumber_data() {
    QTest::addColumn<QString>("texto");
    // Each text is also its row's name. The comma is refused both as a decimal mark ("1,5") and
    // after a grouping point ("1.000,5"), and an exponent needs digits before and after the e.
    for (const char* t : {"", " ", "abc", "-", "+", ".", "1,5", "1.000,5", "1.2.3", "12a", "e5",
                          "1e", "1e+", "0x10", "--1", "1 2", "NaN", "Err", " oF "})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void TestSetpointValue::notANumber() {
    QFETCH(QString, texto);
    QVERIFY(!parseDecimalNumber(texto).has_value());
    // The multiplier must be nonzero here: zero is refused by itself, as overflowOf64Bits shows,
    // and would hide an accepted text.
    QVERIFY(!scaledValue(texto, 10).has_value());
}

void TestSetpointValue::overflowOf64Bits() {
    QVERIFY(!scaledValue(QStringLiteral("1e30"), 10).has_value());
    // Times 100 this is 9223372036854775808, one more than a qint64 holds. The next case, one
    // hundredth lower, lands exactly on the maximum.
    QVERIFY(!scaledValue(QStringLiteral("92233720368547758.08"), 100).has_value());
    QCOMPARE(*scaledValue(QStringLiteral("92233720368547758.07"), 100),
             std::numeric_limits<qint64>::max());
    // The negative side reaches one unit further, so the digits refused above are valid with a
    // minus sign.
    QCOMPARE(*scaledValue(QStringLiteral("-92233720368547758.08"), 100),
             std::numeric_limits<qint64>::min());
    // A zero multiplier gives no value, where plain arithmetic would give 0.
    QVERIFY(!scaledValue(QStringLiteral("1"), 0).has_value());
}

void TestSetpointValue::registerRange() {
    // The limits are those of a signed 16-bit number, tested on the last value inside and the
    // first outside.
    QVERIFY(fitsRegister(32767));
    QVERIFY(fitsRegister(-32768));
    QVERIFY(!fitsRegister(32768));
    QVERIFY(!fitsRegister(-32769));
    QCOMPARE(registerWord(-1), quint16(0xFFFF));
    // Negative numbers are stored in two's complement: 65536 - 255 = 65281.
    QCOMPARE(registerWord(-255), quint16(65281));
    QCOMPARE(registerWord(255), quint16(255));
}

void TestSetpointValue::integers_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<int>("valor");
    QTest::newRow("07") << "07" << true << 7;
    QTest::newRow("blanks") << " 45 " << true << 45;
    QTest::newRow("negative") << "-1" << true << -1;
    QTest::newRow("plus") << "+3" << true << 3;
    // In the rows marked false the 0 is only a filler, since integers() compares the number for
    // valid rows alone.
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("decimal") << "1.5" << false << 0;
    QTest::newRow("letters") << "7a" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("too big") << "99999999999" << false << 0;
}

void TestSetpointValue::integers() {
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(int, valor);
    const auto v = parseInt32(texto);
    QCOMPARE(v.has_value(), valido);
    if (valido) QCOMPARE(*v, valor);
}

void TestSetpointValue::wordFromTextThrowsConversionError() {
    // Leading zeros do not mean octal: "0045" is 45, not 37.
    QCOMPARE(wordFromText(QStringLiteral("0045")), quint16(45));
    QCOMPARE(wordFromText(QStringLiteral("65535")), quint16(65535));
    // Both signed and unsigned spellings are accepted, so -2 becomes 65536 - 2 = 65534, while
    // 65536 is already too large.
    QCOMPARE(wordFromText(QStringLiteral("-2")), quint16(0xFFFE));
    QVERIFY_THROWS_EXCEPTION(ConversionError, wordFromText(QStringLiteral("x3")));
    QVERIFY_THROWS_EXCEPTION(ConversionError, wordFromText(QStringLiteral("65536")));
    QVERIFY_THROWS_EXCEPTION(ConversionError, wordFromText(QString()));
    try {
        integerFromText(QStringLiteral("abc"));
        // QFAIL records the failure and returns without throwing, so the handler below cannot
        // swallow it.
        QFAIL("no exception");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'abc' no es un valor entero válido"));
    }
}

void TestSetpointValue::colours() {
    // Red in the low byte, as the configuration file stores colours.
    QCOMPARE(rgbFromColor(255), (TRgb{255, 0, 0}));
    QCOMPARE(rgbFromColor(65280), (TRgb{0, 255, 0}));
    QCOMPARE(rgbFromColor(16711680), (TRgb{0, 0, 255}));
    QCOMPARE(rgbFromColor(8388736), (TRgb{128, 0, 128}));
    QCOMPARE(colorFromRgb(0, 255, 255), 16776960);
    QCOMPARE(colorFromRgb(128, 0, 0), 128);
    // Round trip with three different bytes: 12345678 is 78 + 97 x 256 + 188 x 65536, so swapping
    // two channels in one direction only would show.
    QCOMPARE(colorFromRgb(rgbFromColor(12345678)), 12345678);
}

QTEST_GUILESS_MAIN(TestSetpointValue)
#include "test_setpoint_value.moc"
