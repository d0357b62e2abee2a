// The checks of the properties dialog's number fields and the storing of an
// instrument's settings, without a window.
#include "instruments/instrument_model.h"
#include "instruments/instrument_settings.h"

#include <QTest>

// Checks how the text of a number field becomes an integer or a Spanish error message, and how the
// edited settings of one instrument go back into the model. The number checks are table driven: a
// _data method supplies rows, and the method of the same name runs once per row through
// readIntegerField. The storing checks fill a small model with makeTwo, take an InstrumentSettings
// from it with of, change some fields, call storeInto and then look at the model's arrays. Each of
// them builds its own model, so they can run in any order.
class TestInstrumentSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void acceptedNumbers_data();
    void acceptedNumbers();
    void refusedNumbers_data();
    void refusedNumbers();
    void storeCopiesEverySetting();
    void changedIntervalRestartsCount();
    void unchangedIntervalKeepsCount();
    void listsAlwaysNamedByParameter();
};

void TestInstrumentSettings::acceptedNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "17" << 0 << 255 << 17;
    // Blanks at either end are dropped before the number is read, while a blank between digits is
    // refused (see "inner blank").
    QTest::newRow("blanks around") << "  42 " << 0 << 255 << 42;
    QTest::newRow("plus sign") << "+7" << 0 << 255 << 7;
    QTest::newRow("lowest address") << "0" << 0 << 255 << 0;
    QTest::newRow("highest address") << "255" << 0 << 255 << 255;
    QTest::newRow("highest register") << "65535" << 0 << 65535 << 65535;
    // The range test goes by the value, 12, and not by how many digits were typed.
    QTest::newRow("leading zeros") << "000000000000012" << 0 << 255 << 12;
    // Both limits belong to the range: here the value equals min, as 255 and 65535 equal max in
    // the rows above.
    QTest::newRow("negative threshold") << "-32768" << -32768 << 32767 << -32768;
}

void TestInstrumentSettings::acceptedNumbers() {
    QFETCH(QString, text);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    const IntegerField f = readIntegerField(QStringLiteral("ID"), text, min, max);
    QCOMPARE(f.Value, std::optional<qint32>(value));
    QVERIFY(f.Error.isEmpty());
}

void TestInstrumentSettings::refusedNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("message");
    // The %1 stays open for each row to fill with its own text. The limits are written out, so
    // this message only fits rows with 0 and 255.
    const QString notInteger = QStringLiteral(
        "El campo \"Campo X\" debe tener un número entero entre 0 y 255, sin letras ni "
        "decimales (\"%1\" no lo es).");
    QTest::newRow("empty") << "" << 0 << 255
                           << "El campo \"Campo X\" está vacío: ingrese un número entero entre "
                              "0 y 255.";
    // Text of blanks alone counts as empty, not as a bad number, so it gets the same message as
    // "".
    QTest::newRow("blanks only") << "   " << 0 << 255
                                 << "El campo \"Campo X\" está vacío: ingrese un número entero "
                                    "entre 0 y 255.";
    QTest::newRow("letters") << "abc" << 0 << 255 << notInteger.arg("abc");
    QTest::newRow("digits and letters") << "12a" << 0 << 255 << notInteger.arg("12a");
    QTest::newRow("decimal comma") << "1,5" << 0 << 255 << notInteger.arg("1,5");
    QTest::newRow("decimal point") << "1.5" << 0 << 255 << notInteger.arg("1.5");
    // Refused although 12.0 is a whole number: the form of the text decides, not its value.
    QTest::newRow("zero decimals") << "12.0" << 0 << 255 << notInteger.arg("12.0");
    QTest::newRow("exponent") << "1e2" << 0 << 255 << notInteger.arg("1e2");
    QTest::newRow("inner blank") << "1 2" << 0 << 255 << notInteger.arg("1 2");
    QTest::newRow("address 256") << "256" << 0 << 255
                                 << "El valor 256 del campo \"Campo X\" está fuera de rango: "
                                    "debe estar entre 0 y 255.";
    QTest::newRow("address -1") << "-1" << 0 << 255
                                << "El valor -1 del campo \"Campo X\" está fuera de rango: "
                                   "debe estar entre 0 y 255.";
    QTest::newRow("register 70000") << "70000" << 0 << 65535
                                    << "El valor 70000 del campo \"Campo X\" está fuera de "
                                       "rango: debe estar entre 0 y 65535.";
    // Beyond 32 and 64 bits: still a number out of range, not a wrapped value.
    QTest::newRow("ten digits") << "4294967297" << 0 << 65535
                                << "El valor 4294967297 del campo \"Campo X\" está fuera de "
                                   "rango: debe estar entre 0 y 65535.";
    // This is 2^64 + 1, and the row above is 2^32 + 1. Cut to 64 or 32 bits either would become 1,
    // which lies within 0 to 65535 and would be accepted.
    QTest::newRow("twenty digits") << "18446744073709551617" << 0 << 65535
                                   << "El valor 18446744073709551617 del campo \"Campo X\" está "
                                      "fuera de rango: debe estar entre 0 y 65535.";
}

void TestInstrumentSettings::refusedNumbers() {
    QFETCH(QString, text);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, message);
    // The label must match the "Campo X" written into the expected messages, since the whole text
    // is compared.
    const IntegerField f = readIntegerField(QStringLiteral("Campo X"), text, min, max);
    QVERIFY(!f.Value);
    QCOMPARE(f.Error, message);
}

namespace {

// Gives the model three entries and a default configuration for entries 1 and 2, the two
// instruments the tests use. The count is set before ActualizarMemoria, and the entries are
// written only after it.
void makeTwo(InstrumentModel& m) {
    m.CantidadAparatos = 3;
    m.ActualizarMemoria();
    m.ArrayConfig[1] = InstrumentModel::defaultArrayConfig(1);
    m.ArrayConfig[2] = InstrumentModel::defaultArrayConfig(2);
}

} // namespace

void TestInstrumentSettings::storeCopiesEverySetting() {
    InstrumentModel m;
    makeTwo(m);
    InstrumentSettings s = InstrumentSettings::of(m, 2);
    QCOMPARE(s.ID, quint8(2));
    s.ID = 77;
    s.Avanzadas1.VActual = 5000;
    s.Avanzadas1.NombrePot = QStringLiteral("Salida");
    s.Avanzadas1.A3colorOff = 12345;
    s.Avanzadas1.CRC = false;
    s.Avanzadas2.DR2 = 999;
    s.Avanzadas2.SIN1 = true;
    s.Avanzadas2.CheckAB2 = false;
    s.storeInto(m, 2);
    QCOMPARE(m.ArrayConfig[2].ID, quint8(77));
    // The ID is kept in two places: storing must update the panel's address together with the
    // configuration.
    QCOMPARE(m.Paneles[2].Direccion, quint8(77));
    QCOMPARE(m.Avanzadas1[2].VActual, 5000);
    QCOMPARE(m.Avanzadas1[2].NombrePot, QStringLiteral("Salida"));
    QCOMPARE(m.Avanzadas1[2].A3colorOff, 12345);
    QCOMPARE(m.Avanzadas1[2].CRC, false);
    QCOMPARE(m.Avanzadas2[2].DR2, 999);
    QCOMPARE(m.Avanzadas2[2].SIN1, true);
    QCOMPARE(m.Avanzadas2[2].CheckAB2, false);
    // The other instrument is not touched.
    QCOMPARE(m.ArrayConfig[1].ID, quint8(1));
    // makeTwo sets no advanced settings, so an untouched instrument 1 still equals a freshly made
    // TAvanzadas1.
    QCOMPARE(m.Avanzadas1[1].VActual, TAvanzadas1{}.VActual);
}

void TestInstrumentSettings::changedIntervalRestartsCount() {
    InstrumentModel m;
    makeTwo(m);
    // Two different counts, neither of them zero, so that a restart shows and a change to the
    // wrong instrument's count does too.
    m.ContadorBarrido[1] = 45;
    m.ContadorBarrido[2] = 12;
    InstrumentSettings s = InstrumentSettings::of(m, 1);
    // This must differ from the Barrido that defaultArrayConfig gives instrument 1; with an equal
    // value the count would stay at 45.
    s.Barrido = 30;
    s.storeInto(m, 1);
    QCOMPARE(m.ArrayConfig[1].Barrido, quint16(30));
    QCOMPARE(m.ContadorBarrido[1], 0);
    QCOMPARE(m.ContadorBarrido[2], 12);
}

void TestInstrumentSettings::unchangedIntervalKeepsCount() {
    InstrumentModel m;
    makeTwo(m);
    m.ContadorBarrido[1] = 45;
    InstrumentSettings s = InstrumentSettings::of(m, 1);
    // Something other than the interval changes, so a store that restarted the count every time
    // would fail here.
    s.ID = 9;
    s.storeInto(m, 1);
    QCOMPARE(m.ContadorBarrido[1], 45);
}

void TestInstrumentSettings::listsAlwaysNamedByParameter() {
    InstrumentModel m;
    makeTwo(m);
    // One wrong name is in the model before the settings are taken, the other is put into the
    // settings afterwards; storing must replace both with the fixed names.
    m.Avanzadas2[1].ST1NAME = QStringLiteral("Modo");
    InstrumentSettings s = InstrumentSettings::of(m, 1);
    s.Avanzadas2.ST2NAME = QStringLiteral("Otro");
    s.storeInto(m, 1);
    QCOMPARE(m.Avanzadas2[1].ST1NAME, QStringLiteral("ST1"));
    QCOMPARE(m.Avanzadas2[1].ST2NAME, QStringLiteral("ST2"));
}

QTEST_GUILESS_MAIN(TestInstrumentSettings)
#include "test_instrument_settings.moc"
