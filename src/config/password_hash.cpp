/*
 * Makes and checks the text that stands for a level password. The form of the stored text steers
 * everything: passwordForm tries the two strict parsers in turn, and checkPassword uses its answer
 * to choose how the typed text is hashed before the bytes are compared. makePasswordVerifier
 * writes the "$" form that splitPbkdf2 reads back, so the two must change together. No state is
 * kept between calls.
 */
#include "config/password_hash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QLatin1String Pbkdf2Tag("pbkdf2-sha256");
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;
// A stored count beyond this is refused, so a crafted file cannot freeze a check.
constexpr int MaxIterations = 1000000;

// An empty text passes with length 0, so a caller that needs digits has to test for emptiness
// itself.
bool isHex(const QString& text, qsizetype length) {
    if (text.size() != length) return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

struct Pbkdf2Parts {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// Fills parts as it goes, so their content counts only when the result is true.
bool splitPbkdf2(const QString& stored, Pbkdf2Parts& parts) {
    const QStringList f = stored.split(QLatin1Char('$'));
    if (f.size() != 4 || f[0] != Pbkdf2Tag) return false;
    bool ok = false;
    parts.iterations = f[1].toInt(&ok);
    if (!ok || parts.iterations < 1 || parts.iterations > MaxIterations) return false;
    // The salt may have any even number of digits, two per byte, while the key needs exactly 64
    // for its 32 bytes. fromHex skips characters that are not hex digits, so they have to be ruled
    // out before it runs.
    if (f[2].isEmpty() || f[2].size() % 2 != 0 || !isHex(f[2], f[2].size()) ||
        !isHex(f[3], 2 * KeyBytes))
        return false;
    parts.salt = QByteArray::fromHex(f[2].toLatin1());
    parts.key = QByteArray::fromHex(f[3].toLatin1());
    return true;
}

bool isSaltedSha256(const QString& stored) {
    // 32 salt digits, the colon at index 32 and 64 digest digits make 97. The size is tested first
    // so that index 32 exists when it is read.
    return stored.size() == 97 && stored[32] == QLatin1Char(':') && isHex(stored.left(32), 32) &&
           isHex(stored.mid(33), 64);
}

// Compares without stopping at the first difference, so timing tells nothing.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // diff collects the differing bits of each pair and ends at 0 only when all the bytes match.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray randomSalt() {
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // Each of the 16 bytes gets its own draw, so nothing of the uninitialized content remains.
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return salt;
}

// PBKDF2 with HMAC-SHA256 (RFC 8018) over the password's UTF-8 bytes.
QByteArray pbkdf2(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, KeyBytes);
}

bool checkPbkdf2(const QString& typed, const QString& stored) {
    Pbkdf2Parts parts;
    return splitPbkdf2(stored, parts) &&
           sameBytes(pbkdf2(typed, parts.salt, parts.iterations), parts.key);
}

bool checkSaltedSha256(const QString& typed, const QString& stored) {
    // Relies on isSaltedSha256 having accepted stored: the cuts at 32 and 33 are not checked again
    // here. The salt is hashed as its 16 raw bytes, not as its hex text.
    const QByteArray salt = QByteArray::fromHex(stored.left(32).toLatin1());
    const QByteArray digest = QByteArray::fromHex(stored.mid(33).toLatin1());
    return sameBytes(QCryptographicHash::hash(salt + typed.toUtf8(), QCryptographicHash::Sha256),
                     digest);
}

} // namespace

PasswordForm passwordForm(const QString& stored) {
    if (stored.isEmpty()) return PasswordForm::Empty;
    Pbkdf2Parts parts;
    // A text that fails both parsers counts as Clear, even one that begins with the PBKDF2 tag but
    // has, say, 0 iterations.
    if (splitPbkdf2(stored, parts)) return PasswordForm::Pbkdf2;
    if (isSaltedSha256(stored)) return PasswordForm::SaltedSha256;
    return PasswordForm::Clear;
}

QString makePasswordVerifier(const QString& password, int iterations) {
    if (password.isEmpty()) return {};
    // Kept within the range splitPbkdf2 takes, or the result would be read back as Clear: 0
    // becomes 1 and 2000000 becomes 1000000.
    iterations = qBound(1, iterations, MaxIterations);
    const QByteArray salt = randomSalt();
    return QStringLiteral("%1$%2$%3$%4")
        .arg(Pbkdf2Tag)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()),
             QString::fromLatin1(pbkdf2(password, salt, iterations).toHex()));
}

bool checkPassword(const QString& typed, const QString& stored) {
    switch (passwordForm(stored)) {
    case PasswordForm::Empty:
        return typed.isEmpty();
    case PasswordForm::Pbkdf2:
        return checkPbkdf2(typed, stored);
    case PasswordForm::SaltedSha256:
        return checkSaltedSha256(typed, stored);
    case PasswordForm::Clear: {
        // Digests of equal length, so the time does not tell how long the
        // stored password is or where the first difference lies.
        const auto digest = [](const QString& text) {
            return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
        };
        return sameBytes(digest(typed), digest(stored));
    }
    }
    return false;
}

QString normalizePasswordVerifier(const QString& stored) {
    // Running this again on its own result changes nothing, since a new verifier is already in the
    // Pbkdf2 form.
    return passwordForm(stored) == PasswordForm::Clear ? makePasswordVerifier(stored) : stored;
}
