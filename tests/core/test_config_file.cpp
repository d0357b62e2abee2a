// CargarIni / granini / SalvarIni against real files: the default file, a
// round trip of every field under a comma locale, the in-place rewrite,
// malformed values, password forms and failed saves.
#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/ini_file.h"
#include "config/password_hash.h"
#include "instruments/colors.h"
#include "instruments/instrument_model.h"
#include "support/comma_locale.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <type_traits>
#include <variant>

// Runs the load and save functions of the configuration against real files in a temporary folder
// that is new for each test. A test usually writes a file by hand or fills an InstrumentModel,
// points RutaIni at it, calls CargarIni or SalvarIni, and then checks the model, the raw bytes, or
// both. The helpers in the unnamed namespace walk the ConfigKeys tables, so the round trip covers
// the keys listed there without naming them. The process switches to a comma locale before the
// first test, so number formatting that follows the locale shows up as a failure.
class TestConfigFile : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once, ahead of the tests, so the locale is already set when the first file
    // is written.
    void initTestCase();
    void init();
    void missingFileGivesDefaultsAndOneInstrument();
    void roundTripKeepsEveryField();
    void keyWrittenVactualIsReadAsVActual();
    void saveTakesEnabledFlagFromPanel();
    void rewriteKeepsUnknownKeysAndStaleSections();
    void countOfOneReadsAndWritesNoInstrument();
    // QtTest pairs this with the test of the same name by the _data suffix and runs that test once
    // for each row; renaming one means renaming both.
    void countOutOfRangeIsClampedAndReported_data();
    void countOutOfRangeIsClampedAndReported();
    void malformedValuesGiveDefaults();
    void nivelIsReadOnlyWhenKept();
    void passwordForms();
    void unreadableFileGivesDefaultsAndIsNotOverwritten();
    void failedSaveThrowsAndChangesNothing_data();
    void failedSaveThrowsAndChangesNothing();
    void graniniWithoutFileGivesDefaults();
    void combinedLineColoursDifferUnlessStored();

private:
    // Only builds a path inside the current temporary folder and creates nothing. It needs dir_,
    // so it may be called only after init() has run.
    QString iniPath(const QString& name = QStringLiteral("Movira.ini")) const {
        return dir_->filePath(name);
    }
    void writeFile(const QString& path, const QByteArray& content);
    QByteArray readFile(const QString& path);
    // Null until the first init(), then replaced before each test. Destroying the old
    // QTemporaryDir removes its folder with everything the previous test left there.
    std::unique_ptr<QTemporaryDir> dir_;
};

namespace {

using ConfigKeys::Key;

// ---- changing and comparing every field through the key tables ----

template <typename T> T otherValue(T def, int i) {
    if constexpr (std::is_same_v<T, bool>)
        return !def;
    else if constexpr (std::is_same_v<T, qint32>)
        return i % 2 ? def + 1000 + i : -(def + 1000 + i);
    else if constexpr (std::is_same_v<T, quint8> || std::is_same_v<T, quint16>)
        return static_cast<T>(def + 1 + i % 200);
    else if constexpr (std::is_same_v<T, double>)
        // Fifteen significant digits, some very small.
        return i % 2 ? QStringLiteral("%1.56789012345").arg(1000 + i).toDouble()
                     : QStringLiteral("-0.000%1456789012345").arg(100 + i).toDouble();
    else
        return QStringLiteral("Texto ºC ñ %1 = ; # [x] $ %%").arg(i);
}

template <typename R, std::size_t N>
void changeEverything(R& rec, const std::array<Key<R>, N>& keys, int seed) {
    int i = seed;
    for (const Key<R>& c : keys)
        std::visit([&](auto field) { rec.*field = otherValue(rec.*field, i++); }, c.field);
}

template <typename R, std::size_t N>
void compareEverything(const R& a, const R& b, const std::array<Key<R>, N>& keys,
                       QStringList& differing) {
    for (const Key<R>& c : keys)
        std::visit(
            [&](auto field) {
                if (!(a.*field == b.*field)) differing << QLatin1String(c.name);
            },
            c.field);
}

// Fills the general settings with values that survive a load. The single assignments come after
// the table passes so that they win over whatever those passes put in the same fields.
void changeConfig(Tconfig& c) {
    using namespace ConfigKeys;
    changeEverything(c, PortKeys, 1);
    changeEverything(c, GeneralBeforeCount, 10);
    changeEverything(c, GeneralWrittenAfterCount, 20);
    changeEverything(c, CombinedChartKeys, 40);
    changeEverything(c, ChartsKeys, 60);
    c.TableReadOnly = false;
    c.Mantener_Nivel = true;    // so that Nivel is read back
    c.Nivel = EngineeringLevel; // only 0, 1 and 3 are read back as they are
    // An arbitrary text would not do here: CargarIni turns a plain password into a verifier, so
    // the value read would differ from the one written.
    c.Password_Ingenieria = makePasswordVerifier(QStringLiteral("ing"), 1000);
    c.Password_Avanzado = makePasswordVerifier(QStringLiteral("ava"), 1000);
}

// Changes the records of instrument `n` in the five per-instrument arrays. Slot `n` must already
// exist, so setCount has to come first.
void changeInstrument(InstrumentModel& m, int n) {
    using namespace ConfigKeys;
    const auto i = static_cast<std::size_t>(n);
    const int s = 100 * n;
    changeEverything(m.ArrayConfig[i], ArrayConfigKeys, s);
    changeEverything(m.Avanzadas1[i], Avanzadas1Keys, s + 10);
    changeEverything(m.Avanzadas2[i], Avanzadas2Keys, s + 20);
    changeEverything(m.Gindividual[i], GindividualKeys, s + 30);
    changeEverything(m.Gcombinada[i], GcombinadaKeys, s + 40);
    // SalvarIni takes the enabled flag from the panel, not from ArrayConfig. Without this copy the
    // flag changed above would not reach the file, and the comparison would report it.
    m.Paneles[i].Habilitado = m.ArrayConfig[i].Habilitado;
}

// Lists what differs between two models, instrument keys with a prefix such as
// "Instrumento2.Titulo"; an empty list means equal in all compared fields.
QStringList differences(const InstrumentModel& a, const InstrumentModel& b) {
    using namespace ConfigKeys;
    QStringList d;
    compareEverything(a.Config, b.Config, PortKeys, d);
    compareEverything(a.Config, b.Config, GeneralBeforeCount, d);
    compareEverything(a.Config, b.Config, GeneralWrittenAfterCount, d);
    compareEverything(a.Config, b.Config, CombinedChartKeys, d);
    compareEverything(a.Config, b.Config, ChartsKeys, d);
    if (a.Config.TableReadOnly != b.Config.TableReadOnly) d << QStringLiteral("TableReadOnly");
    if (a.CantidadAparatos.load() != b.CantidadAparatos.load())
        d << QStringLiteral("cantidad de aparatos");
    // CantidadAparatos is one more than the number of instruments, which are numbered from 1: a
    // count of 4 compares slots 1, 2 and 3. Slot 0 is no instrument and is left out.
    for (int n = 1; n < a.CantidadAparatos.load(); ++n) {
        const auto i = static_cast<std::size_t>(n);
        const QString p = QStringLiteral("Instrumento%1.").arg(n);
        QStringList e;
        compareEverything(a.ArrayConfig[i], b.ArrayConfig[i], ArrayConfigKeys, e);
        compareEverything(a.Avanzadas1[i], b.Avanzadas1[i], Avanzadas1Keys, e);
        compareEverything(a.Avanzadas2[i], b.Avanzadas2[i], Avanzadas2Keys, e);
        compareEverything(a.Gindividual[i], b.Gindividual[i], GindividualKeys, e);
        compareEverything(a.Gcombinada[i], b.Gcombinada[i], GcombinadaKeys, e);
        for (const QString& k : e)
            d << p + k;
    }
    return d;
}

// Stores the count before ActualizarMemoria, which takes no argument and works from the model's
// own count. Pass the number of instruments plus one: 4 gives instruments 1 to 3.
void setCount(InstrumentModel& m, int cantidad) {
    m.CantidadAparatos = static_cast<quint8>(cantidad);
    m.ActualizarMemoria();
}

} // namespace

void TestConfigFile::initTestCase() {
    QString why;
    // A machine without such a locale gets only a warning here, and the tests still run;
    // roundTripKeepsEveryField checks separately that Qt itself uses a comma.
    if (!useCommaDecimalLocale(&why))
        qWarning("C library kept a point as decimal separator: %s", qPrintable(why));
}

void TestConfigFile::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// WriteOnly truncates, so the content replaces the whole file, and the QFile destructor closes it
// before the caller goes on. A failed QVERIFY leaves only this helper: the test is marked as
// failed but its next lines still run.
void TestConfigFile::writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Gives an empty array when the file cannot be opened, so a check that some text is absent would
// also pass on a missing file; pair it with a check for text that must be there.
QByteArray TestConfigFile::readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestConfigFile::missingFileGivesDefaultsAndOneInstrument() {
    InstrumentModel m;
    m.RutaIni = iniPath();
    CargarIni(m);
    QVERIFY(m.CargandoConfig);
    // The default count of 2 means one instrument, and the arrays hold one element more than the
    // count: slots 0, 1 and 2.
    QCOMPARE(m.CantidadAparatos.load(), 2);
    QCOMPARE(m.ArrayConfig.size(), std::size_t(3));
    QCOMPARE(m.ArrayConfig[1].Titulo, QStringLiteral("Instrumento1"));
    QCOMPARE(m.ArrayConfig[1].ID, 1);
    // The file a first start leaves behind holds every key of every table with
    // its default, in writing order (transcribed by hand into the data file).
    SalvarIni(m);
    // Compares the whole text, so a changed default, a new key or another writing order needs the
    // same change in the data file.
    QCOMPARE(QString::fromUtf8(readFile(iniPath())),
             QString::fromUtf8(readFile(sourcePath("tests/core/data/movira_defaults.ini"))));
}

void TestConfigFile::roundTripKeepsEveryField() {
    // The test proves nothing about decimal separators unless the comma is really in force, so it
    // stops here otherwise.
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
    InstrumentModel written;
    written.RutaIni = iniPath();
    setCount(written, 4);
    changeConfig(written.Config);
    for (int n = 1; n <= 3; ++n)
        changeInstrument(written, n);
    SalvarIni(written);

    InstrumentModel read;
    read.RutaIni = iniPath();
    CargarIni(read);
    const QStringList d = differences(written, read);
    QVERIFY2(d.isEmpty(), qPrintable(d.join(QLatin1String(", "))));
    QCOMPARE(read.Config.Password_Ingenieria, written.Config.Password_Ingenieria);

    // Saving what was read changes no byte.
    const QByteArray before = readFile(iniPath());
    SalvarIni(read);
    QCOMPARE(readFile(iniPath()), before);
    // The seeds give this field a small negative number. Its point shows that the comma locale did
    // not reach the file, where it would read -0,000.
    QVERIFY(before.contains("MaximoTemp=-0.000"));
    QVERIFY(!before.contains("0,"));
}

void TestConfigFile::keyWrittenVactualIsReadAsVActual() {
    InstrumentModel m;
    m.RutaIni = iniPath();
    setCount(m, 2);
    m.Avanzadas1[1].VActual = 4200;
    SalvarIni(m);
    const QByteArray text = readFile(iniPath());
    QVERIFY(text.contains("\nVactual=4200\n"));
    QVERIFY(!text.contains("\nVActual="));

    // Section and key are in capitals here, so the lookup must ignore case in both. The value is
    // hexadecimal, 4097 in decimal, and replaces the 4200 still held by the same model.
    writeFile(iniPath(), "[INSTRUMENTO1]\nVACTUAL=0x1001\n");
    CargarIni(m);
    QCOMPARE(m.Avanzadas1[1].VActual, 0x1001);
}

void TestConfigFile::saveTakesEnabledFlagFromPanel() {
    InstrumentModel m;
    m.RutaIni = iniPath();
    setCount(m, 3);
    // The two flags are set against each other for both instruments, so the values read back show
    // which of them was saved.
    m.ArrayConfig[1].Habilitado = false;
    m.Paneles[1].Habilitado = true;
    m.ArrayConfig[2].Habilitado = true;
    m.Paneles[2].Habilitado = false;
    m.ArrayConfig[2].Titulo = QStringLiteral("Horno de secado");
    SalvarIni(m);
    InstrumentModel r;
    r.RutaIni = iniPath();
    CargarIni(r);
    QVERIFY(r.ArrayConfig[1].Habilitado);
    QVERIFY(!r.ArrayConfig[2].Habilitado);
    QCOMPARE(r.ArrayConfig[2].Titulo, QStringLiteral("Horno de secado"));
    // Until the panels are built their state follows the file, so a save
    // made before that writes the same flags back.
    QVERIFY(r.Paneles[1].Habilitado);
    QVERIFY(!r.Paneles[2].Habilitado);
}

void TestConfigFile::rewriteKeepsUnknownKeysAndStaleSections() {
    // Holds keys, a section and a comment that the tables do not know. The count of 4 asks for
    // three instruments that have no section yet, so they load with defaults.
    writeFile(iniPath(), "; notas del técnico\n"
                         "[Puertos]\n"
                         "COM1=/dev/ttyUSB0\n"
                         "Puerto=COM1\n"
                         "[General]\n"
                         "cantidad de aparatos=4\n"
                         "ClaveVieja=xyz\n"
                         "[Otra Seccion]\n"
                         "a=1\n");
    InstrumentModel m;
    m.RutaIni = iniPath();
    CargarIni(m);
    QCOMPARE(m.CantidadAparatos.load(), 4);
    m.ArrayConfig[3].Titulo = QStringLiteral("Horno 3");
    // Any value other than the default of 500 serves; it lets the end of the test tell stale
    // values from fresh ones.
    m.Gindividual[3].MaximoTemp = 850.5;
    SalvarIni(m);

    // Removing instrument 3 leaves its sections in the file, untouched.
    setCount(m, 3);
    SalvarIni(m);
    const QByteArray text = readFile(iniPath());
    // The start of the file is checked as one block, so the comment, the unknown COM1 key and
    // their order must all survive two saves.
    QVERIFY(text.startsWith("; notas del técnico\n[Puertos]\nCOM1=/dev/ttyUSB0\nPuerto=COM1\n"));
    QVERIFY(text.contains("\nClaveVieja=xyz\n"));
    QVERIFY(text.contains("[Otra Seccion]\na=1\n"));
    QVERIFY(text.contains("[Instrumento3Grafico]"));
    QVERIFY(text.contains("\ncantidad de aparatos=3\n"));
    IniFile file(iniPath());
    QCOMPARE(file.readString(QStringLiteral("Instrumento3"), QStringLiteral("Titulo"), {}),
             QStringLiteral("Horno 3"));

    // Loaded again, the stale section is ignored; a new instrument 3 starts
    // from the defaults and the next save overwrites the old values.
    InstrumentModel r;
    r.RutaIni = iniPath();
    CargarIni(r);
    QCOMPARE(r.CantidadAparatos.load(), 3);
    setCount(r, 4);
    // The empty path makes granini fill slot 3 with defaults instead of reading a file; given the
    // real path it would find "Horno 3" again.
    granini(r, 3, QString());
    QCOMPARE(r.ArrayConfig[3].Titulo, QStringLiteral("Instrumento3"));
    QCOMPARE(r.Gindividual[3].MaximoTemp, 500.0);
    SalvarIni(r);
    IniFile after(iniPath());
    QCOMPARE(after.readString(QStringLiteral("Instrumento3"), QStringLiteral("Titulo"), {}),
             QStringLiteral("Instrumento3"));
    // The fallback of 0 differs from the expected 500, so a missing key fails the check instead of
    // passing as the default.
    QCOMPARE(after.readFloat(QStringLiteral("Instrumento3"), QStringLiteral("MaximoTemp"), 0),
             500.0);
}

void TestConfigFile::countOfOneReadsAndWritesNoInstrument() {
    writeFile(iniPath(), "[General]\ncantidad de aparatos=1\n[Instrumento1]\nTitulo=Viejo\nID=9\n");
    InstrumentModel m;
    m.RutaIni = iniPath();
    CargarIni(m);
    QCOMPARE(m.CantidadAparatos.load(), 1);
    // Slot 1 exists even with no instruments, because the arrays are one longer than the count. It
    // holds defaults and not the section in the file.
    QCOMPARE(m.ArrayConfig.size(), std::size_t(2));
    QCOMPARE(m.ArrayConfig[1].Titulo, QStringLiteral("Instrumento1")); // not "Viejo"

    // Saves to a new file, since the first one already contains an [Instrumento1] section that a
    // rewrite would keep.
    m.RutaIni = iniPath(QStringLiteral("nuevo.ini"));
    SalvarIni(m);
    const QByteArray text = readFile(m.RutaIni);
    QVERIFY(text.contains("cantidad de aparatos=1\n"));
    QVERIFY(!text.contains("[Instrumento"));
}

void TestConfigFile::countOutOfRangeIsClampedAndReported_data() {
    QTest::addColumn<QByteArray>("valor");
    QTest::addColumn<int>("cantidad");
    QTest::addColumn<bool>("aviso");
    QTest::newRow("twenty instruments") << QByteArray("21") << 21 << false;
    QTest::newRow("too many") << QByteArray("99") << 21 << true;
    // 258 cut to a byte would be 2, a valid count. Expecting 21 and a warning shows that the range
    // is checked on the full number.
    QTest::newRow("beyond a byte") << QByteArray("258") << 21 << true;
    QTest::newRow("zero") << QByteArray("0") << 1 << true;
    QTest::newRow("negative") << QByteArray("-5") << 1 << true;
    // Text that is no number counts as a missing value: the default of 2 applies, and no warning
    // is given.
    QTest::newRow("not a number") << QByteArray("muchos") << 2 << false;
}

void TestConfigFile::countOutOfRangeIsClampedAndReported() {
    QFETCH(QByteArray, valor);
    QFETCH(int, cantidad);
    QFETCH(bool, aviso);
    writeFile(iniPath(), "[General]\ncantidad de aparatos=" + valor + "\n");
    InstrumentModel m;
    m.RutaIni = iniPath();
    QStringList warnings;
    CargarIni(m, &warnings);
    QCOMPARE(m.CantidadAparatos.load(), cantidad);
    QCOMPARE(m.ArrayConfig.size(), std::size_t(cantidad + 1));
    // Looks at the last instrument the count allows. With a count of 1 this is slot 0, whose ID is
    // expected to be 0.
    QCOMPARE(m.ArrayConfig[std::size_t(cantidad - 1)].ID, cantidad - 1);
    QCOMPARE(!warnings.isEmpty(), aviso);
    if (aviso)
        QVERIFY2(warnings.first().contains(QDir::toNativeSeparators(iniPath())),
                 qPrintable(warnings.first()));
}

void TestConfigFile::malformedValuesGiveDefaults() {
    // Each bad value must fall back to its own key's default without disturbing its neighbours.
    // Good values in unusual notation stand among them: 0x10 is read as 16, and 2.5e1 as 25 for a
    // floating-point key, while 1e3 is refused for an integer one. "1,5" is refused even though
    // the locale uses a comma.
    writeFile(iniPath(), "[Puertos]\nBaudRate=rápido\n"
                         "[General]\nTiempoScan=0x10\nSincronismo=si\nPedir_Partida=0\n"
                         "cantidad de aparatos=2\n"
                         "[Grafico Combinado]\nespesor=300\nmaximoizq=1e3\n"
                         "[Instrumento1]\nTipo de instrumento=-1\nBarrido=70000\nID=0x05\n"
                         "MaximoTemp=1,5\nMinimoTemp=nan\nMaximoAl=2.5e1\nSensor=\n"
                         "Unidad=\nCRC=no\n");
    InstrumentModel m;
    m.RutaIni = iniPath();
    CargarIni(m);
    QCOMPARE(m.Config.BaudRate, 9600);
    QCOMPARE(m.Config.TiempoScan, 16);
    QCOMPARE(m.Config.Sincronismo, false);
    QCOMPARE(m.Config.Pedir_Partida, false);
    // Cut to a byte, 300 would become 44; the default of 1 shows that the value was refused and
    // not wrapped.
    QCOMPARE(m.Config.espesor, 1);     // does not fit a byte
    QCOMPARE(m.Config.maximoizq, 500); // not an integer
    QCOMPARE(m.ArrayConfig[1].Tipo, ControllerType);
    QCOMPARE(m.ArrayConfig[1].Barrido, 60);
    QCOMPARE(m.ArrayConfig[1].ID, 5);
    QCOMPARE(m.Gindividual[1].MaximoTemp, 500.0);
    QCOMPARE(m.Gindividual[1].MinimoTemp, 0.0);
    QCOMPARE(m.Gindividual[1].MaximoAl, 25.0);
    // For a number an empty value means the default, unlike the empty text of Unidad below.
    QCOMPARE(m.Avanzadas1[1].Sensor, 16440);
    QCOMPARE(m.ArrayConfig[1].Unidad, QString()); // an empty text is a text
    QCOMPARE(m.Avanzadas1[1].CRC, true);

    QByteArray garbage(8192, '\0');
    // Since 37 is odd, each run of 256 bytes contains every byte value once, zero bytes and line
    // ends included. The pattern is the same on every run, so a failure can be repeated.
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 37 + 11) % 256);
    writeFile(iniPath(), garbage);
    InstrumentModel g;
    g.RutaIni = iniPath();
    CargarIni(g);
    QCOMPARE(g.CantidadAparatos.load(), 2);
    QCOMPARE(g.Config.Puerto, QStringLiteral("COM1"));
    QCOMPARE(g.ArrayConfig[1].Titulo, QStringLiteral("Instrumento1"));
}

void TestConfigFile::nivelIsReadOnlyWhenKept() {
    writeFile(iniPath(), "[General]\nMantener_Nivel=0\nNivel=3\n");
    InstrumentModel m;
    m.RutaIni = iniPath();
    m.Config.Nivel = AdvancedLevel; // the level of the running session
    CargarIni(m);
    // With Mantener_Nivel at 0 the 3 in the file is ignored and the level set before loading
    // stays. The save then writes that level, 1, over the 3.
    QCOMPARE(m.Config.Nivel, AdvancedLevel);
    SalvarIni(m); // written even though it will not be read
    QVERIFY(readFile(iniPath()).contains("\nNivel=1\n"));

    writeFile(iniPath(), "[General]\nMantener_Nivel=1\nNivel=3\n");
    CargarIni(m);
    QCOMPARE(m.Config.Nivel, EngineeringLevel);
}

void TestConfigFile::passwordForms() {
    const QString pbkdf2 = makePasswordVerifier(QStringLiteral("ingeniero"), 1000);
    // 97-character form, computed with Python's hashlib for "Clave-ñ1".
    const QString sha97 = QStringLiteral("00112233445566778899aabbccddeeff:ecc5ec261a8b30c6673468"
                                         "ad066c37cc93dfc73a9fa5973b0a25898a7c40d9ee");
    writeFile(iniPath(), "[General]\nPassword_Ingenieria=" + pbkdf2.toUtf8() +
                             "\nPassword_Avanzado=" + sha97.toUtf8() + "\n");
    InstrumentModel m;
    m.RutaIni = iniPath();
    CargarIni(m);
    // Values already in a verifier form are taken over character by character; only plain text is
    // converted, as the second half of the test shows.
    QCOMPARE(m.Config.Password_Ingenieria, pbkdf2);
    QCOMPARE(m.Config.Password_Avanzado, sha97);
    QVERIFY(checkPassword(QStringLiteral("ingeniero"), m.Config.Password_Ingenieria));
    QVERIFY(checkPassword(QStringLiteral("Clave-ñ1"), m.Config.Password_Avanzado));

    // An older file held the passwords themselves.
    writeFile(iniPath(), "[General]\nPassword_Ingenieria=Secreto-99\nPassword_Avanzado=ava\n");
    CargarIni(m);
    QCOMPARE(passwordForm(m.Config.Password_Ingenieria), PasswordForm::Pbkdf2);
    QCOMPARE(passwordForm(m.Config.Password_Avanzado), PasswordForm::Pbkdf2);
    QVERIFY(checkPassword(QStringLiteral("Secreto-99"), m.Config.Password_Ingenieria));
    QVERIFY(checkPassword(QStringLiteral("ava"), m.Config.Password_Avanzado));
    SalvarIni(m);
    const QByteArray text = readFile(iniPath());
    QVERIFY(!text.contains("Secreto-99"));
    QVERIFY(!text.contains("=ava\n"));
    IniFile file(iniPath());
    // The file must hold the very verifier that loading left in memory, so saving does not derive
    // another one.
    QCOMPARE(file.readString(QStringLiteral("General"), QStringLiteral("Password_Ingenieria"), {}),
             m.Config.Password_Ingenieria);
}

void TestConfigFile::unreadableFileGivesDefaultsAndIsNotOverwritten() {
    // A folder where the file should be cannot be read, not even by root.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("Movira.ini")));
    InstrumentModel m;
    m.RutaIni = iniPath();
    QStringList warnings;
    CargarIni(m, &warnings);
    QCOMPARE(m.CantidadAparatos.load(), 2);
    // Loading survives with defaults and one warning, whereas saving to the same path throws.
    // Callers must handle the two failures differently.
    QCOMPARE(warnings.size(), 1);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, SalvarIni(m));
    QVERIFY(QFileInfo(iniPath()).isDir());
}

void TestConfigFile::failedSaveThrowsAndChangesNothing_data() {
    QTest::addColumn<QString>("carpeta");
    // SalvarIni does not create the folder it writes into, so a missing one is an error like any
    // other.
    QTest::newRow("missing folder") << QStringLiteral("MVdatos");
    QTest::newRow("parent is a file") << QStringLiteral("archivo");
}

void TestConfigFile::failedSaveThrowsAndChangesNothing() {
    QFETCH(QString, carpeta);
    writeFile(iniPath(QStringLiteral("archivo")), "no soy una carpeta\n");
    InstrumentModel m;
    m.RutaIni = dir_->filePath(carpeta + QStringLiteral("/Movira.ini"));
    m.Config.Puerto = QStringLiteral("COM3");
    const QByteArray before = readFile(iniPath(QStringLiteral("archivo")));
    // Caught by hand because the message matters too: it must name the path that could not be
    // written.
    try {
        SalvarIni(m);
        QFAIL("SalvarIni did not fail");
    } catch (const std::runtime_error& e) {
        const QString message = QString::fromStdString(e.what());
        QVERIFY2(message.contains(QDir::toNativeSeparators(m.RutaIni)), qPrintable(message));
    }
    QCOMPARE(m.Config.Puerto, QStringLiteral("COM3"));
    QVERIFY(!QFile::exists(m.RutaIni));
    QCOMPARE(readFile(iniPath(QStringLiteral("archivo"))), before);
    // The full listing also catches a temporary file or a new folder left behind by the failed
    // save.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("archivo")});
}

void TestConfigFile::graniniWithoutFileGivesDefaults() {
    InstrumentModel m;
    setCount(m, 6);
    // One field in each of three records is moved off its default, so a reset that skips a record
    // is noticed.
    m.ArrayConfig[5].Titulo = QStringLiteral("Otro");
    m.Avanzadas2[5].SP1 = 77;
    m.Gcombinada[5].CLVM = 1;
    granini(m, 5, QString());
    QCOMPARE(m.ArrayConfig[5].Titulo, QStringLiteral("Instrumento5"));
    QCOMPARE(m.ArrayConfig[5].ID, 5);
    QCOMPARE(m.Avanzadas2[5].SP1, 4);
    QCOMPARE(m.Gcombinada[5].CLVM, instrumentLineColor(5));
    // Numbers outside the arrays are refused, not written past the end.
    granini(m, 6, QString());
    granini(m, 0, QString());
    QCOMPARE(iniPathFor(QStringLiteral("/opt/movira")),
             QStringLiteral("/opt/movira/MVdatos/Movira.ini"));
}

// Each instrument's measured value starts in a colour of its own in the
// combined chart, dark enough for its white background; a colour the file
// holds still wins, and what is saved is read back unchanged.
void TestConfigFile::combinedLineColoursDifferUnlessStored() {
    // Relative luminance of an sRGB colour: each channel is made linear, then weighted by how
    // bright it looks. Black gives 0 and white 1, hence the 1.05 in the contrast check below; a
    // contrast of 3 allows a luminance of at most 0.30.
    const auto luminance = [](TRgb c) {
        const auto linear = [](int v) {
            const double x = v / 255.0;
            return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.Red) + 0.7152 * linear(c.Green) + 0.0722 * linear(c.Blue);
    };
    writeFile(iniPath(), "[General]\ncantidad de aparatos=21\n"
                         "[Instrumento7Grafico]\nCLVM=255\n");
    InstrumentModel m;
    m.RutaIni = iniPath();
    CargarIni(m);
    QCOMPARE(m.instrumentCount(), MaxInstruments);
    QCOMPARE(m.Gcombinada[7].CLVM, 255);
    for (int a = 1; a <= MaxInstruments; ++a) {
        // Instrument 7 has the colour stored in the file, which need not meet the rules for the
        // default colours.
        if (a == 7) continue;
        const TRgb ca = rgbFromColor(m.Gcombinada[std::size_t(a)].CLVM);
        QCOMPARE(m.Gcombinada[std::size_t(a)].CLVM, instrumentLineColor(a));
        // A contrast of at least 3:1 against white.
        QVERIFY2(1.05 / (luminance(ca) + 0.05) >= 3.0, qPrintable(QString::number(a)));
        for (int b = a + 1; b <= MaxInstruments; ++b) {
            // Taken from instrumentLineColor and not from the model, whose slot 7 holds the stored
            // 255.
            const TRgb cb = rgbFromColor(instrumentLineColor(b));
            // Straight-line distance in RGB. A difference of 20 in all three channels gives about
            // 34.6 and passes; 30 in a single channel does not.
            const double distance =
                std::hypot(ca.Red - cb.Red, ca.Green - cb.Green, ca.Blue - cb.Blue);
            QVERIFY2(distance >= 32, qPrintable(QStringLiteral("%1 and %2").arg(a).arg(b)));
        }
    }
    // A model that grows gives its new instruments their own colours too.
    InstrumentModel grown;
    setCount(grown, 4);
    QCOMPARE(grown.Gcombinada[3].CLVM, instrumentLineColor(3));
    QVERIFY(grown.Gcombinada[2].CLVM != grown.Gcombinada[3].CLVM);

    SalvarIni(m);
    InstrumentModel again;
    again.RutaIni = iniPath();
    CargarIni(again);
    for (int a = 1; a <= MaxInstruments; ++a)
        QCOMPARE(again.Gcombinada[std::size_t(a)].CLVM, m.Gcombinada[std::size_t(a)].CLVM);
}

// Starts a QCoreApplication only, so the tests run without a display.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "test_config_file.moc"
