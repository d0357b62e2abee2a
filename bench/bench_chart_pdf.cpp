// A chart page of many points printed into a PDF file through the chart
// print dialog, offscreen: the instrument chart is loaded with ROWS readings
// (default 1 000 000, one a second) on one page that holds them all, then
// "Aceptar" prints it ("Todas", landscape A4) REPEAT times (default 5).
// Reported: the wall and CPU time of each print (median and worst), the
// file's size and the points on the page per series.
//   bench_chart_pdf [ROWS] [MARKERS 1|0] [REPEAT]
#include "bench_table_fill.h"
#include "bench_memory.h"
#include "bench_stats.h"

#include "acquisition/acquisition_session.h"
#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "charts/widgets/forma_impresion.h"
#include "charts/widgets/graf_form.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "storage/event_journal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

// Adds user and system time over all threads, in seconds; callers subtract two readings.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // A platform already set in the environment wins. This has to precede QApplication, which
    // reads the variable when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    // Text that is not a number converts to 0 and so turns the markers off.
    const bool markers = argc > 2 ? QByteArray(argv[2]).toInt() != 0 : true;
    // At least one print is made, even for 0 or unreadable text, so the statistics have a sample
    // to work on.
    const int repeat = argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 5;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench_chart_pdf.mdb"));
    if (!QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), path)) {
        std::fprintf(stderr, "cannot copy Modelo.mod from %s\n", MOVIRA_BIN_DIR);
        return 1;
    }
    InstrumentModel model;
    model.CantidadAparatos = 2;
    model.ActualizarMemoria();
    model.ArrayConfig[1] = InstrumentModel::defaultArrayConfig(1);
    model.Gindividual[1].Puntos = markers;
    // One page for the whole table: days enough for every reading.
    const qint64 days = rows / 86400 + 1;
    // The default 1 000 000 readings give 1000000 / 86400 + 1 = 12 days, and 3600 readings give
    // "01". Two digits is the least width, so 100 days or more are written in full.
    model.Gindividual[1].dias = QStringLiteral("%1").arg(days, 2, 10, QLatin1Char('0'));
    TMoviraComm link;
    AcquisitionSession session(model, link);
    TDatabase db;
    db.open(path);
    TRecorder recorder(model, db);
    WindowRegistry windows;
    EventJournal journal(db);
    AppContext ctx{model, link, session, db, recorder, windows, journal};
    // Filled before the chart opens, since the chart loads what the table holds. The step of 1 s
    // is what the day count above relies on: 86400 readings to a day.
    fillInstrumentTable(db, rows, 1, true);

    TGrafForm* form = TGrafForm::open(ctx, 1, QStringLiteral("Horno 1"), nullptr);
    // The load moves on while events are processed, so the loop keeps handing control to Qt until
    // loading() turns false.
    while (form->loading())
        app.processEvents(QEventLoop::AllEvents);
    app.processEvents();
    // Both searches run on the sorted keys of the series. By default QCustomPlot widens them by
    // one neighbouring point on each side, if there is one outside the page.
    const qint64 onPage = form->graph(SeriesValorActual)->data()->findEnd(form->page().max) -
                          form->graph(SeriesValorActual)->data()->findBegin(form->page().min);
    std::printf("chart: %lld readings, page %s of %s with %lld points per series, markers %s\n",
                rows, qPrintable(form->findChild<QLabel*>(QStringLiteral("Label4"))->text()),
                qPrintable(form->findChild<QLabel*>(QStringLiteral("Label2"))->text()), onPage,
                markers ? "on" : "off");

    TFormaImpresion& dialog = TFormaImpresion::instance(form);
    // The dialog is handed the chart's own plot and title, not copies, so both must stay alive
    // while it prints.
    dialog.GraficoAImprimir = form->findChild<QCustomPlot*>(QStringLiteral("Chart1"));
    dialog.chartTitle = dialog.GraficoAImprimir->findChild<QCPTextElement*>();
    dialog.show();
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    std::vector<double> wallMs, cpuMs;
    qint64 size = 0;
    for (int i = 0; i < repeat; ++i) {
        // Removing the last file makes the size read below belong to this print alone.
        QFile::remove(pdf);
        dialog.show();
        // The printer is set up afresh for every print and before the clock starts, so its cost is
        // not counted.
        dialog.printer().setOutputFormat(QPrinter::PdfFormat);
        dialog.printer().setOutputFileName(pdf);
        dialog.printer().setPageSize(QPageSize(QPageSize::A4));
        dialog.printer().setPageOrientation(QPageLayout::Landscape);
        QElapsedTimer clock;
        const double cpu0 = cpuSeconds();
        clock.start();
        // The handler is called directly rather than through a mouse event, so the time covers
        // what it does before it returns; events left in the queue are processed after both
        // readings.
        dialog.BotonAceptarClick();
        wallMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpuMs.push_back((cpuSeconds() - cpu0) * 1e3);
        // Each pass overwrites the size, so the last print's is reported. QFileInfo gives 0 for a
        // file that does not exist, so 0.0 KB means nothing was written.
        size = QFileInfo(pdf).size();
        app.processEvents();
    }
    // Wall and CPU figures are ranked separately, so the two maxima may come from different
    // prints.
    const BenchStats wall(wallMs), cpu(cpuMs);
    std::printf("print to PDF (%zu): median %.1f ms, max %.1f ms (CPU: median %.1f ms, max %.1f "
                "ms); file %.1f KB; peak RSS %.1f MiB\n",
                wall.count(), wall.median(), wall.max(), cpu.median(), cpu.max(),
                double(size) / 1024.0, peakMiB());
    // The dialog is not owned here, while the plot and its title belong to the chart window. Its
    // pointers are cleared before the chart closes so that they cannot be left dangling.
    dialog.GraficoAImprimir = nullptr;
    dialog.chartTitle = nullptr;
    form->closeChart();
    app.processEvents();
    return 0;
}
