// The recorder's commits with a reader beside it, on a recording whose
// instrument table holds 1 000 000 rows.
//   bench_readers [SECONDS] [FOLDER]
// The recorder's connection (shared, as movira-recorder opens it) stores a row
// every 100 ms for SECONDS (default 20) in each of three runs: no reader; a
// reader that reads a page of 256 rows at a random place, in a loop (what a
// table window does); a reader that reads the whole table, in a loop (a
// report, a full export). Each reader is a process of its own that waits for
// the recorder as sqlite3 or a script would (5 s busy timeout) and reports its
// longest hold. For each run: the time from a row being due to its commit
// (median, p99, max) and the rows later than the reader's longest hold plus
// 100 ms. Then a live viewer (RecordingWatcher on a read-only connection) and
// the time from each commit to the viewer handing the row on.
#include "bench_table_fill.h"
#include "bench_stats.h"

#include "acquisition/recording_watcher.h"
#include "storage/database.h"
#include "storage/held_row_queue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int TableRows = 1000000;
constexpr int RowEveryMs = 100;

// Child mode: reads in a loop until stdin closes; prints the longest hold.
int readLoop(const QString& path, const QString& kind) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("r"));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) return 2;
    std::printf("reading\n");
    std::fflush(stdout);
    double longest = 0;
    qint64 reads = 0;
    // Ends when the parent makes the stop file.
    while (!QFile::exists(path + QStringLiteral(".stop"))) {
        QSqlQuery q(db);
        QElapsedTimer hold;
        hold.start();
        if (kind == QLatin1String("page")) {
            const qint64 from = QRandomGenerator::global()->bounded(TableRows);
            q.exec(QStringLiteral("SELECT * FROM Instrumento1 WHERE Id > %1 ORDER BY Id LIMIT 256")
                       .arg(from));
        } else {
            q.exec(QStringLiteral("SELECT count(*), avg(CAST(Valor_medido AS REAL)) FROM "
                                  "Instrumento1"));
        }
        while (q.next()) {
        }
        q.finish();
        longest = std::max(longest, double(hold.nsecsElapsed()) / 1e6);
        ++reads;
    }
    std::printf("%.1f %lld\n", longest, reads);
    std::fflush(stdout);
    return 0;
}

struct Run {
    std::vector<double> latencies;
    double longestHold = 0;
    qint64 reads = 0;
    int late = 0;
};

// The recorder's side: a row due every RowEveryMs, stored through the held
// queue; its latency is taken when it is in the file.
Run record(TDatabase& db, int seconds, const QString& reader, const QString& path) {
    QProcess child;
    if (!reader.isEmpty()) {
        QFile::remove(path + QStringLiteral(".stop"));
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--read"), path, reader});
        child.waitForReadyRead(10000);
        child.readLine();
    }
    Run run;
    HeldRowQueue* held = db.heldRows();
    QSqlQuery insert = db.prepare(QStringLiteral(
        "INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido) VALUES ('2026-01-01', ?, '1.0')"));
    QElapsedTimer clock;
    clock.start();
    // Rows are written in the order they are due: every row stored and not
    // waiting is in the file, so the oldest ones not yet counted just went in.
    std::deque<qint64> due;
    qint64 stored = 0;
    qint64 counted = 0;
    qint64 nextDue = 0;
    const qint64 end = qint64(seconds) * 1000;
    const auto count = [&] {
        const qint64 now = clock.elapsed();
        for (const qint64 inFile = stored - held->waiting(); counted < inFile; ++counted) {
            run.latencies.push_back(double(now - due.front()));
            due.pop_front();
        }
    };
    while (clock.elapsed() < end || held->waiting() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        count();
        if (clock.elapsed() >= nextDue && nextDue < end) {
            due.push_back(nextDue);
            held->store(insert, {QString::number(nextDue)});
            ++stored;
            count();
            nextDue += RowEveryMs;
        }
        QThread::usleep(200);
    }
    if (!reader.isEmpty()) {
        QFile stop(path + QStringLiteral(".stop"));
        stop.open(QIODevice::WriteOnly);
        stop.close();
        child.waitForFinished(60000);
        const QList<QByteArray> parts = child.readAll().trimmed().split(' ');
        if (parts.size() == 2) {
            run.longestHold = parts[0].toDouble();
            run.reads = parts[1].toLongLong();
        }
        QFile::remove(path + QStringLiteral(".stop"));
    }
    for (double l : run.latencies)
        if (l > run.longestHold + 100) ++run.late;
    return run;
}

void print(const char* name, const Run& run) {
    const BenchStats s(run.latencies);
    std::printf("%-28s rows %4zu  due->commit median %7.1f ms  p99 %7.1f ms  max %7.1f ms  "
                "reader: %lld reads, longest hold %7.1f ms  rows later than hold+100 ms: %d\n",
                name, s.count(), s.median(), s.percentile(0.99), s.max(), (long long)run.reads,
                run.longestHold, run.late);
    std::fflush(stdout);
}

// The viewer: commit to the watcher handing the row on.
void viewer(TDatabase& writer, const QString& path, int seconds) {
    TDatabase view;
    view.open(path, TDatabase::Access::Read);
    RecordingWatcher watcher(view);
    watcher.start();
    QSqlQuery insert = writer.prepare(QStringLiteral(
        "INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido) VALUES ('2026-01-01', ?, '1.0')"));
    std::vector<double> shown;
    QElapsedTimer clock;
    clock.start();
    std::deque<qint64> committed;
    QObject::connect(&watcher, &RecordingWatcher::recorded, [&](int n, const StoredReading&) {
        if (n != 1 || committed.empty()) return;
        shown.push_back(double(clock.elapsed() - committed.front()));
        committed.pop_front();
    });
    // A commit a second, at a random moment of the watcher's 250 ms cycle.
    for (qint64 due = 0; due < qint64(seconds) * 1000;
         due += 1000 + QRandomGenerator::global()->bounded(RecordingWatcher::IntervalMs)) {
        while (clock.elapsed() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        writer.heldRows()->store(insert, {QString::number(due)});
        committed.push_back(clock.elapsed());
    }
    const QDeadlineTimer deadline(3000);
    while (!committed.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const BenchStats s(shown);
    std::printf("%-28s rows %4zu  commit->viewer median %7.1f ms  p99 %7.1f ms  max %7.1f ms  "
                "looks %d\n",
                "live viewer", s.count(), s.median(), s.percentile(0.99), s.max(), watcher.looks());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--read") {
        QCoreApplication app(argc, argv);
        return readLoop(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    const QString path = folder + QStringLiteral("/bench_readers.mdb");
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), path)) return 1;
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    TDatabase db;
    db.open(path, TDatabase::Access::Record);
    fillInstrumentTable(db, TableRows);
    std::printf("%d rows in Instrumento1, a row due every %d ms, %d s per run\n", TableRows,
                RowEveryMs, seconds);
    print("no reader", record(db, seconds, {}, path));
    print("page reader in a loop", record(db, seconds, QStringLiteral("page"), path));
    print("whole-table reader in a loop", record(db, seconds, QStringLiteral("scan"), path));
    viewer(db, path, seconds);
    return 0;
}
