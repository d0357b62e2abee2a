// Time to store one recorded row, with its commit, through the recorder into
// an instrument table that already holds 0, 100 000 and 1 000 000 rows.
//   bench_recorder [ROWS_PER_SIZE] [FOLDER]
// FOLDER is where the database files go (default: a temporary folder); put it
// on the disk the program records to, since the commit's syncs dominate. In
// turn with the rows it times one page overwritten and synced in that folder:
// the least any durable commit can cost on that disk.
#include "bench_table_fill.h"
#include "bench_stats.h"

#include "acquisition/recorder.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

// One database file with instrument 1's table filled to a size, and its recorder.
struct TableBench {
    QString path;
    TDatabase db;
    InstrumentModel model;
    std::unique_ptr<TRecorder> recorder;
    std::vector<double> ms;

    TableBench(const QString& folder, int size) {
        path = folder + QStringLiteral("/bench_%1.mdb").arg(size);
        QFile::remove(path);
        if (!QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), path)) {
            std::fprintf(stderr, "cannot copy Modelo.mod from %s\n", MOVIRA_BIN_DIR);
            std::exit(1);
        }
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        db.open(path);
        fillInstrumentTable(db, size);
        model.CantidadAparatos = 2;
        model.ActualizarMemoria();
        model.Config.Sincronismo = false;
        model.Paneles[1].NombrePartida = QStringLiteral("Lote 1");
        recorder = std::make_unique<TRecorder>(model, db);
    }
    ~TableBench() {
        recorder.reset();
        db.close();
        QFile::remove(path);
    }

    // Stores one row as the poll does and times it, commit included.
    void recordOne(int i) {
        const StoredReading reading{QStringLiteral("01/06/2030"),
                                    QTime(0, 0).addSecs(i).toString(TimeFormat),
                                    QString::number(100.0 + i * 0.1, 'f', 1),
                                    QStringLiteral("250.0"),
                                    QStringLiteral("50"),
                                    QStringLiteral("10"),
                                    QStringLiteral("100"),
                                    QStringLiteral("0"),
                                    QStringLiteral("0")};
        QElapsedTimer timer;
        timer.start();
        recorder->ActualizarTabla(1, reading);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
};

// One 4 KiB page overwritten in place and synced as SQLite syncs on this
// system (fdatasync where there is one), timed: the disk's floor for a commit.
struct SyncProbe {
    QFile file;
    QByteArray page = QByteArray(4096, 'x');
    std::vector<double> ms;

    explicit SyncProbe(const QString& folder) : file(folder + QStringLiteral("/bench_sync.probe")) {
        if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write in %s\n", qPrintable(folder));
            std::exit(1);
        }
        file.write(page);
        file.flush();
    }
    ~SyncProbe() {
        file.close();
        file.remove();
    }

    void measure() {
#if defined(Q_OS_UNIX)
        QElapsedTimer timer;
        timer.start();
        file.seek(0);
        file.write(page);
        file.flush();
#if defined(Q_OS_LINUX)
        ::fdatasync(file.handle());
#else
        ::fsync(file.handle());
#endif
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
#endif
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;
    QTemporaryDir temporary;
    const QString folder =
        argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() : temporary.path();
    std::printf("rows stored per size: %d, folder: %s\n", samples, qPrintable(folder));
    std::printf("%12s %12s %12s %12s %10s\n", "table rows", "median ms", "p90 ms", "mean ms",
                "vs empty");
    try {
        const int sizes[] = {0, 100000, 1000000};
        std::vector<std::unique_ptr<TableBench>> benches;
        for (int size : sizes)
            benches.push_back(std::make_unique<TableBench>(folder, size));
        SyncProbe probe(folder);
        // The sizes and the probe take turns row by row, so a slow spell of
        // the disk falls on all of them alike.
        for (int i = 0; i < samples; ++i) {
            for (auto& bench : benches)
                bench->recordOne(i);
            probe.measure();
        }
        const double emptyMedian = BenchStats(benches[0]->ms).median();
        for (std::size_t k = 0; k < benches.size(); ++k) {
            const BenchStats r(benches[k]->ms);
            std::printf("%12d %12.3f %12.3f %12.3f %9.2fx\n", sizes[k], r.median(),
                        r.percentile(0.9), r.mean(), r.median() / emptyMedian);
        }
        if (!probe.ms.empty()) {
            const BenchStats disk(probe.ms);
            std::printf("one page written and synced: median %.3f ms, p90 %.3f ms, mean %.3f ms; "
                        "an empty table's row takes %.1f of them\n",
                        disk.median(), disk.percentile(0.9), disk.mean(),
                        emptyMedian / disk.median());
        }
    } catch (const TDatabaseError& e) {
        std::fprintf(stderr, "database error: %s\n", e.what());
        return 1;
    }
    return 0;
}
