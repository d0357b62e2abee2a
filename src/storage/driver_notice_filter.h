#pragma once
// DriverNoticeFilter: Qt's PostgreSQL driver prints its own warnings
// ("Unable to free statement", "QPSQLDriver::rollbackTransaction ...") straight
// to standard error whenever a statement meets a connection that went away.
// During an outage they come in bursts and say nothing the server writer does
// not say better. Once installed, they are counted instead of printed, and the
// writer tells their number in one line when the outage or the table's fault
// ends. Every other message goes on to the handler that was there before.

#include <QString>
#include <QtGlobal>

class DriverNoticeFilter {
public:
    struct Notices {
        qint64 count = 0;
        QString first; // the text of the first one counted
    };

    // Installs the message handler; once per process, later calls do nothing.
    static void install();
    static bool installed();
    // A warning of the database driver that the filter counts.
    static bool isDriverNotice(QtMsgType type, const char* category, const QString& text);
    // The notices counted since the last call; the count starts again.
    static Notices take();
    // One line for the log: how many there were and the first of them.
    static QString summaryLine(const Notices& notices);
};
