#pragma once
// The process's memory as the benchmarks report it, read one way for all:
// resident now (VmRSS of /proc/self/status) and the peak so far (ru_maxrss),
// both in MiB; -1 when it cannot be read.

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>

inline double residentMiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

inline double peakMiB() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}
