#pragma once
// The gate a write from the command line passes: the one the window sets.
// The window writes set points, power and parameters to an instrument only at
// the Ingenieria level, so a write needs that level's password whenever the
// program folder's configuration holds one. The password comes from
// --password-file FILE or $MOVIRA_PASSWORD (for scripts), else it is asked on
// the terminal without echo; it is never an option's value on the command
// line, where any user's process list would show it. Reads need nothing.

#include <QCommandLineParser>
#include <QString>

// Adds --password-file FILE to p.
void addPasswordOption(QCommandLineParser& p);

// The exit status of a write refused for want of the right password.
constexpr int AccessRefused = 3;

// True when a write may go on for the program folder home. Otherwise the
// reason is on stderr (in Spanish) and nothing may be sent.
bool writePermitted(const QCommandLineParser& p, const QString& home);

// The same for an already loaded verifier of the Ingenieria password.
bool writePermittedFor(const QString& storedVerifier, const QString& passwordFile);
