#include "storage/driver_notice_filter.h"

#include <QLatin1String>

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> g_installed{false};
QtMessageHandler g_previous = nullptr;
std::mutex g_mutex;
DriverNoticeFilter::Notices g_notices;

void filterMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (DriverNoticeFilter::isDriverNotice(type, context.category, text)) {
        std::lock_guard lock(g_mutex);
        if (g_notices.count++ == 0) g_notices.first = text.simplified();
        return;
    }
    if (g_previous)
        g_previous(type, context, text);
    else
        qt_message_output(type, context, text);
}

} // namespace

void DriverNoticeFilter::install() {
    if (g_installed.exchange(true)) return;
    g_previous = qInstallMessageHandler(filterMessage);
}

bool DriverNoticeFilter::installed() {
    return g_installed;
}

bool DriverNoticeFilter::isDriverNotice(QtMsgType type, const char* category,
                                        const QString& text) {
    // Only warnings: a critical message of the driver is news.
    if (type != QtWarningMsg) return false;
    const QLatin1String name(category ? category : "");
    // The driver's and the query's own categories (newer Qt versions log there).
    if (name == QLatin1String("qt.sql.postgresql") || name == QLatin1String("qt.sql.qsqlquery") ||
        name == QLatin1String("qt.sql.qsqlresult"))
        return true;
    // The older ones print under the default category; their texts tell them.
    // QSqlDatabase's own warnings (a missing driver, a connection removed while
    // in use) are left alone: they point at a fault of the program.
    for (const char* start : {"QPSQLDriver::", "QPSQLResult::", "QSqlQuery::", "QSqlResult::",
                              "Unable to free statement", "Unable to deallocate"}) {
        if (text.startsWith(QLatin1String(start))) return true;
    }
    return false;
}

DriverNoticeFilter::Notices DriverNoticeFilter::take() {
    std::lock_guard lock(g_mutex);
    Notices taken = g_notices;
    g_notices = {};
    return taken;
}

QString DriverNoticeFilter::summaryLine(const Notices& notices) {
    return QStringLiteral("Avisos del controlador de la base de datos: %1 (el primero: %2)")
        .arg(notices.count)
        .arg(notices.first);
}
