#pragma once
// Verifiers of the level passwords. A password is never stored: the
// configuration keeps a salted one-way hash of it, in one of two text forms:
//   "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>"  (what new passwords get)
//   "<32 hex salt>:<64 hex SHA-256 of salt bytes + password bytes>" (97 characters)
// Any other non-empty value comes from an older file that held the password
// itself; it is accepted once and replaced by a hash on loading.

#include <QString>

enum class PasswordForm {
    Empty,        // no password set for the level
    Pbkdf2,       // pbkdf2-sha256$...
    SaltedSha256, // salthex:digesthex
    Clear,        // a legacy value holding the password itself
};

constexpr int PasswordIterations = 100000;

PasswordForm passwordForm(const QString& stored);

// A verifier of password with a fresh random salt; an empty password gives an
// empty verifier (no password set). Tests may lower the iteration count.
QString makePasswordVerifier(const QString& password, int iterations = PasswordIterations);

// True when typed is the password that stored verifies. An empty verifier
// accepts only an empty entry.
bool checkPassword(const QString& typed, const QString& stored);

// The value to keep for a stored text: a legacy clear value becomes a
// verifier of that password; every other value is returned as it is.
QString normalizePasswordVerifier(const QString& stored);
