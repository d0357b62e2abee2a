#pragma once
// Starts movira-sim for a benchmark and returns the device path it prints
// first, or an empty text (with the reason on stderr) when it does not start.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

inline QString startSimulator(QProcess& sim, const QStringList& args, const char* bench) {
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(MOVIRA_BIN_DIR "/movira-sim"), args);
    if (!sim.waitForStarted() || !sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "%s: movira-sim did not start\n", bench);
        return QString();
    }
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

// The arguments for `count` programmers at addresses 1..count, log discarded.
inline QStringList programmerArgs(int count) {
    QStringList args{QStringLiteral("--log"), QStringLiteral("/dev/null")};
    for (int n = 1; n <= count; ++n)
        args << QStringLiteral("--address") << QStringLiteral("%1:programmer").arg(n);
    return args;
}
