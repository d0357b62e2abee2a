/*
 * Switches number formatting to German in two layers, Qt's default locale first and then the C
 * library's. For the C library it tries the installed locales; if none gives a comma, it compiles
 * one into a cache folder, points LOCPATH there and tries again. If that fails too, the C library
 * is set to C.UTF-8 and the caller gets false.
 */
#include "support/comma_locale.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>

namespace {

const QString LocaleName = QStringLiteral("de_DE.UTF-8");

bool cUsesComma() {
    const lconv* conv = std::localeconv();
    return conv && conv->decimal_point && conv->decimal_point[0] == ',';
}

bool trySetlocale() {
    // A name that setlocale accepts is not enough: the separator is read back before true is
    // returned.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name) && cUsesComma()) return true;
    return false;
}

// Compiles the German locale once into the build tree; test programs running
// at the same time each build their own copy and the first rename wins.
bool compileGermanLocale(const QString& cache, QString* why) {
    if (QFileInfo::exists(cache + QLatin1Char('/') + LocaleName + QStringLiteral("/LC_NUMERIC")))
        return true;
    QDir().mkpath(cache);
    QTemporaryDir work(cache + QStringLiteral("/build-XXXXXX"));
    if (!work.isValid()) return false;
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                     QStringLiteral("UTF-8"), work.filePath(LocaleName)});
    if (!localedef.waitForFinished(120000) || localedef.exitStatus() != QProcess::NormalExit) {
        if (why) *why = QStringLiteral("localedef did not run: ") + localedef.errorString();
        return false;
    }
    // Filled on success too. The exit code is not consulted; whether LC_NUMERIC exists at the end
    // decides.
    if (why) *why = QString::fromLocal8Bit(localedef.readAllStandardError());
    // Fails if another process has already put its copy there; the check below then finds that
    // copy, and work deletes this one.
    QDir().rename(work.filePath(LocaleName), cache + QLatin1Char('/') + LocaleName);
    return QFileInfo::exists(cache + QLatin1Char('/') + LocaleName + QStringLiteral("/LC_NUMERIC"));
}

} // namespace

bool useCommaDecimalLocale(QString* why) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (trySetlocale()) return true;
    const QString cache = QStringLiteral(MOVIRA_BIN_DIR "/../test-locale");
    if (compileGermanLocale(cache, why)) {
        // glibc reads LOCPATH inside setlocale, so it has to be set before the second try.
        qputenv("LOCPATH", QDir::toNativeSeparators(QDir::cleanPath(cache)).toLocal8Bit());
        if (trySetlocale()) return true;
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    return false;
}
