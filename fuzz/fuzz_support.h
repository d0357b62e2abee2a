#pragma once
// What the fuzz targets share: the input as text, a folder of scratch files
// that lives as long as the process, and a failure that libFuzzer reports
// with the input that caused it.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QString text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(bytes(data, size));
}

// A broken promise of the code under test: printed, then aborted, so that
// libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

inline void check(bool holds, const char* what, const QString& detail = {}) {
    if (!holds) fail(what, detail);
}

// Qt's plugins (the SQL drivers) and some file helpers want an application.
// It lives until the process ends and is never destroyed: at exit Qt's own
// globals go first, and the application's destructor would then crash.
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "movira-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Scratch files in memory where there is a memory file system: the savers
// sync every file they replace, which would make a run wait on the disk.
inline const QTemporaryDir& scratch() {
    static const QTemporaryDir dir(
        QDir(QStringLiteral("/dev/shm")).exists()
            ? QStringLiteral("/dev/shm/movira-fuzz-XXXXXX")
            : QDir::temp().filePath(QStringLiteral("movira-fuzz-XXXXXX")));
    if (!dir.isValid()) fail("no scratch folder", dir.errorString());
    return dir;
}

} // namespace fuzz
