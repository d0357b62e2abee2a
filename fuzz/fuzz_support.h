#pragma once
// What the fuzz targets share: the input as text, a folder of scratch files
// that lives as long as the process, and a failure that libFuzzer reports
// with the input that caused it.

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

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
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "movira-fuzz";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
}

inline const QTemporaryDir& scratch() {
    static const QTemporaryDir dir;
    if (!dir.isValid()) fail("no scratch folder", dir.errorString());
    return dir;
}

} // namespace fuzz
