// movira-sim: instruments of the family on a pseudo-terminal, for tests,
// benchmarks and demonstrations without hardware. See --help.

#include "pty_device.h"
#include "sim_options.h"
#include "sim_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to [1] and the event loop watches [0]; at file scope, since a signal handler
// receives no context.
int signalPipe[2] = {-1, -1};

// Only a write happens here: it is async-signal-safe, whereas calling into Qt from a handler is
// not.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the event loop, so the link is removed.
void quitOnSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // Installed last, so that both descriptors and the notifier exist before a handler can run.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, onSignal);
}

// Control commands, one per line on stdin; each answered on stdout.
void listenForCommands(QCoreApplication& app, SimServer& server) {
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    // Holds the unfinished line between activations: "ab" and then "c" with its line end arrive as
    // two reads and make the one command "abc".
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, pending, &server] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // A closed input stays readable, so an enabled notifier would fire without end.
            notifier->setEnabled(false); // end of input: commands are optional
            return;
        }
        pending->append(buffer, n);
        qsizetype eol;
        while ((eol = pending->indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending->left(eol)).trimmed();
            pending->remove(0, eol + 1);
            if (line.isEmpty()) continue;
            std::printf("%s\n", qPrintable(server.control(line)));
            // Output to a pipe is block-buffered, so without the flush a waiting client would not
            // see its answer.
            std::fflush(stdout);
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("movira-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MOVIRA_VERSION));
    SimOptions options = parseSimOptions(app.arguments());

    // Declared before the server, so it is destroyed after it and the descriptor stays open for
    // the server's whole life.
    PtyDevice pty;
    QString error;
    if (!pty.open(&error) || (!options.linkPath.isEmpty() && !pty.link(options.linkPath, &error))) {
        std::fprintf(stderr, "movira-sim: %s\n", qPrintable(error));
        return 1;
    }
    QFile log;
    const bool logOpen =
        options.logPath.isEmpty()
            ? log.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered)
            : (log.setFileName(options.logPath),
               log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    if (!logOpen) {
        std::fprintf(stderr, "movira-sim: cannot write the log %s\n", qPrintable(options.logPath));
        return 1;
    }

    SimServer server(pty.masterFd(), std::move(options.instruments), &log);
    server.setTau(options.tau);
    server.setFrozen(options.frozen);
    // Startup commands take the same route as those from stdin, but an answer other than ok ends
    // the program with 2 before the device path is printed.
    for (const QString& command : options.commands) {
        const QString answer = server.control(command);
        if (answer != QLatin1String("ok")) {
            std::fprintf(stderr, "movira-sim: %s\n", qPrintable(answer));
            return 2;
        }
    }

    // Printed once the link exists and the startup commands are applied, so a caller that waits
    // for this line finds both in place.
    std::printf("%s\n", qPrintable(pty.slavePath()));
    std::fflush(stdout);
    quitOnSignals(app);
    listenForCommands(app, server);
    return app.exec();
}
