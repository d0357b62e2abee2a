/*
 * Decides whether a write may go ahead by checking a given password against the verifier in the
 * folder's configuration. writePermitted loads that configuration and passes the Ingenieria entry
 * to writePermittedFor, which agrees at once when the entry is empty and otherwise asks
 * givenPassword for a password. One source is used: the file if named, else the environment
 * variable, else the terminal. A file that cannot be read does not fall back to the others.
 */
#include "write_permission.h"

#include "cli_link.h"

#include "config/access_gate.h"
#include "config/config_file.h"
#include "config/password_hash.h"
#include "instruments/instrument_model.h"

#include <QFile>

#include <cstdio>
#include <optional>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

const QString PasswordFile = QStringLiteral("password-file");

// The first line of the file, without its end of line.
std::optional<QString> passwordFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("no se pudo leer el archivo de contraseña %1: %2")
                       .arg(path, file.errorString()));
        return std::nullopt;
    }
    QByteArray line = file.readLine();
    // Removes "\n" and "\r\n" alike, but spaces at the end stay part of the password. An empty
    // file gives an empty password, which is still checked.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Asks on the terminal with the echo off; nullopt when standard input is
// no terminal (a script must give the password by file or environment).
std::optional<QString> passwordFromTerminal() {
    if (!isatty(STDIN_FILENO)) return std::nullopt;
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return std::nullopt;
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    std::fprintf(stderr, "Contraseña de Ingenieria: ");
    std::fflush(stderr);
    // TCSAFLUSH discards input typed before the prompt, so it is not taken for the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    std::string line;
    // c is an int so that EOF stays distinct from the byte 0xFF.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.push_back(static_cast<char>(c));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fprintf(stderr, "\n");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

std::optional<QString> givenPassword(const QString& passwordFile) {
    if (!passwordFile.isEmpty()) return passwordFromFile(passwordFile);
    // A variable that is set but empty counts as given, and the terminal is not asked.
    if (qEnvironmentVariableIsSet("MOVIRA_PASSWORD"))
        return qEnvironmentVariable("MOVIRA_PASSWORD");
    return passwordFromTerminal();
}

} // namespace

void addPasswordOption(QCommandLineParser& p) {
    p.addOption({PasswordFile,
                 QStringLiteral("Archivo cuya primera línea es la contraseña de Ingenieria."),
                 QStringLiteral("FILE")});
}

bool writePermittedFor(const QString& storedVerifier, const QString& passwordFile) {
    // No password set for the level: the window grants it to anyone.
    if (passwordForm(storedVerifier) == PasswordForm::Empty) return true;
    const std::optional<QString> typed = givenPassword(passwordFile);
    if (!typed) {
        printError(QStringLiteral("escribir en el instrumento requiere la contraseña de "
                                  "Ingenieria (--password-file o MOVIRA_PASSWORD); no se "
                                  "escribió nada"));
        return false;
    }
    if (!checkPassword(*typed, storedVerifier)) {
        printError(QStringLiteral("Contraseña incorrecta; no se escribió nada"));
        return false;
    }
    return true;
}

bool writePermitted(const QCommandLineParser& p, const QString& home) {
    InstrumentModel model;
    // The path must be set before CargarIni, which gets nothing but the model.
    model.RutaIni = iniPathFor(home);
    CargarIni(model);
    return writePermittedFor(
        storedPasswordFor(model.Config, static_cast<int>(LevelChoice::Ingenieria)),
        p.value(PasswordFile));
}
