// The decimals rule and the texts of the readings, without a serial line.
#include "acquisition/decimales.h"
#include "acquisition/poll.h"

#include <QTest>

// Checks, with fixed numbers, the functions that turn raw register values into what the operator
// reads. decimales() gives a divisor and a count of decimals, and displayText() takes such a pair
// to write the reading; the other tests cover padded numbers, the percentage and the bar. The
// functions are called directly with plain values, so the tests need no setup and no order. The
// _data slots hold the cases and the slots they are named after do the comparing.
class TestDecimales : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decimalesRule_data();
    void decimalesRule();
    void fixedPoint_data();
    void fixedPoint();
    void programAndTimeTexts();
    void percentageAndBar_data();
    void percentageAndBar();
};

void TestDecimales::decimalesRule_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("decimals");
    // Below 46001 and above 48999 the value is the number of decimals.
    QTest::newRow("0 decimals") << 0 << 16440 << 1 << 0;
    QTest::newRow("1 decimal") << 1 << 16440 << 10 << 1;
    QTest::newRow("2 decimals") << 2 << 16440 << 100 << 2;
    QTest::newRow("3 decimals") << 3 << 16440 << 1000 << 3;
    // A count outside 0..3 falls back to no decimals; it is not cut down to 3.
    QTest::newRow("4 counts as 0") << 4 << 16440 << 1 << 0;
    QTest::newRow("-1 counts as 0") << -1 << 16440 << 1 << 0;
    // Register 46000 is still outside the type range, so 11 is read as a count, and an invalid
    // one. Inside the range the same 11 gives divisor 1000.
    QTest::newRow("just below type range") << 11 << 46000 << 1 << 0;
    QTest::newRow("just above type range") << 2 << 49000 << 100 << 2;
    // Inside 46001..48999 the value is a sensor type.
    const int divisors[] = {10, 1, 1, 1, 1, 1, 10, 10, 1, 10, 100, 1000, 10, 10};
    // The position in the table is the sensor type, so the loop limit must match its length.
    // Register 46001 also tests the lower end of the range.
    for (int type = 0; type < 14; ++type) {
        const int d = divisors[type];
        // The decimals follow from the divisor: type 10 has 100 and so 2 decimals, type 11 has
        // 1000 and so 3.
        const int dec = d == 1000 ? 3 : d == 100 ? 2 : d == 10 ? 1 : 0;
        QTest::addRow("type %d", type) << type << 46001 << d << dec;
    }
    QTest::newRow("type 11 at top of range") << 11 << 48999 << 1000 << 3;
    QTest::newRow("type 14 unknown") << 14 << 47000 << 1 << 0;
    QTest::newRow("type -1") << -1 << 47000 << 1 << 0;
    // Read as a count, 3 would give divisor 1000; as a type it gives 1. Only the register decides.
    QTest::newRow("type 3 not decimals") << 3 << 46001 << 1 << 0;
    QTest::newRow("type 32767") << 32767 << 46001 << 1 << 0;
}

void TestDecimales::decimalesRule() {
    QFETCH(int, value);
    QFETCH(int, reg);
    QFETCH(int, divisor);
    QFETCH(int, decimals);
    const DecimalScale d = decimales(value, reg);
    QCOMPARE(d.Divisor, divisor);
    QCOMPARE(int(d.Decimals), decimals);
}

void TestDecimales::fixedPoint_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("-1234 /10") << -1234 << 0 << 10 << 1 << "-123.4";
    QTest::newRow("-1234 /1000") << -1234 << 0 << 1000 << 3 << "-1.234";
    QTest::newRow("-50 /10") << -50 << 0 << 10 << 1 << "-5.0";
    // The whole part of -5 / 10 is 0, which carries no sign, so the minus has to come from the
    // value itself.
    QTest::newRow("-5 /10") << -5 << 0 << 10 << 1 << "-0.5";
    // The remainder 5 is padded to two digits; without that the text would be 0.5.
    QTest::newRow("5 /100") << 5 << 0 << 100 << 2 << "0.05";
    QTest::newRow("0 /100") << 0 << 0 << 100 << 2 << "0.00";
    QTest::newRow("no thousands separator") << 32767 << 0 << 1 << 0 << "32767";
    QTest::newRow("min /1000") << -32768 << 0 << 1000 << 3 << "-32.768";
    // Range states 1 and 2 replace the number with a fixed text, whatever the value is. State 3
    // below leaves the number as it is.
    QTest::newRow("over range") << 250 << 1 << 10 << 1 << " oF ";
    QTest::newRow("under range") << 250 << 2 << 10 << 1 << " uF ";
    QTest::newRow("other range state") << 250 << 3 << 10 << 1 << "25.0";
}

void TestDecimales::fixedPoint() {
    QFETCH(int, value);
    QFETCH(int, range);
    QFETCH(int, divisor);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    // The cast is needed because braces do not allow an int variable to narrow to quint8.
    QCOMPARE(displayText(value, range, {divisor, quint8(decimals)}), text);
}

void TestDecimales::programAndTimeTexts() {
    QCOMPARE(twoDigitText(7), QStringLiteral("07"));
    QCOMPARE(twoDigitText(0), QStringLiteral("00"));
    QCOMPARE(twoDigitText(12), QStringLiteral("12"));
    QCOMPARE(timeText(5), QStringLiteral("0005"));
    QCOMPARE(timeText(45), QStringLiteral("0045"));
    QCOMPARE(timeText(123), QStringLiteral("0123"));
    // Four digits still get a zero in front, so the text has five characters and the width is not
    // fixed.
    QCOMPARE(timeText(1234), QStringLiteral("01234"));
    QCOMPARE(timeText(0), QStringLiteral("0000"));
}

void TestDecimales::percentageAndBar_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("full");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("maximum");
    QTest::newRow("half") << 500 << 1000 << 50 << 500 << 1000;
    QTest::newRow("truncates") << 999 << 1000 << 99 << 999 << 1000;
    // -5 * 100 / 1000 is -0.5, which becomes 0; rounding down would give -1. The bar does not go
    // below 0.
    QTest::newRow("toward zero") << -5 << 1000 << 0 << 0 << 1000;
    QTest::newRow("negative") << -500 << 1000 << -50 << 0 << 1000;
    // The percentage may pass 100, but the bar stops at its maximum.
    QTest::newRow("over full scale") << 1500 << 1000 << 150 << 1000 << 1000;
    // A full scale of 0 gives 0 percent instead of a division by zero, and the bar keeps a maximum
    // of 1.
    QTest::newRow("full scale 0") << 500 << 0 << 0 << 0 << 1;
    QTest::newRow("negative full scale") << 500 << -1000 << -50 << 0 << 1;
    // 32767 * 100 is 3276700, far beyond 16 bits, so the product needs a wider type.
    QTest::newRow("no overflow") << 32767 << 1 << 3276700 << 1 << 1;
}

void TestDecimales::percentageAndBar() {
    QFETCH(int, value);
    QFETCH(int, full);
    QFETCH(int, percent);
    QFETCH(int, progress);
    QFETCH(int, maximum);
    QCOMPARE(percentage(value, full), percent);
    const ReadingBar b = barFor(value, full);
    QCOMPARE(b.Progress, progress);
    QCOMPARE(b.Maximo, maximum);
}

QTEST_GUILESS_MAIN(TestDecimales)
#include "test_decimales.moc"
