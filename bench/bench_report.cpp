// The instrument report over a large recording: the PDF of every row (wall
// time, peak memory), the first page of the preview (from pressing
// "Imprimir" to the page on screen), and for comparison the stock print
// preview dialog, which paints every page before it shows one.
//
//   bench_report [--rows N] [--stock-preview]   (offscreen unless a display is set)

#include "bench_memory.h"
#include "gui/print_output.h"
#include "storage/database.h"
#include "tables/reports/forma_impre.h"
#include "tables/reports/report_preview.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

const QString Sql = QStringLiteral("SELECT * FROM Instrumento1");
const QString Caption = QStringLiteral("Datos adquiridos de: Horno 1");

void fill(TDatabase& db, int rows) {
    QSqlDatabase conn = db.database();
    conn.transaction();
    QSqlQuery q = db.prepare(QStringLiteral(
        "INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido, Set_point, Potencia, Alarma_1, "
        "Alarma_2, Alarma_3, Alarma_4, Partida) VALUES (?, ?, ?, '250.0', '45', '0', '0', '100', "
        "'0', 'P-17')"));
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < rows; ++i) {
        const QDateTime t = start.addSecs(i);
        TDatabase::run(q, {t.date().toString(Qt::ISODate),
                           t.time().toString(QStringLiteral("hh:mm:ss")),
                           QString::number(200.0 + (i % 500) / 10.0, 'f', 1)});
    }
    conn.commit();
}

// Processor time of the process, seconds: what the work costs whatever else
// shares the machine.
double cpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

double secondsSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = static_cast<int>(args.indexOf(QStringLiteral("--rows")));
    const int rows = at > 0 ? args.value(at + 1).toInt() : 100000;
    const bool stock = args.contains(QStringLiteral("--stock-preview"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mdb"));
    QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TDatabase db;
    db.open(path);
    fill(db, rows);
    std::printf("rows: %d   resident before: %.0f MiB\n", rows, residentMiB());

    // The preview's first page: the query run, the first page's rows read
    // and painted, as after a press of "Imprimir".
    {
        double firstPage = -1;
        QElapsedTimer t;
        t.start();
        ReportPreview::setShowHook([&](ReportPreview& preview) {
            firstPage = secondsSince(t);
            preview.show();
            QApplication::processEvents();
            QElapsedTimer all;
            all.start();
            while (!preview.readingDone())
                QApplication::processEvents();
            std::printf("preview: first page %.3f s; every row read (in steps, window open) "
                        "%.2f s later; %d pages\n",
                        firstPage, secondsSince(all), preview.pageCount());
            // The last page, as the "Última" button shows it.
            QElapsedTimer last;
            last.start();
            preview.showPage(preview.pageCount());
            std::printf("preview: last page shown in %.3f s\n", secondsSince(last));
        });
        TFormaImpre report(db);
        report.fill(Sql, Caption);
        previewReport(report, nullptr);
        ReportPreview::setShowHook({});
    }

    // The PDF of every row, read and painted page by page.
    {
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        const double before = peakMiB();
        QElapsedTimer t;
        t.start();
        const double cpu = cpuSeconds();
        TFormaImpre report(db);
        report.fill(Sql, Caption);
        int pages = 0;
        const QString error = report.writePdf(pdf, &pages); // as movira-cli report writes it
        const double seconds = secondsSince(t);
        std::printf("pdf: %d pages in %.2f s wall, %.2f s CPU (%.0f rows/s), %.1f MiB file; "
                    "peak %.0f MiB (before %.0f MiB)%s%s\n",
                    pages, seconds, cpuSeconds() - cpu, rows / seconds,
                    QFileInfo(pdf).size() / 1048576.0, peakMiB(), before,
                    error.isEmpty() ? "" : " ERROR: ", qPrintable(error));
    }

    // The stock dialog paints every page into pictures before showing one.
    if (stock) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog dialog(&printer);
        TFormaImpre report(db);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* p) {
            report.fill(Sql, Caption);
            report.print(*p);
        });
        QElapsedTimer t;
        t.start();
        const double cpu = cpuSeconds();
        dialog.show();
        QApplication::processEvents();
        std::printf("stock preview dialog: first page after %.2f s wall, %.2f s CPU; peak %.0f "
                    "MiB\n",
                    secondsSince(t), cpuSeconds() - cpu, peakMiB());
    }
    return 0;
}
