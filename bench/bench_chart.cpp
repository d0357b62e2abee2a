// The instrument chart window with a large table, offscreen:
//  - the full load of ROWS rows (default 1 000 000): wall time from the
//    opening to the last page shown, the number of steps the event loop got
//    between (the progress box is updated at each), and the peak resident
//    memory of the process;
//  - live appends to the loaded chart, redraw and repaint included: one
//    reading one step after the last, APPENDS times (default 300).
//   bench_chart [ROWS] [APPENDS] [SECONDS_BETWEEN_ROWS] [MARKERS 1|0]
// The chart keeps the instrument's default settings: every series shown,
// markers on (unless MARKERS is 0), a page of one day and ten minutes.
#include "bench_table_fill.h"
#include "bench_stats.h"

#include "acquisition/acquisition_session.h"
#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "charts/chart_time.h"
#include "charts/widgets/graf_form.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "storage/event_journal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

// CPU seconds this process has used, user and system: steadier than the wall
// clock on a machine shared with other work.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU milliseconds of the calling thread.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double peakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const int appends = argc > 2 ? QByteArray(argv[2]).toInt() : 300;
    const int step = argc > 3 ? QByteArray(argv[3]).toInt() : 1;
    const bool markers = argc > 4 ? QByteArray(argv[4]).toInt() != 0 : true;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench_chart.mdb"));
    if (!QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), path)) {
        std::fprintf(stderr, "cannot copy Modelo.mod from %s\n", MOVIRA_BIN_DIR);
        return 1;
    }
    InstrumentModel model;
    model.CantidadAparatos = 2;
    model.ActualizarMemoria();
    model.ArrayConfig[1] = InstrumentModel::defaultArrayConfig(1);
    model.Gindividual[1].Puntos = markers;
    TMoviraComm link;
    AcquisitionSession session(model, link);
    TDatabase db;
    db.open(path);
    TRecorder recorder(model, db);
    WindowRegistry windows;
    EventJournal journal(db);
    AppContext ctx{model, link, session, db, recorder, windows, journal};

    QElapsedTimer clock;
    clock.start();
    fillInstrumentTable(db, rows, step, true);
    std::printf("table: %lld rows, %d s apart, filled in %.1f s; markers %s\n", rows, step,
                double(clock.elapsed()) / 1000.0, markers ? "on" : "off");
    const double rssBefore = peakRssMb();

    // Full load.
    int progressUpdates = 0;
    const double cpuBefore = cpuSeconds();
    clock.restart();
    TGrafForm* form = TGrafForm::open(ctx, 1, QStringLiteral("Horno 1"), nullptr);
    auto* progress = form->findChild<QGroupBox*>(QStringLiteral("GrupoBarra"));
    QString lastTitle;
    while (form->loading()) {
        app.processEvents(QEventLoop::AllEvents);
        if (progress->title() != lastTitle) {
            lastTitle = progress->title();
            ++progressUpdates;
        }
    }
    const double loadS = double(clock.nsecsElapsed()) / 1e9;
    const double loadCpu = cpuSeconds() - cpuBefore;
    app.processEvents();
    std::printf(
        "full load: %.3f s (%.3f s of CPU), %d progress updates (last: \"%s\"), %d points in the "
        "measured series\n",
        loadS, loadCpu, progressUpdates, qPrintable(lastTitle.trimmed()),
        form->graph(SeriesValorActual)->data()->size());
    std::printf("peak RSS: %.1f MB before the load (table filled), %.1f MB after\n", rssBefore,
                peakRssMb());

    // Live appends, each a reading one step after the last one stored.
    const double last = (form->graph(SeriesValorActual)->data()->constEnd() - 1)->key;
    std::vector<double> ms, appendMs, cpuMs;
    ms.reserve(std::size_t(appends));
    appendMs.reserve(std::size_t(appends));
    for (int i = 1; i <= appends; ++i) {
        const double x = last + i * step;
        const StoredReading r{chartDateText(x),
                              chartTimeText(x),
                              QString::number(20 + i % 50, 'f', 1),
                              QStringLiteral("250.0"),
                              QString::number(i % 101),
                              i % 7 ? QStringLiteral("0") : QStringLiteral("100"),
                              QStringLiteral("0"),
                              QStringLiteral("0"),
                              QStringLiteral("0")};
        const double cpu0 = threadCpuMs();
        clock.restart();
        form->ActualizarGrafico(r);
        appendMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        // The window's repaint that shows it is part of the cost.
        app.processEvents();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpuMs.push_back(threadCpuMs() - cpu0);
    }
    const BenchStats s(ms);
    const BenchStats a(appendMs);
    const BenchStats c(cpuMs);
    std::printf("live append, redraw and repaint (%zu): median %.2f ms, p90 %.2f ms, p99 %.2f "
                "ms, max %.2f ms (the append and redraw alone: median %.2f ms, p90 %.2f ms; CPU "
                "time of the whole: median %.2f ms, p90 %.2f ms); page %s of %s, %lld points on "
                "it per series\n",
                s.count(), s.median(), s.percentile(0.9), s.percentile(0.99), s.max(), a.median(),
                a.percentile(0.9), c.median(), c.percentile(0.9),
                qPrintable(form->findChild<QLabel*>(QStringLiteral("Label4"))->text()),
                qPrintable(form->findChild<QLabel*>(QStringLiteral("Label2"))->text()),
                qint64(form->graph(SeriesValorActual)->data()->findEnd(form->page().max) -
                       form->graph(SeriesValorActual)->data()->findBegin(form->page().min)));
    form->closeChart();
    app.processEvents();
    return 0;
}
