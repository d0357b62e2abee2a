// Access levels without windows: the level each choice grants, passwords in
// every stored form, the pause after five wrong passwords (on a clock the
// test moves), password changes and the level read back from the file.
#include "config/access_gate.h"
#include "config/config_file.h"
#include "config/password_hash.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks the access rules by calling AccessGate directly on Tconfig values. The table-driven tests
// run one choice, stored password or stored level per row, while the lock-out tests hand the gate
// a clock they move themselves, so thirty seconds pass without waiting. A gate keeps its count of
// wrong passwords between calls, so the order of calls inside a test matters. No gate or
// configuration outlives its test function, so nothing carries over to the next one. The last test
// goes through a real settings file and CargarIni instead of the gate.
class TestAccessGate : public QObject {
    Q_OBJECT

private slots:
    void choiceGivesLevel_data();
    void choiceGivesLevel();
    void passwordOpensLevel_data();
    void passwordOpensLevel();
    void fifthWrongPasswordLocksForThirtySeconds();
    void rightPasswordResetsTheCount();
    void operatorIsNeverLocked();
    void changedPasswordIsStoredHashed();
    void storedLevelIsSanitised_data();
    void storedLevelIsSanitised();
};

namespace {

constexpr int Advanced = static_cast<int>(LevelChoice::Avanzado);
constexpr int Engineering = static_cast<int>(LevelChoice::Ingenieria);
constexpr int Operator = static_cast<int>(LevelChoice::Operador);

// A clock the test moves by hand.
struct ManualClock {
    qint64 ms = 1000;
    // The returned function reads ms through this, so a change to ms is seen at the gate's next
    // call. The ManualClock must therefore stay in place and outlive the gate, which is why the
    // tests declare it first.
    AccessGate::Clock clock() {
        return [this] { return ms; };
    }
};

Tconfig withPasswords(const QString& advanced, const QString& engineering) {
    Tconfig c;
    c.Password_Avanzado = makePasswordVerifier(advanced, 10);
    c.Password_Ingenieria = makePasswordVerifier(engineering, 10);
    return c;
}

} // namespace

void TestAccessGate::choiceGivesLevel_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("level");
    QTest::newRow("Operador") << Operator << 0;
    QTest::newRow("Avanzado") << Advanced << 1;
    // Levels are not consecutive: they go 0, 1, 3.
    QTest::newRow("Ingenieria is 3, never 2") << Engineering << 3;
    QTest::newRow("no choice") << -1 << 0;
    // Here 3 is a choice, not a level. It lies past the last choice and falls back to 0, so code
    // that passed the choice through as the level would fail on this row.
    QTest::newRow("past the list") << 3 << 0;
}

void TestAccessGate::choiceGivesLevel() {
    QFETCH(int, choice);
    QFETCH(int, level);
    QCOMPARE(int(levelForChoice(choice)), level);
}

void TestAccessGate::passwordOpensLevel_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("granted");
    const QString hashed = makePasswordVerifier(QStringLiteral("Horno7"), 10);
    // With no password stored only the empty box matches. The next row shows that other text is
    // refused rather than ignored.
    QTest::newRow("no password, empty box") << QString() << QString() << true;
    QTest::newRow("no password, something typed") << QString() << QStringLiteral("x") << false;
    QTest::newRow("hashed, right") << hashed << QStringLiteral("Horno7") << true;
    QTest::newRow("hashed, other case") << hashed << QStringLiteral("horno7") << false;
    QTest::newRow("hashed, empty box") << hashed << QString() << false;
    // The verifier is not itself a password. A plain comparison of typed and stored text would
    // wrongly grant this row.
    QTest::newRow("hashed, the stored text itself") << hashed << hashed << false;
    // A file of an older version held the password itself; loading hashes it.
    QTest::newRow("older clear value, right")
        << normalizePasswordVerifier(QStringLiteral("clave")) << QStringLiteral("clave") << true;
    // Catches a comparison that stops at the end of the shorter text.
    QTest::newRow("older clear value, longer")
        << normalizePasswordVerifier(QStringLiteral("clave")) << QStringLiteral("claves") << false;
}

void TestAccessGate::passwordOpensLevel() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, granted);
    // Only the chosen level's field gets the stored text; the other keeps its default. A gate that
    // read the wrong field would refuse the row "hashed, right". Each pass has its own gate, so
    // wrong tries do not add up.
    for (const int choice : {Advanced, Engineering}) {
        Tconfig c;
        (choice == Advanced ? c.Password_Avanzado : c.Password_Ingenieria) = stored;
        c.Nivel = OperatorLevel;
        AccessGate gate;
        const auto outcome = gate.selectLevel(c, choice, typed);
        QCOMPARE(outcome == AccessGate::Outcome::Granted, granted);
        // A grant moves Nivel to the level of the choice, and a refusal must leave it at the
        // starting OperatorLevel.
        QCOMPARE(c.Nivel, granted ? levelForChoice(choice) : OperatorLevel);
    }
}

void TestAccessGate::fifthWrongPasswordLocksForThirtySeconds() {
    ManualClock time;
    AccessGate gate(time.clock());
    Tconfig c = withPasswords(QStringLiteral("a"), QStringLiteral("i"));
    c.Nivel = EngineeringLevel;
    // Starting at 1 gives MaxFailures - 1 wrong tries, the most that still leave the gate open.
    // The next one is the fifth, and that same call already answers LockedOut instead of Wrong.
    for (int i = 1; i < AccessGate::MaxFailures; ++i)
        QCOMPARE(gate.selectLevel(c, Advanced, QStringLiteral("no")), AccessGate::Outcome::Wrong);
    QVERIFY(!gate.locked());
    QCOMPARE(gate.selectLevel(c, Advanced, QStringLiteral("no")), AccessGate::Outcome::LockedOut);
    QCOMPARE(gate.secondsLocked(), 30);
    QCOMPARE(c.Nivel, EngineeringLevel); // wrong tries never lower the level either

    // While locked even the right password of either level is refused.
    time.ms += 12500;
    // 30000 - 12500 leaves 17500 ms, shown as 18: the remaining time is rounded up to whole
    // seconds.
    QCOMPARE(gate.secondsLocked(), 18);
    QCOMPARE(gate.selectLevel(c, Engineering, QStringLiteral("i")), AccessGate::Outcome::LockedOut);
    QCOMPARE(gate.check(c, Advanced, QStringLiteral("a")), AccessGate::Outcome::LockedOut);
    time.ms += 17499;
    // 12500 + 17499 = 29999 ms have passed. The last millisecond still counts as 1 second, so 0 is
    // shown only once the gate is open.
    QCOMPARE(gate.secondsLocked(), 1);
    QCOMPARE(gate.check(c, Advanced, QStringLiteral("a")), AccessGate::Outcome::LockedOut);

    // After the pause the tries start over: one wrong password does not lock again.
    time.ms += 1;
    // Exactly 30000 ms after the fifth wrong try. The refused calls made during the pause did not
    // prolong it.
    QCOMPARE(gate.secondsLocked(), 0);
    QCOMPARE(gate.selectLevel(c, Advanced, QStringLiteral("no")), AccessGate::Outcome::Wrong);
    QCOMPARE(gate.selectLevel(c, Advanced, QStringLiteral("a")), AccessGate::Outcome::Granted);
    QCOMPARE(c.Nivel, AdvancedLevel);
}

void TestAccessGate::rightPasswordResetsTheCount() {
    ManualClock time;
    AccessGate gate(time.clock());
    Tconfig c = withPasswords(QStringLiteral("a"), QStringLiteral("i"));
    // Three rounds of four wrong tries make twelve. Without the reset on a grant, the first wrong
    // try of the second round would be the fifth and would lock the gate.
    for (int round = 0; round < 3; ++round) {
        for (int i = 1; i < AccessGate::MaxFailures; ++i)
            QCOMPARE(gate.check(c, Engineering, QStringLiteral("?")), AccessGate::Outcome::Wrong);
        QCOMPARE(gate.check(c, Engineering, QStringLiteral("i")), AccessGate::Outcome::Granted);
        QCOMPARE(gate.failures(), 0);
    }
    QVERIFY(!gate.locked());
}

void TestAccessGate::operatorIsNeverLocked() {
    ManualClock time;
    AccessGate gate(time.clock());
    Tconfig c = withPasswords(QStringLiteral("a"), QStringLiteral("i"));
    c.Nivel = EngineeringLevel;
    // The outcomes are not compared here; the loop only has to bring the gate to the locked state
    // checked next.
    for (int i = 0; i < AccessGate::MaxFailures; ++i)
        gate.check(c, Advanced, QStringLiteral("?"));
    QVERIFY(gate.locked());
    // Going down to Operador needs no password, so the pause does not hold it.
    QCOMPARE(gate.selectLevel(c, Operator, QStringLiteral("whatever")),
             AccessGate::Outcome::Granted);
    QCOMPARE(c.Nivel, OperatorLevel);
}

void TestAccessGate::changedPasswordIsStoredHashed() {
    AccessGate gate;
    // Sets a low iteration count, because the cost of a PBKDF2 hash grows with it.
    gate.setIterations(10);
    Tconfig c;
    gate.setPassword(c, Advanced, QStringLiteral("Nueva1"));
    QCOMPARE(passwordForm(c.Password_Avanzado), PasswordForm::Pbkdf2);
    QVERIFY(!c.Password_Avanzado.contains(QStringLiteral("Nueva1")));
    // Setting one level's password must not touch the other level's field.
    QVERIFY(c.Password_Ingenieria.isEmpty());
    QCOMPARE(gate.check(c, Advanced, QStringLiteral("Nueva1")), AccessGate::Outcome::Granted);

    const QString first = c.Password_Avanzado;
    gate.setPassword(c, Advanced, QStringLiteral("Nueva1"));
    QVERIFY(c.Password_Avanzado != first); // a fresh salt every time

    gate.setPassword(c, Engineering, QStringLiteral("Ing"));
    QCOMPARE(gate.check(c, Engineering, QStringLiteral("Ing")), AccessGate::Outcome::Granted);
    // The Avanzado password is still stored at this point, but it must not open Ingenieria.
    QCOMPARE(gate.check(c, Engineering, QStringLiteral("Nueva1")), AccessGate::Outcome::Wrong);

    // An empty entry clears the password: the empty box opens the level again.
    gate.setPassword(c, Engineering, QString());
    QVERIFY(c.Password_Ingenieria.isEmpty());
    QCOMPARE(gate.check(c, Engineering, QString()), AccessGate::Outcome::Granted);

    // Operador has no password field, so setting one for it must change neither of the others. The
    // copy holds both values from before the call.
    const Tconfig before = c;
    gate.setPassword(c, Operator, QStringLiteral("x"));
    QCOMPARE(c.Password_Avanzado, before.Password_Avanzado);
    QCOMPARE(c.Password_Ingenieria, before.Password_Ingenieria);
}

void TestAccessGate::storedLevelIsSanitised_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("level");
    QTest::newRow("0 kept") << QByteArray("0") << true << 0;
    QTest::newRow("1 kept") << QByteArray("1") << true << 1;
    QTest::newRow("3 kept") << QByteArray("3") << true << 3;
    // 2 lies between valid levels, so a check for the range 0 to 3 alone would let it through.
    QTest::newRow("2 is no level") << QByteArray("2") << true << 0;
    QTest::newRow("4") << QByteArray("4") << true << 0;
    QTest::newRow("negative") << QByteArray("-1") << true << 0;
    // 259 - 256 = 3, so narrowing to eight bits before the check would turn this value into the
    // engineering level.
    QTest::newRow("259 would wrap to 3") << QByteArray("259") << true << 0;
    QTest::newRow("not a number") << QByteArray("tres") << true << 0;
    // The same 3 that is kept above gives 0 when Mantener_Nivel is 0.
    QTest::newRow("not kept") << QByteArray("3") << false << 0;
}

void TestAccessGate::storedLevelIsSanitised() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, keep);
    QFETCH(int, level);
    QTemporaryDir dir;
    InstrumentModel m;
    m.RutaIni = dir.filePath(QStringLiteral("Movira.ini"));
    QFile file(m.RutaIni);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nMantener_Nivel=" + QByteArray(keep ? "1" : "0") + "\nNivel=" + stored +
               "\n");
    // Closing writes out what QFile still buffers; CargarIni opens the file by its path and would
    // otherwise find it incomplete.
    file.close();
    CargarIni(m);
    QCOMPARE(int(m.Config.Nivel), level);
}

// Provides a main with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestAccessGate)
#include "test_access_gate.moc"
