#pragma once
// Where a recorder answers status requests: one local socket per user and
// program folder, so that two folders (or two users) never share one. Shared
// by movira-recorder (which listens) and movira-cli status (which asks).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The socket paths for the program folder home, most preferred first: under
// $XDG_RUNTIME_DIR when it is set, then under the temporary folder. A recorder
// listens on the first; a client tries each, so a client whose environment
// lacks $XDG_RUNTIME_DIR (sudo, a service) still finds it.
QStringList statusSocketPaths(const QString& home);

// The folder as both sides name it: absolute, symbolic links resolved when it exists.
QString canonicalHome(const QString& home);

// What movira-cli status prints for a recorder's answer: its JSON object,
// indented. Nothing when the answer is no JSON object, with the reason in why.
std::optional<QByteArray> statusAnswerText(const QByteArray& answer, QString& why);
