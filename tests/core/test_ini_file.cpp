// The INI reader and writer: name matching, number rules, in-place rewrite,
// encodings and failed saves.
#include "config/ini_file.h"
#include "support/comma_locale.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

// Exercises IniFile on text held in memory and on files in a temporary folder. Many cases parse
// some bytes, read or write by section and key, and compare toBytes with the exact text expected,
// because leaving the other lines as they were is part of the contract. Written values are often
// loaded into a second IniFile to show that they survive the way through bytes. The run starts by
// switching to a locale with a decimal comma, which stays in force for the cases after it. The
// cases that touch the disk share one folder, so files left by one are seen by later ones.
class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void namesMatchWithoutCase_data();
    void namesMatchWithoutCase();
    void readsIntegers_data();
    void readsIntegers();
    void readsBooleans_data();
    void readsBooleans();
    void readsFloats_data();
    void readsFloats();
    void writesFloatsWithPointUnderCommaLocale_data();
    void writesFloatsWithPointUnderCommaLocale();
    void cutsTextsAt2047Characters();
    void rewritesInPlaceAndKeepsEverythingElse();
    void firstOfDuplicatesIsReadAndWritten();
    void valueWithLineBreakStaysOneLine();
    void readsLatin1AndWritesUtf8();
    void keepsWindowsLineEnds();
    void garbageGivesDefaults();
    void missingFileIsEmpty();
    void saveReplacesFileWholly();
    void failedSaveThrowsAndNamesFile_data();
    void failedSaveThrowsAndNamesFile();

private:
    static IniFile parse(const char* text);
    QTemporaryDir dir_;
    // Tells whether the C library took the comma locale. It stays false where none could be set,
    // and the check that depends on it is then left out.
    bool cComma_ = false;
};

// The text ends at its first zero byte, so content holding zeros has to go through loadBytes
// directly.
IniFile TestIniFile::parse(const char* text) {
    IniFile ini;
    ini.loadBytes(QByteArray(text));
    return ini;
}

void TestIniFile::initTestCase() {
    QVERIFY(dir_.isValid());
    QString why;
    cComma_ = useCommaDecimalLocale(&why);
    // Only a warning: the float cases remain useful without it, since they also check Qt's own
    // locale.
    if (!cComma_) qWarning("C library kept a point as decimal separator: %s", qPrintable(why));
}

void TestIniFile::namesMatchWithoutCase_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::newRow("as written") << "Instrumento1"
                                << "Vactual";
    QTest::newRow("reader's spelling") << "Instrumento1"
                                       << "VActual";
    QTest::newRow("upper") << "INSTRUMENTO1"
                           << "VACTUAL";
    QTest::newRow("lower") << "instrumento1"
                           << "vactual";
    QTest::newRow("blanks around") << " Instrumento1 "
                                   << " VActual ";
}

void TestIniFile::namesMatchWithoutCase() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    IniFile ini = parse("[Instrumento1]\nVactual=4096\n");
    QCOMPARE(ini.readInteger(section, key, -1), 4096);
    // Writing through any spelling changes the one entry.
    ini.writeInteger(section, key, 77);
    // The names keep the spelling found in the file, not the caller's, and no second entry
    // appears.
    QCOMPARE(ini.toBytes(), QByteArray("[Instrumento1]\nVactual=77\n"));
}

void TestIniFile::readsIntegers_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    // Has to equal the default passed in readsIntegers, or the rows for refused values would fail.
    const int def = -999;
    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("blanks") << "  42  " << 42;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("plus") << "+7" << 7;
    QTest::newRow("hex 0x") << "0x1F" << 31;
    QTest::newRow("hex 0X") << "0XfF" << 255;
    QTest::newRow("hex colour") << "0xFF0000" << 16711680;
    // A hex value fills the 32 bits as they are, so this gives -1, while a decimal number above
    // 2147483647 is refused.
    QTest::newRow("hex full word") << "0xFFFFFFFF" << -1;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("too large") << "2147483648" << def;
    QTest::newRow("hex too long") << "0x100000000" << def;
    QTest::newRow("hex without digits") << "0x" << def;
    // Only one prefix is allowed. A parser that takes off 0x and then accepts another would read 5
    // here.
    QTest::newRow("hex twice") << "0x0x5" << def;
    QTest::newRow("bad hex digit") << "0x1G" << def;
    QTest::newRow("text") << "abc" << def;
    QTest::newRow("trailing text") << "12abc" << def;
    QTest::newRow("float") << "1.5" << def;
    QTest::newRow("empty") << "" << def;
}

void TestIniFile::readsIntegers() {
    QFETCH(QString, value);
    QFETCH(int, expected);
    IniFile ini;
    ini.loadBytes("[s]\nk=" + value.toUtf8() + "\n");
    QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("k"), -999), expected);
    // A missing key and an unreadable value give the same result, the caller's default.
    QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("missing"), -999), -999);
}

void TestIniFile::readsBooleans_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");
    // In the rows with a number the default is the opposite of the expected result, so falling
    // back to it cannot pass for a correct reading.
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("any other integer") << "5" << false << true;
    QTest::newRow("negative") << "-1" << false << true;
    QTest::newRow("hex zero") << "0x0" << true << false;
    // Booleans follow the integer rules, so words are not understood and the default is returned,
    // here false despite the text.
    QTest::newRow("word true") << "true" << false << false;
    QTest::newRow("word false keeps default") << "false" << true << true;
    QTest::newRow("empty") << "" << true << true;
}

void TestIniFile::readsBooleans() {
    QFETCH(QString, value);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    IniFile ini;
    ini.loadBytes("[s]\nk=" + value.toUtf8() + "\n");
    QCOMPARE(ini.readBool(QStringLiteral("s"), QStringLiteral("k"), def), expected);
    QCOMPARE(ini.readBool(QStringLiteral("s"), QStringLiteral("missing"), def), def);
}

void TestIniFile::readsFloats_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("expected");
    const double def = -1.25;
    QTest::newRow("point") << "1.5" << 1.5;
    QTest::newRow("negative") << "-273.15" << -273.15;
    QTest::newRow("integer") << "500" << 500.0;
    QTest::newRow("exponent") << "1.5e-07" << 1.5e-7;
    // Refused even though the locale in force may write decimals this way: the file format knows
    // only the point.
    QTest::newRow("comma") << "1,5" << def;
    QTest::newRow("text") << "abc" << def;
    // Many number parsers accept nan and inf; here they give the default, so a setting read from a
    // file is a finite number.
    QTest::newRow("nan") << "nan" << def;
    QTest::newRow("inf") << "inf" << def;
    QTest::newRow("empty") << "" << def;
}

void TestIniFile::readsFloats() {
    QFETCH(QString, value);
    QFETCH(double, expected);
    IniFile ini;
    ini.loadBytes("[s]\nk=" + value.toUtf8() + "\n");
    QCOMPARE(ini.readFloat(QStringLiteral("s"), QStringLiteral("k"), -1.25), expected);
}

void TestIniFile::writesFloatsWithPointUnderCommaLocale_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 500.0 << "500";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("15 digits") << 1234.56789012345 << "1234.56789012345";
    // The first significant digit is in the fourth decimal place, which still gives plain
    // notation; 1.5e-7 below is small enough for an exponent, written with two digits.
    QTest::newRow("15 digits small") << -0.000123456789012345 << "-0.000123456789012345";
    QTest::newRow("15 digit integer") << 123456789012345.0 << "123456789012345";
    // Fifteen significant digits are kept: 0.123456789012345 is followed by 6789, so the last
    // digit rounds up to 6.
    QTest::newRow("rounded to 15") << 0.1234567890123456789 << "0.123456789012346";
    QTest::newRow("tiny") << 1.5e-7 << "1.5e-07";
    QTest::newRow("huge") << 9.87654321098765e+200 << "9.87654321098765e+200";
}

void TestIniFile::writesFloatsWithPointUnderCommaLocale() {
    QFETCH(double, value);
    QFETCH(QString, text);
    if (cComma_) // the C library really uses a comma here
        QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));
    // Checked in any case, as Qt's default locale is separate from the C library's.
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
    IniFile ini;
    ini.writeFloat(QStringLiteral("s"), QStringLiteral("k"), value);
    QCOMPARE(ini.readString(QStringLiteral("s"), QStringLiteral("k"), {}), text);
    // Values of up to 15 significant digits come back unchanged.
    IniFile back;
    back.loadBytes(ini.toBytes());
    // Compared with the text and not with the value written, because the row rounded to 15 digits
    // comes back slightly changed. The default -1 is no expected value, so a failed read shows.
    QCOMPARE(back.readFloat(QStringLiteral("s"), QStringLiteral("k"), -1),
             text.toDouble()); // C-locale parse of the expected text
}

void TestIniFile::cutsTextsAt2047Characters() {
    // The degree sign is character 2048, the first one to be dropped.
    const QString longText = QString(2047, QLatin1Char('a')) + QStringLiteral("ºCxyz");
    IniFile ini;
    ini.writeString(QStringLiteral("s"), QStringLiteral("k"), longText);
    // Going through bytes checks the limit on the whole way, without settling whether writing or
    // reading does the cut.
    IniFile back;
    back.loadBytes(ini.toBytes());
    const QString read = back.readString(QStringLiteral("s"), QStringLiteral("k"), {});
    QCOMPARE(read.size(), 2047);
    QCOMPARE(read, longText.left(2047));
}

void TestIniFile::rewritesInPlaceAndKeepsEverythingElse() {
    IniFile ini = parse("; written by hand\n"
                        "[General]\n"
                        "TiempoScan=1\n"
                        "; a note\n"
                        "Desconocida = abc\n"
                        "\n"
                        "[Instrumento3]\n"
                        "Titulo=Horno viejo\n"
                        "\n"
                        "\n");
    // Found despite the lower case, so its line changes where it stands.
    ini.writeInteger(QStringLiteral("general"), QStringLiteral("tiemposcan"), 5);
    // A new key goes after the last entry of its section and before the blank line that ends it.
    ini.writeBool(QStringLiteral("General"), QStringLiteral("Sincronismo"), true);
    // A new section goes to the end of the file, after the blank lines already there.
    ini.writeString(QStringLiteral("Puertos"), QStringLiteral("Puerto"), QStringLiteral("COM2"));
    QCOMPARE(ini.toBytes(), QByteArray("; written by hand\n"
                                       "[General]\n"
                                       "TiempoScan=5\n"
                                       "; a note\n"
                                       "Desconocida = abc\n"
                                       "Sincronismo=1\n"
                                       "\n"
                                       "[Instrumento3]\n"
                                       "Titulo=Horno viejo\n"
                                       "\n"
                                       "\n"
                                       "[Puertos]\n"
                                       "Puerto=COM2\n"));
    // The blanks around the equals sign stay in the file but are not part of the name or the
    // value.
    QCOMPARE(ini.readString(QStringLiteral("General"), QStringLiteral("desconocida"), {}),
             QStringLiteral("abc"));
}

void TestIniFile::firstOfDuplicatesIsReadAndWritten() {
    // Sections [a] and [A] have the same name when case is ignored, so k occurs three times.
    // Reading and writing both use the first, and the other two keep 2 and 3.
    IniFile ini = parse("[a]\nk=1\nk=2\n[A]\nk=3\nj=4\n");
    QCOMPARE(ini.readInteger(QStringLiteral("a"), QStringLiteral("k"), 0), 1);
    ini.writeInteger(QStringLiteral("a"), QStringLiteral("k"), 9);
    QCOMPARE(ini.readInteger(QStringLiteral("a"), QStringLiteral("k"), 0), 9);
    QCOMPARE(ini.toBytes(), QByteArray("[a]\nk=9\nk=2\n[A]\nk=3\nj=4\n"));
}

void TestIniFile::valueWithLineBreakStaysOneLine() {
    IniFile ini;
    // Each line break becomes a blank. Written as they are, the breaks would end the title early
    // and open a section General with Nivel=3 in it.
    ini.writeString(QStringLiteral("Instrumento1"), QStringLiteral("Titulo"),
                    QStringLiteral("Horno\n[General]\nNivel=3"));
    IniFile back;
    back.loadBytes(ini.toBytes());
    QVERIFY(!back.hasSection(QStringLiteral("General")));
    QCOMPARE(back.readString(QStringLiteral("Instrumento1"), QStringLiteral("Titulo"), {}),
             QStringLiteral("Horno [General] Nivel=3"));
}

void TestIniFile::readsLatin1AndWritesUtf8() {
    // The byte BA alone is not valid UTF-8, so it is read as Latin-1, where it is º. The literal
    // is split because C is a hex digit and would otherwise be taken into the escape.
    IniFile ini = parse("[Instrumento1]\nUnidad=\xba"
                        "C\n");
    QCOMPARE(ini.readString(QStringLiteral("Instrumento1"), QStringLiteral("Unidad"), {}),
             QStringLiteral("ºC"));
    // The output is UTF-8 even though nothing was written to the entry: BA becomes C2 BA.
    QCOMPARE(ini.toBytes(), QByteArray("[Instrumento1]\nUnidad=\xc2\xba"
                                       "C\n"));
    // The three leading bytes are a UTF-8 byte order mark; left in, they would hide the bracket
    // that opens the first section.
    IniFile bom = parse("\xef\xbb\xbf[s]\nUnidad=\xc2\xba"
                        "C\n");
    QCOMPARE(bom.readString(QStringLiteral("S"), QStringLiteral("unidad"), {}),
             QStringLiteral("ºC"));
}

void TestIniFile::keepsWindowsLineEnds() {
    IniFile ini = parse("[s]\r\na=1\r\n");
    QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("a"), 0), 1);
    // The added line takes the line end used in the file, not a bare line feed.
    ini.writeInteger(QStringLiteral("s"), QStringLiteral("b"), 2);
    QCOMPARE(ini.toBytes(), QByteArray("[s]\r\na=1\r\nb=2\r\n"));
}

void TestIniFile::garbageGivesDefaults() {
    QByteArray garbage;
    // Since 131 is odd, each run of 256 steps yields every byte value once, so the garbage holds
    // all of them, zeros and line feeds included.
    for (int i = 0; i < 4096; ++i)
        garbage.append(static_cast<char>((i * 131 + 7) % 256));
    // Malformed lines: a header without its closing bracket, a value without a name, an empty
    // section name and a key without an equals sign.
    garbage += "\n[s\n=value\n[]\nk\n";
    IniFile ini;
    ini.loadBytes(garbage);
    QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("k"), 3), 3);
    QCOMPARE(
        ini.readString(QStringLiteral("General"), QStringLiteral("Puerto"), QStringLiteral("COM1")),
        QStringLiteral("COM1"));
    // Writing into it keeps the garbage and adds a readable section.
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("TiempoScan"), 4);
    IniFile back;
    back.loadBytes(ini.toBytes());
    QCOMPARE(back.readInteger(QStringLiteral("General"), QStringLiteral("TiempoScan"), 0), 4);
}

void TestIniFile::missingFileIsEmpty() {
    IniFile ini;
    // A path whose folder does not exist counts as a missing file, and reads after it simply give
    // defaults.
    QCOMPARE(ini.load(dir_.filePath(QStringLiteral("no/such.ini"))), IniFile::LoadResult::Missing);
    QCOMPARE(ini.readInteger(QStringLiteral("General"), QStringLiteral("TiempoScan"), 1), 1);
    // Something is there but cannot be read as a file, which is reported apart from absence.
    QCOMPARE(ini.load(dir_.path()), IniFile::LoadResult::Unreadable); // a folder
}

void TestIniFile::saveReplacesFileWholly() {
    const QString path = dir_.filePath(QStringLiteral("whole.ini"));
    QFile seed(path);
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write("[General]\nTiempoScan=1\nextra=x\n");
    // Closing writes the buffered text to disk before the file is loaded.
    seed.close();
    // Loads the file on construction; extra=x, never touched below, reaches the saved file this
    // way.
    IniFile ini(path);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("TiempoScan"), 3);
    ini.save();
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("[General]\nTiempoScan=3\nextra=x\n"));
    // Shows that no temporary file is left. It also needs the shared folder to hold nothing else,
    // so a case that leaves files there has to run later, as the next one does.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("whole.ini")});
}

void TestIniFile::failedSaveThrowsAndNamesFile_data() {
    QTest::addColumn<QString>("path");
    // Saving does not create the folder, so this path has to fail.
    QTest::newRow("missing folder") << dir_.filePath(QStringLiteral("MVdatos/Movira.ini"));
    // Tests run as root, which writes into read-only folders; a parent that is
    // a regular file stops anyone.
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    if (blocker.open(QIODevice::WriteOnly)) blocker.close();
    QTest::newRow("parent is a file") << dir_.filePath(QStringLiteral("blocker/Movira.ini"));
}

void TestIniFile::failedSaveThrowsAndNamesFile() {
    QFETCH(QString, path);
    IniFile ini(path);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("TiempoScan"), 3);
    try {
        ini.save();
        QFAIL("save did not fail");
    } catch (const IniWriteError& e) {
        const QString message = QString::fromStdString(e.what());
        // The user sees the path in the platform's own notation, so the comparison converts it
        // too.
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
        QVERIFY2(message.startsWith(QLatin1String("No se pudo guardar")), qPrintable(message));
    }
    // The content in memory is still there for a later save.
    QCOMPARE(ini.readInteger(QStringLiteral("General"), QStringLiteral("TiempoScan"), 0), 3);
    // The failure must not leave a partial file under the target name.
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
