// movira-cli status: asks the recorder running for a program folder
// (movira-recorder) what it reads and stores, and prints its JSON answer.

#include "cli_link.h"
#include "commands.h"
#include "status_socket.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QLocalSocket>

#include <cstdio>

namespace {

const char* const StatusUsage =
    "movira-cli status [--home DIR] [--timeout MS]\n"
    "  Lo que lee y guarda el movira-recorder que corre para una carpeta del programa "
    "(JSON).\n"
    "  --home DIR        carpeta del programa del registrador (predeterminado: "
    "$MOVIRA_HOME o la del ejecutable)\n"
    "  --timeout MS      cuánto esperar la respuesta (predeterminado 3000)\n"
    "  -h, --help        este texto";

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
    const QString usage = QString::fromUtf8(StatusUsage);
    if (helpRequested(args)) return printUsage(usage);
    QCommandLineParser p;
    p.addOptions({
        {QStringLiteral("home"), QStringLiteral("Carpeta del programa del registrador."),
         QStringLiteral("DIR")},
        {QStringLiteral("timeout"), QStringLiteral("Cuánto esperar la respuesta."),
         QStringLiteral("MS")},
    });
    if (!p.parse(QStringList{QStringLiteral("status")} + args))
        return usageError(usage, parseError(p));
    if (!p.positionalArguments().isEmpty()) return usageError(usage, unexpectedArgument(p));
    QString error;
    qint64 timeout = 3000;
    if (p.isSet(QStringLiteral("timeout")) &&
        !intOption(p, QStringLiteral("timeout"), 1, 60000, timeout, &error))
        return usageError(usage, error);
    const QString home = homeOption(p);

    const QStringList paths = statusSocketPaths(home);
    for (const QString& path : paths) {
        bool connected = false;
        const QByteArray answer = ask(path, int(timeout), connected);
        if (!connected) continue;
        QString why;
        const std::optional<QByteArray> shown = statusAnswerText(answer, why);
        if (!shown) {
            printError(QStringLiteral("el registrador de %1 no dio su estado (%2)").arg(path, why));
            return 1;
        }
        std::printf("%s", shown->constData());
        return 0;
    }
    printError(QStringLiteral("no hay ningún registrador en marcha para %1 (movira-recorder "
                              "--home %1; se buscó en %2)")
                   .arg(canonicalHome(home), paths.join(QStringLiteral(", "))));
    return 1;
}
