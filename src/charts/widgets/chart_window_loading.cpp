// ChartWindow: the full load in steps, and the end of a live append.
#include "charts/widgets/chart_window.h"

#include "charts/chart_time.h"
#include "gui/message_box.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

using namespace std::chrono_literals;

namespace {

// How long one step of the full load reads before the event loop runs again.
constexpr auto LoadStepBudget = 15ms;

// What the application's general handler would show for an error.
void showPlainError(QWidget* parent, const QString& text) {
    showMessage(parent, QMessageBox::NoIcon, QCoreApplication::applicationName(), text);
}

} // namespace

// Called from makeLoader. Gives every series a fresh, empty buffer, and the series numbers later
// passed to reserve and add must stay below this count.
ChartPointSink& ChartWindow::loadSink(std::size_t series) {
    m_buffers.assign(series, {});
    return *this;
}

void ChartWindow::reserve(int series, qint64 count) {
    m_buffers[std::size_t(series)].reserve(qsizetype(count));
}

// Points collect in the buffers, not in the graphs, so the chart does not change until
// moveLoadedPoints runs. An empty buffer marks a series' first point, which is why seriesMet runs
// before the point is stored.
void ChartWindow::add(int series, double x, double y) {
    QVector<QCPGraphData>& buffer = m_buffers[std::size_t(series)];
    if (buffer.isEmpty()) seriesMet(series);
    buffer.emplaceBack(x, y);
}

void ChartWindow::BotonActualizarClick() {
    // A load already running gives way to the new one.
    m_loadTimer.stop();
    m_loader.reset();
    // Unlike stopLoading, a restart drops the points the earlier load had buffered.
    m_buffers.clear();
    // The new number makes a step of the earlier load that is still waiting on a message box see
    // that it was replaced.
    const quint64 generation = ++m_loadGeneration;
    const QPointer<ChartWindow> self(this);
    if (!canLoad()) return;

    m_automaticAxes = false;
    std::unique_ptr<ChartStepLoader> loader;
    try {
        loader = makeLoader();
    } catch (const TDatabaseError& e) {
        m_buffers.clear();
        showPlainError(this, e.text());
        return;
    }
    // The window pointer is tested before the generation, since a member cannot be read once the
    // window is gone.
    if (!loader || !self || generation != m_loadGeneration) return;
    showProgress(loader->count());

    m_loader = std::move(loader);
    m_loader->onConnectionClosing = [this] { stopLoading(); };
    // The message box lets the window go, or another load begin.
    if (!applyAxisLimits() || !m_loader) return;
    loadBegins();
    // Started last, so that no step can run while the axis message box is open or before
    // loadBegins.
    m_loadTimer.start();
}

void ChartWindow::showProgress(qint64 count) {
    if (Label3) Label3->setText(QString::number(count));
    // The bar takes an int, so a count of 3000000000 is shown as a range up to 2147483647. A count
    // of 0 gives the range 0 to 0, which Qt draws as a busy indicator.
    Gauge1->setRange(0, int(std::min<qint64>(count, INT_MAX)));
    Gauge1->setValue(0);
    if (m_style.centredProgress)
        GrupoBarra->move(std::max(0, Chart1->width() / 2 - GrupoBarra->width() / 2),
                         std::max(0, Chart1->height() / 2 - GrupoBarra->height() / 2));
    else
        GrupoBarra->move(Chart1->width() / 2 - GrupoBarra->width() / 2, Chart1->height() / 2);
    // A press left over from an earlier load must not cancel this one.
    CancelarCarga = false;
    GrupoBarra->setTitle(QStringLiteral("Actualizando gráfico"));
    GrupoBarra->show();
    GrupoBarra->raise();
    hideReadout();
}

// Equal limits pass; only a minimum above its maximum is refused. With left 0 to 100 and right 50
// to 10, the left range is set, then the message appears and both axes turn automatic for this
// load. Returns false when the window went away or the load was replaced or ended while the box
// was open.
bool ChartWindow::applyAxisLimits() {
    const AxisLimits limits = axisLimits();
    const bool leftOk = !(limits.leftMin > limits.leftMax);
    const bool rightOk = !(limits.rightMin > limits.rightMax);
    if (leftOk) Chart1->yAxis->setRange(limits.leftMin, limits.leftMax);
    if (leftOk && rightOk) {
        Chart1->yAxis2->setRange(limits.rightMin, limits.rightMax);
        return true;
    }
    const QPointer<ChartWindow> self(this);
    const quint64 generation = m_loadGeneration;
    // Set before the box opens, because the window may no longer exist after it.
    m_automaticAxes = true;
    showMessage(this, QMessageBox::Critical, ErrorTitle,
                QStringLiteral("El mínimo de un  eje del gráfico no puede ser mayor que el máximo"
                               "\rPROVISORIAMENTE SE UTILIZARÁ VALORES DE EJES EN FORMA "
                               "AUTOMÁTICA"));
    return self && generation == m_loadGeneration;
}

void ChartWindow::updateProgress() {
    const qint64 i = m_loader->index();
    Gauge1->setValue(int(std::min<qint64>(i, INT_MAX)));
    GrupoBarra->setTitle(QStringLiteral(" Actualizando el gráfico. Registros:%1 Total:%2")
                             .arg(i)
                             .arg(m_loader->count()));
}

void ChartWindow::loadStep() {
    if (!m_loader) {
        m_loadTimer.stop();
        return;
    }
    const QPointer<ChartWindow> self(this);
    const quint64 generation = m_loadGeneration;
    ChartStepLoader::Outcome outcome;
    try {
        outcome = m_loader->step(LoadStepBudget, CancelarCarga);
    } catch (const TDatabaseError& e) {
        // Ends the load before the box opens, keeping the points read so far, so no further step
        // runs behind the message.
        stopLoading();
        showPlainError(this, e.text());
        return;
    }
    updateProgress();
    // After a message box: whether this window and this load are still there.
    const auto stillLoading = [&] { return self && generation == m_loadGeneration && m_loader; };

    switch (outcome) {
    case ChartStepLoader::Outcome::Yielded:
        // The timer is still running, so its next tick continues the load.
        return;
    case ChartStepLoader::Outcome::Finished:
        finishLoad(true);
        return;
    case ChartStepLoader::Outcome::Ended:
        stopLoading();
        return;
    case ChartStepLoader::Outcome::CancelCheckpoint: {
        m_loadTimer.stop();
        const auto answer =
            showMessage(this, QMessageBox::Question, QStringLiteral("ATENCION:PREGUNTA!!"),
                        QStringLiteral("Desea cancelar la actualización del gráfico?"),
                        QMessageBox::Yes | QMessageBox::No);
        if (!stillLoading()) return;
        if (answer == QMessageBox::Yes) {
            // finishLoad hides the progress box only for a complete load.
            GrupoBarra->hide();
            finishLoad(false);
            return;
        }
        // Otherwise the same press would be passed on to the next step.
        CancelarCarga = false;
        m_loadTimer.start();
        return;
    }
    // A failed row does not end the load: after the message the timer resumes, with the progress
    // box hidden.
    case ChartStepLoader::Outcome::RowFailed: {
        m_loadTimer.stop();
        showMessage(this, QMessageBox::Critical, QStringLiteral("ATENCION:ERROR!!"),
                    QStringLiteral("No se pudieron graficar todos los valores. Posiblemente haya "
                                   "valors fuera de escla en la tabla"));
        if (!stillLoading()) return;
        undoZoom();
        GrupoBarra->hide();
        m_loadTimer.start();
        return;
    }
    }
}

// Must run before the loader is reset, since the loader tells whether each series is already
// sorted by time. Points of a series without a graph are dropped.
void ChartWindow::moveLoadedPoints() {
    if (!m_loader) return;
    for (std::size_t s = 0; s < m_buffers.size(); ++s) {
        QVector<QCPGraphData>& points = m_buffers[s];
        if (points.isEmpty()) continue;
        // An empty graph shares the buffer; readings appended live during the
        // load are merged with it.
        if (QCPGraph* g = loadedGraph(int(s))) g->data()->add(points, m_loader->sorted(int(s)));
        // Releases the buffer's share, so a later append to the graph need not copy the whole
        // vector.
        points = QVector<QCPGraphData>();
    }
}

void ChartWindow::finishLoad(bool complete) {
    m_loadTimer.stop();
    moveLoadedPoints();
    m_loader.reset();
    m_buffers.clear();
    ++m_loadGeneration;
    if (!complete) {
        // Cancelled: the points read so far stay; the pages keep their place.
        Chart1->replot();
        return;
    }
    // Needs the points already in the graphs; Actualizar then counts the pages from this start and
    // shows the last one.
    InicioPaginas = chartPageStart(smallestX());
    m_pagesWithoutPoints = !anyPoints();
    GrupoBarra->hide();
    Actualizar();
}

// Does nothing without a running load, so repeated calls are harmless. The points are kept, but
// the page start is not recalculated.
void ChartWindow::stopLoading() {
    if (!m_loader) return;
    m_loadTimer.stop();
    m_loader->end();
    moveLoadedPoints();
    m_loader.reset();
    m_buffers.clear();
    ++m_loadGeneration;
    GrupoBarra->hide();
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

// Graph data is kept sorted by key, so the first point of each graph is enough: graphs starting at
// 100 and 40 plus an empty one give 40. With no points at all the result is ZeroDateTimeX.
double ChartWindow::smallestX() const {
    std::optional<double> x;
    for (int i = 0; i < Chart1->graphCount(); ++i) {
        const QCPGraph* g = Chart1->graph(i);
        if (g->data()->isEmpty()) continue;
        const double k = g->data()->constBegin()->key;
        x = x ? std::min(*x, k) : k;
    }
    return x.value_or(ZeroDateTimeX);
}

double ChartWindow::largestX() const {
    std::optional<double> x;
    for (int i = 0; i < Chart1->graphCount(); ++i) {
        const QCPGraph* g = Chart1->graph(i);
        if (g->data()->isEmpty()) continue;
        // The last point holds the graph's largest key; stepping back from the end is valid only
        // because empty graphs were skipped.
        const double k = (g->data()->constEnd() - 1)->key;
        x = x ? std::max(*x, k) : k;
    }
    return x.value_or(ZeroDateTimeX);
}

// Needed beside smallestX, whose fallback value alone does not say that the graphs are empty.
bool ChartWindow::anyPoints() const {
    for (int i = 0; i < Chart1->graphCount(); ++i)
        if (!Chart1->graph(i)->data()->isEmpty()) return true;
    return false;
}

void ChartWindow::pointsAppended() {
    if (m_pagesWithoutPoints && anyPoints()) {
        // The pages of an empty table (a cleared one) begin at its first
        // reading, not at the zero date-time: the chart shows page 1 of 1.
        m_pagesWithoutPoints = false;
        // Set before Actualizar, which counts the pages from it.
        InicioPaginas = chartPageStart(smallestX());
        Actualizar();
    } else if (largestX() > Chart1->xAxis->range().upper) {
        // A reading exactly on the right edge does not turn the page; one beyond it does.
        Actualizar();
    } else if (m_automaticAxes) {
        // The vertical axes follow the data.
        Chart1->yAxis->rescale();
        Chart1->yAxis2->rescale();
        Chart1->replot();
    } else {
        redrawSeries();
    }
}

void ChartWindow::redrawSeries() {
    // Queued, so several appends handled in one pass of the event loop are drawn once.
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}
