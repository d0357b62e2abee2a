// The journal at size: storing events (the queue's one transaction per
// flush), checking the chain of N events with verify(), and reading the
// newest page and the count as the "Eventos" window does when it opens.
//
//   bench_journal [--events N]      (default 1 000 000)
//   bench_journal --database FILE   (FILE kept: made and filled when missing,
//                                    else only read and verified)

#include "bench_journal_fill.h"
#include "bench_memory.h"
#include "storage/database.h"
#include "storage/event_journal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qint64 events = 1000000;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--events"));
    if (at >= 0 && at + 1 < args.size()) events = args.at(at + 1).toLongLong();

    const qsizetype given = args.indexOf(QStringLiteral("--database"));
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("journal.mdb"));
    if (given >= 0 && given + 1 < args.size()) path = args.at(given + 1);
    if (QFile::exists(path)) {
        events = 0;
    } else {
        if (!QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), path)) return 1;
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    TDatabase db;
    db.open(path);
    if (events > 0) {
        QElapsedTimer t;
        t.start();
        fillJournal(db, events);
        std::printf("store: %lld events in %.2f s (%.1f us/event, flushed 10 000 at a time)\n",
                    static_cast<long long>(events), t.elapsed() / 1000.0,
                    t.nsecsElapsed() / 1000.0 / double(events));
    }
    db.close();
    db.open(path);

    const double before = residentMiB();
    QElapsedTimer t;
    t.start();
    const qint64 total = EventJournal::count(db, {});
    const std::vector<StoredEvent> page = EventJournal::read(db, {}, 0, 200);
    std::printf("open: count %lld and the newest 200 in %.1f ms\n",
                static_cast<long long>(total), t.nsecsElapsed() / 1e6);
    t.restart();
    EventFilter one;
    one.instrument = 7;
    const qint64 filtered = EventJournal::count(db, one);
    const std::vector<StoredEvent> filteredPage = EventJournal::read(db, one, 0, 200);
    std::printf("filter: instrument 7, count %lld and the newest 200 in %.1f ms\n",
                static_cast<long long>(filtered), t.nsecsElapsed() / 1e6);
    t.restart();
    const ChainCheck check = EventJournal::verify(db);
    std::printf("verify: %lld events %s in %.2f s, resident %.1f -> %.1f MiB\n",
                static_cast<long long>(check.rows), check.whole() ? "whole" : "BROKEN",
                t.elapsed() / 1000.0, before, residentMiB());
    return check.whole() && page.size() == std::size_t(std::min<qint64>(200, total)) ? 0 : 1;
}
