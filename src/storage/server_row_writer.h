#pragma once
// ServerRowWriter: the recording's road to a PostgreSQL server. The poll
// hands each row over (submit) and goes on at once; a thread of the writer's
// own commits it on a connection of its own. While the server cannot be
// reached, or stops answering, rows go in order into a local SQLite spool
// file; once the server answers again the spool is sent in order, each row
// with the identity it got when it was made, so a row sent twice (a crash
// between the server's commit and the spool's delete) is stored once.
//
// A table the server refuses while it answers (renamed away, dropped, not
// writable for this user) holds back only its own rows: they wait in the
// spool, in order, and are tried again every few seconds; the other tables'
// rows go on being stored straight away. The log says once when such a fault
// starts and once when the table takes rows again.
//
// Nothing here waits on the network on the caller's thread: the server is
// probed on a short-lived thread of its own while it is away, and the writer
// thread keeps spooling meanwhile.

#include "storage/database_target.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One row for a table of the station.
struct ServerRow {
    QString table;       // as the program names it: "Instrumento3", "Combinada"
    QStringList columns; // unquoted names, in the order of values
    QVariantList values;
    QUuid id; // set by submit() when null
    std::chrono::steady_clock::time_point submitted{};
};

class ServerRowWriter {
public:
    struct Counters {
        qint64 stored = 0;   // committed straight to the server
        qint64 spooled = 0;  // written to the spool
        qint64 replayed = 0; // sent from the spool to the server
        qint64 queued = 0;   // handed over, not yet stored or spooled
        qint64 inSpool = 0;  // waiting in the spool
        // Tables that cannot be written at the moment (missing, refused) and
        // their rows waiting in the spool meanwhile (part of inSpool).
        int blockedTables = 0;
        qint64 heldRows = 0;
        QStringList blockedTableNames;
        bool online = false;
    };

    // templateFile is not needed here: the tables exist once TDatabase opened
    // the target. spoolFile is made when missing; rows a previous run left
    // in it are sent first.
    ServerRowWriter(const DatabaseTarget& target, const QString& spoolFile);
    // Rows still queued are stored, or spooled when the server is away.
    ~ServerRowWriter();
    ServerRowWriter(const ServerRowWriter&) = delete;
    ServerRowWriter& operator=(const ServerRowWriter&) = delete;

    // Queues a row; returns at once.
    void submit(ServerRow row);
    // Waits until nothing is queued or spooled, at most timeoutMs; true when so.
    bool waitIdle(int timeoutMs);
    // The same without waiting: nothing queued, spooled or being read from the spool.
    bool isIdle() const;
    Counters counters() const;
    QString spoolFile() const { return m_spoolFile; }
    // Milliseconds from submit() to the server's commit of each row stored
    // straight away since the last call (benchmarks).
    std::vector<double> takeCommitTimes();
    // The spool cannot be opened or written: the reason, else empty.
    QString spoolProblem() const;

private:
    struct Worker;
    void run();
    void startProbe();
    bool idleLocked() const; // m_mutex held

    DatabaseTarget m_target;
    QString m_spoolFile;
    QString m_targetText;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<ServerRow> m_queue;
    bool m_stop = false;
    bool m_busy = false;
    Counters m_counters;
    std::vector<double> m_commitTimes;
    QString m_spoolProblem;

    // The probe of a server that is away: 0 none, 1 running, 2 answered, 3 failed.
    std::atomic<int> m_probe{0};
    std::thread m_probeThread;
    std::thread m_thread;
};
