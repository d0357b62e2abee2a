// movira-cli status: asks the recorder running for a program folder
// (movira-recorder) what it reads and stores, and prints its JSON answer.

#include "cli_link.h"
#include "commands.h"
#include "status_socket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLocalSocket>

#include <cstdio>

namespace {

const char* const StatusUsage = "movira-cli status [--home DIR] [--timeout MS]";

// The whole answer: the recorder closes the connection after it. Empty when
// nobody answers on path.
QByteArray ask(const QString& path, int timeoutMs, bool& connected) {
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::ReadOnly);
    connected = socket.waitForConnected(timeoutMs);
    if (!connected) return {};
    QByteArray answer;
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(deadline.remainingTime()));
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

} // namespace

int runStatus(const QStringList& args) {
    QCommandLineParser p;
    p.addOptions({
        {QStringLiteral("home"),
         QStringLiteral("Program folder the recorder runs for (default: $MOVIRA_HOME, else the "
                        "executable's folder)."),
         QStringLiteral("DIR")},
        {QStringLiteral("timeout"),
         QStringLiteral("How long to wait for the answer (default 3000)."), QStringLiteral("MS")},
    });
    if (!p.parse(QStringList{QStringLiteral("status")} + args))
        return usageError(QString::fromLatin1(StatusUsage), p.errorText());
    if (!p.positionalArguments().isEmpty())
        return usageError(
            QString::fromLatin1(StatusUsage),
            QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));
    QString error;
    qint64 timeout = 3000;
    if (p.isSet(QStringLiteral("timeout")) &&
        !intOption(p, QStringLiteral("timeout"), 1, 60000, timeout, &error))
        return usageError(QString::fromLatin1(StatusUsage), error);
    const QString home =
        p.isSet(QStringLiteral("home"))
            ? p.value(QStringLiteral("home"))
            : qEnvironmentVariable("MOVIRA_HOME", QCoreApplication::applicationDirPath());

    const QStringList paths = statusSocketPaths(home);
    for (const QString& path : paths) {
        bool connected = false;
        const QByteArray answer = ask(path, int(timeout), connected);
        if (!connected) continue;
        QJsonParseError parseError;
        const QJsonDocument json = QJsonDocument::fromJson(answer, &parseError);
        if (!json.isObject()) {
            printError(QStringLiteral("the recorder at %1 gave no status (%2)")
                           .arg(path, parseError.errorString()));
            return 1;
        }
        std::printf("%s", json.toJson(QJsonDocument::Indented).constData());
        return 0;
    }
    printError(QStringLiteral("no recorder is running for %1 (movira-recorder --home %1; "
                              "looked for %2)")
                   .arg(canonicalHome(home), paths.join(QStringLiteral(", "))));
    return 1;
}
