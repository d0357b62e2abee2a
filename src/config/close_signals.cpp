/*
 * Carries SIGTERM, SIGHUP and SIGINT from the signal handler into the Qt event loop through a
 * socket pair. The handler writes a byte to one end; the notifier finds the other end readable,
 * and readSignal() takes a byte off and emits closeRequested().
 */
#include "config/close_signals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler may only write to a descriptor; the notifier reads it on the GUI thread.
int g_pipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_pipe[0], &byte, 1);
}
} // namespace

CloseSignals::CloseSignals(QObject* parent) : QObject(parent) {
    // While one instance holds the pair, another gets no notifier, and its destructor then leaves
    // handlers and descriptors alone.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CloseSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGHUP, SIGINT})
        sigaction(s, &action, nullptr);
}

CloseSignals::~CloseSignals() {
    if (!m_notifier) return;
    // The default handling returns before the descriptors close, so onSignal() is no longer
    // installed when they go.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int s : {SIGTERM, SIGHUP, SIGINT})
        sigaction(s, &action, nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void CloseSignals::readSignal() {
    char byte = 0;
    [[maybe_unused]] const auto n = ::read(g_pipe[1], &byte, 1);
    Q_EMIT closeRequested();
}

#else

CloseSignals::CloseSignals(QObject* parent) : QObject(parent) {}
CloseSignals::~CloseSignals() = default;
void CloseSignals::readSignal() {}

#endif
