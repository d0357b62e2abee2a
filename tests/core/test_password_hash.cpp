// Password verifiers: the two hashed text forms, legacy clear values, and
// vectors computed independently (RFC 7914 and Python's hashlib).
#include "config/password_hash.h"

#include <QTest>

// Checks four free functions that work on plain text: passwordForm classifies a stored value,
// checkPassword tests an entry against it, makePasswordVerifier creates one and
// normalizePasswordVerifier converts old ones. No state is shared, so the tests may run in any
// order.
class TestPasswordHash : public QObject {
    Q_OBJECT

private slots:
    void detectsForm_data();
    void detectsForm();
    void checksIndependentVectors_data();
    void checksIndependentVectors();
    void newVerifierUsesFreshSaltAndHidesPassword();
    void emptyVerifierAcceptsOnlyEmptyEntry();
    void legacyClearValueIsReplacedByHash();
};

namespace {
// 32 hex digits, a colon and 64 hex digits, 97 characters in all. The malformed rows below are cut
// or altered from this text.
const QString Sha97 = QStringLiteral(
    "00112233445566778899aabbccddeeff:ecc5ec261a8b30c6673468ad066c37cc93dfc73a9fa5973b0a25898a7c40"
    "d9ee");
// The fields between the dollar signs are the algorithm, the iteration count, the salt in hex and
// the 32-byte key in hex.
const QString Pbkdf2Rfc = QStringLiteral(
    "pbkdf2-sha256$4096$73616c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
const QString Pbkdf2Utf8 = QStringLiteral("pbkdf2-sha256$1000$a1b2c3d4e5f60718293a4b5c6d7e8f90$"
                                          "cddf34b7307d24a20082c7a0a86f6cf9d8a56dadbef930ef955856da"
                                          "bd799c5a");
// Made by the program's first PBKDF2 (its own HMAC loop) at the default count,
// as configuration files in use hold it; it must keep verifying.
const QString Pbkdf2Stored = QStringLiteral("pbkdf2-sha256$100000$5f0e2a9c41d37b86e0c4a1f29b3d7e58$"
                                            "5b862832433a84129dcdf41c2985083d6ce4513da376ca5885638eae"
                                            "f6828c3f");
} // namespace

// A text that misses either hashed form in any detail is classed as Clear and not reported as an
// error, so it would then be compared as a literal password.
void TestPasswordHash::detectsForm_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<PasswordForm>("form");
    QTest::newRow("empty") << QString() << PasswordForm::Empty;
    QTest::newRow("pbkdf2") << Pbkdf2Rfc << PasswordForm::Pbkdf2;
    QTest::newRow("salted sha256") << Sha97 << PasswordForm::SaltedSha256;
    QTest::newRow("salted sha256 upper case") << Sha97.toUpper() << PasswordForm::SaltedSha256;
    QTest::newRow("clear") << QStringLiteral("secreto") << PasswordForm::Clear;
    QTest::newRow("96 characters") << Sha97.chopped(1) << PasswordForm::Clear;
    // Overwriting the colon keeps the length at 97, so this row fails on the separator alone.
    QTest::newRow("colon misplaced")
        << QString(Sha97).replace(32, 1, QLatin1Char('0')) << PasswordForm::Clear;
    QTest::newRow("not hex") << QString(Sha97).replace(0, 1, QLatin1Char('g'))
                             << PasswordForm::Clear;
    QTest::newRow("zero iterations")
        << QString(Pbkdf2Rfc).replace(QStringLiteral("$4096$"), QStringLiteral("$0$"))
        << PasswordForm::Clear;
    // The iteration count has an upper bound as well as a lower one; without it a damaged file
    // could make a single check run for a very long time.
    QTest::newRow("absurd iterations")
        << QString(Pbkdf2Rfc).replace(QStringLiteral("$4096$"), QStringLiteral("$999999999$"))
        << PasswordForm::Clear;
    // Two digits are one whole byte, so the key is still valid hex and only its length, 31 bytes
    // instead of 32, gives it away.
    QTest::newRow("short key") << Pbkdf2Rfc.chopped(2) << PasswordForm::Clear;
    QTest::newRow("other algorithm")
        << QString(Pbkdf2Rfc).replace(QStringLiteral("sha256"), QStringLiteral("sha1"))
        << PasswordForm::Clear;
}

void TestPasswordHash::detectsForm() {
    QFETCH(QString, stored);
    QFETCH(PasswordForm, form);
    QCOMPARE(passwordForm(stored), form);
}

// Each wrong entry is a near miss: another case, n in place of ñ, or the last character left out.
// The ñ also fixes the encoding, since its UTF-8 bytes go into the hash.
void TestPasswordHash::checksIndependentVectors_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("wrong");
    QTest::newRow("pbkdf2 rfc 7914")
        << Pbkdf2Rfc << QStringLiteral("password") << QStringLiteral("Password");
    QTest::newRow("pbkdf2 utf-8") << Pbkdf2Utf8 << QStringLiteral("contraseña")
                                  << QStringLiteral("contrasena");
    QTest::newRow("pbkdf2 stored by an earlier version")
        << Pbkdf2Stored << QStringLiteral("Horno#2024") << QStringLiteral("horno#2024");
    QTest::newRow("salted sha256")
        << Sha97 << QStringLiteral("Clave-ñ1") << QStringLiteral("Clave-ñ");
    QTest::newRow("legacy clear") << QStringLiteral("secreto") << QStringLiteral("secreto")
                                  << QStringLiteral("SECRETO");
}

void TestPasswordHash::checksIndependentVectors() {
    QFETCH(QString, stored);
    QFETCH(QString, right);
    QFETCH(QString, wrong);
    QVERIFY(checkPassword(right, stored));
    QVERIFY(!checkPassword(wrong, stored));
    // An empty entry must fail against every stored value that is not empty, in all three forms.
    QVERIFY(!checkPassword(QString(), stored));
}

void TestPasswordHash::newVerifierUsesFreshSaltAndHidesPassword() {
    const QString password = QStringLiteral("Horno#2024");
    // 1000 iterations keep the test fast. The count is written into the verifier, so checkPassword
    // needs no argument for it.
    const QString a = makePasswordVerifier(password, 1000);
    const QString b = makePasswordVerifier(password, 1000);
    QCOMPARE(passwordForm(a), PasswordForm::Pbkdf2);
    QVERIFY(a.startsWith(QLatin1String("pbkdf2-sha256$1000$")));
    // The same password gives two different texts because each has its own salt, yet both must
    // accept it below.
    QVERIFY(a != b);
    QVERIFY(!a.contains(password));
    QVERIFY(checkPassword(password, a));
    QVERIFY(checkPassword(password, b));
    QVERIFY(!checkPassword(QStringLiteral("horno#2024"), a));
    // The default count is what the level dialog stores.
    QVERIFY(
        makePasswordVerifier(password).contains(QStringLiteral("$%1$").arg(PasswordIterations)));
}

void TestPasswordHash::emptyVerifierAcceptsOnlyEmptyEntry() {
    // An empty password is stored as an empty text and not as a hash, which is how a level without
    // a password is recognised.
    QVERIFY(makePasswordVerifier(QString()).isEmpty());
    QVERIFY(checkPassword(QString(), QString()));
    QVERIFY(!checkPassword(QStringLiteral("x"), QString()));
}

void TestPasswordHash::legacyClearValueIsReplacedByHash() {
    const QString hashed = normalizePasswordVerifier(QStringLiteral("secreto"));
    QCOMPARE(passwordForm(hashed), PasswordForm::Pbkdf2);
    QVERIFY(!hashed.contains(QLatin1String("secreto")));
    QVERIFY(checkPassword(QStringLiteral("secreto"), hashed));
    // Values already hashed come back unchanged, the older salted form included. Hashing them
    // again would turn the verifier text itself into the password, and the real one would stop
    // working.
    QCOMPARE(normalizePasswordVerifier(Sha97), Sha97);
    QCOMPARE(normalizePasswordVerifier(Pbkdf2Rfc), Pbkdf2Rfc);
    QCOMPARE(normalizePasswordVerifier(QString()), QString());
}

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "test_password_hash.moc"
