// A station recording into PostgreSQL: twenty instruments storing one row a
// second each through the recorder, with the time of each row from the hand
// over to the server's commit and the time the poll's record step takes,
// beside the same schedule into an SQLite file; then the replay of 100 000
// spooled rows.
//
//   eval "$(scripts/pg-test-server.sh start)"
//   bench_pg_commit [SECONDS] [SPOOLED_ROWS]     (defaults 30 and 100000)
//
// Needs MOVIRA_PG_TEST (postgresql://user@host:port/dbname).

#include "bench_stats.h"

#include "acquisition/recorder.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "storage/server_row_writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>

#include <cstdio>
#include <vector>

namespace {

constexpr int Instruments = 20;

void print(const char* what, const BenchStats& s) {
    std::printf("%-34s n %6zu  median %8.3f  p90 %8.3f  p99 %8.3f  max %8.3f ms\n", what, s.count(),
                s.median(), s.percentile(0.9), s.percentile(0.99), s.max());
}

// Twenty instruments, unsynchronised, each recording at every poll.
struct Station {
    InstrumentModel model;
    TRecorder recorder;
    std::vector<double> stepMs;

    explicit Station(TDatabase& db) : recorder(model, db) {
        model.CantidadAparatos = Instruments + 1;
        model.ActualizarMemoria();
        model.Config.Sincronismo = false;
    }

    // Instrument n's record step in second s, timed as the poll runs it.
    void poll(int s, int n) {
        {
            const StoredReading reading{
                QStringLiteral("15/12/2026"),
                QTime(0, 0).addSecs(s).toString(QStringLiteral("hh:mm:ss")),
                QString::number(100.0 + s * 0.1 + n, 'f', 1),
                QStringLiteral("250.0"),
                QStringLiteral("50"),
                QStringLiteral("10"),
                QStringLiteral("100"),
                QStringLiteral("0"),
                QStringLiteral("0")};
            QElapsedTimer t;
            t.start();
            recorder.ActualizarTabla(n, reading);
            stepMs.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
};

// Runs the schedule for seconds: the polls of one second spread over it, as
// the scan spreads them (one instrument every 50 ms).
void record(Station& station, int seconds) {
    QElapsedTimer clock;
    clock.start();
    for (int s = 0; s < seconds; ++s) {
        for (int n = 1; n <= Instruments; ++n) {
            station.poll(s, n);
            const qint64 due = qint64(s) * 1000 + qint64(n) * 1000 / Instruments;
            if (clock.elapsed() < due) QThread::msleep(quint64(due - clock.elapsed()));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? args.at(1).toInt() : 30;
    const int spooled = args.size() > 2 ? args.at(2).toInt() : 100000;
    const QString url = qEnvironmentVariable("MOVIRA_PG_TEST");
    if (url.isEmpty()) {
        std::fprintf(stderr,
                     "MOVIRA_PG_TEST is not set: eval \"$(scripts/pg-test-server.sh start)\"\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString station = QStringLiteral("bench_%1").arg(QCoreApplication::applicationPid());
    try {
        // PostgreSQL.
        TDatabase server;
        server.setProgramDir(dir.path());
        server.open(url + QStringLiteral("?station=") + station);
        {
            Station s(server);
            record(s, seconds);
            server.rowWriter()->waitIdle(60000);
            std::printf("%d instruments, 1 row/s each, %d s\n", Instruments, seconds);
            print("server: hand-over to commit", BenchStats(server.rowWriter()->takeCommitTimes()));
            print("server: poll's record step", BenchStats(s.stepMs));
        }
        // The same into an SQLite file.
        const QString file = dir.filePath(QStringLiteral("bench.mdb"));
        QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), file);
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        TDatabase sqlite;
        sqlite.open(file);
        {
            Station s(sqlite);
            record(s, seconds);
            print("file: poll's record step (commit)", BenchStats(s.stepMs));
        }
        server.close();

        // Replay: rows spooled while nobody listens, then sent.
        const QString spool = dir.filePath(QStringLiteral("MVdatos/spool-%1.db").arg(station));
        {
            const DatabaseTarget dead = DatabaseTarget::parse(
                QStringLiteral("postgresql://x@127.0.0.1:1/x?station=%1").arg(station));
            ServerRowWriter writer(dead, spool);
            const QStringList columns{QStringLiteral("Fecha"), QStringLiteral("Hora"),
                                      QStringLiteral("Valor_medido")};
            for (int i = 0; i < spooled; ++i)
                writer.submit(
                    {TDatabase::instrumentTable(1 + i % Instruments),
                     columns,
                     {QStringLiteral("2026-12-15"), QStringLiteral("10:00:00"), QString::number(i)},
                     {},
                     {}});
            while (writer.counters().spooled < spooled)
                QThread::msleep(50);
        }
        QElapsedTimer replay;
        replay.start();
        server.open(url + QStringLiteral("?station=") + station);
        ServerRowWriter* writer = server.rowWriter();
        if (!writer->waitIdle(600000)) std::printf("replay did not finish\n");
        std::printf("replay of %d spooled rows: %.2f s (%lld sent)\n", spooled,
                    double(replay.nsecsElapsed()) / 1e9,
                    static_cast<long long>(writer->counters().replayed));
        server.close();
        TDatabase cleanup;
        cleanup.setProgramDir(dir.path());
        cleanup.open(url + QStringLiteral("?station=") + station);
        QSqlQuery(cleanup.database())
            .exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(cleanup.quoted(station)));
    } catch (const TDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
