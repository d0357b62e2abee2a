// The CSV export of one instrument table against SQLite's own command-line
// shell writing the same rows and columns as CSV: movira-cli export and
// sqlite3 -csv, each a whole process with its output thrown away, run in
// turn; the median of each and their ratio; and the floor, SQLite stepping
// the rows and reading every cell with nothing written.
//
//   bench_csv_export [--rows N[,N...]] [--runs R] [--keep DIR]
//
// --keep leaves the filled database in DIR (csv-N.mdb), to time both
// commands again with other tools.

#include "storage/database.h"
#include "storage/sqlite_rows.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Rows as the recorder writes them: a reading every 5 s, the markers and a
// batch name with a comma and quotes now and then.
void fill(TDatabase& db, int rows) {
    db.exec(
        QStringLiteral(
            "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) "
            "INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido, Set_point, Potencia, Alarma_1, "
            "Alarma_2, Alarma_3, Alarma_4, Partida) "
            "SELECT date('2024-01-01', '+' || (i / 17280) || ' days'), time(i * 5, 'unixepoch'), "
            "CASE WHEN i % 997 = 0 THEN ' oF ' ELSE printf('%.1f', 200 + (i % 500) / 10.0) END, "
            "'250.0', printf('%d', i % 100), '0', '0', '1', '0', "
            "CASE WHEN i % 1000 = 0 THEN 'Lote \"A\", 2' ELSE 'Lote ' || (i / 10000) END FROM s"),
        {rows});
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double runMs(const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// SQLite stepping the rows and reading every cell's bytes, nothing written.
double floorMs(TDatabase& db, const QString& sql, int columns) {
    QElapsedTimer t;
    t.start();
    std::optional<SqliteRows> rows = SqliteRows::open(db, sql, {});
    qsizetype bytes = 0;
    while (rows && rows->next()) {
        for (int c = 0; c < columns; ++c)
            bytes += rows->text(c).size();
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return bytes > 0 ? ms : -1;
}

void measure(int rows, int runs, const QString& dir) {
    const QString path = QDir(dir).filePath(QStringLiteral("csv-%1.mdb").arg(rows));
    QFile::remove(path);
    QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    TDatabase db;
    db.open(path);
    fill(db, rows);
    QStringList quoted;
    const QStringList columns = db.tableColumns(QStringLiteral("Instrumento1"));
    for (const QString& c : columns)
        quoted << TDatabase::quotedIdentifier(c);
    const QString select = QStringLiteral("SELECT %1 FROM Instrumento1 ORDER BY Id")
                               .arg(quoted.join(QLatin1Char(',')));
    std::vector<double> floors;
    for (int r = 0; r < runs; ++r)
        floors.push_back(floorMs(db, select, static_cast<int>(columns.size())));
    db.close(); // movira-cli opens it exclusively

    const QStringList cli = {QStringLiteral("export"), QStringLiteral("--database"), path,
                             QStringLiteral("--table"), QStringLiteral("Instrumento1")};
    const QStringList shell = {QStringLiteral("-csv"), QStringLiteral("-header"), path, select};
    std::vector<double> ours, theirs, ratios;
    runMs(QStringLiteral(MOVIRA_BIN_DIR "/movira-cli"), cli); // warm the file cache
    for (int r = 0; r < runs; ++r) {
        ours.push_back(runMs(QStringLiteral(MOVIRA_BIN_DIR "/movira-cli"), cli));
        theirs.push_back(runMs(QStringLiteral("sqlite3"), shell));
        ratios.push_back(ours.back() / theirs.back());
    }
    std::printf("%8d rows: movira-cli export %8.1f ms, sqlite3 -csv %8.1f ms, ratio %.2f "
                "(median of %d pairs); SQLite stepping alone %8.1f ms\n",
                rows, median(ours), median(theirs), median(ratios), runs, median(floors));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes = {300000, 1000000};
    int runs = 5;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows")) {
            sizes.clear();
            for (const QString& n : args[i + 1].split(QLatin1Char(',')))
                sizes << n.toInt();
        }
        if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--keep")) keep = args[i + 1];
    }
    QTemporaryDir temporary;
    for (int rows : sizes)
        measure(rows, runs, keep.isEmpty() ? temporary.path() : keep);
    return 0;
}
