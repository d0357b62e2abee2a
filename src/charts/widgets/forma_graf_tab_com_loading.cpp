// TFormaGrafTabCom: the full load in steps, and the live append.
#include "gui/app_context.h"
#include "acquisition/recorder.h"
#include "charts/chart_time.h"
#include "charts/combined_chart_loader.h"
#include "charts/widgets/forma_graf_tab_com.h"
#include "gui/message_box.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "tables/paged_table_model.h"
#include "tables/row_selection.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QProgressBar>

using namespace std::chrono_literals;

namespace {

// How long one step of the full load reads before the event loop runs again.
constexpr auto LoadStepBudget = 15ms;

void showPlainError(QWidget* parent, const QString& text) {
    showMessage(parent, QMessageBox::NoIcon, QCoreApplication::applicationName(), text);
}

} // namespace

void TFormaGrafTabCom::BotonActualizarClick() {
    // A load already running gives way to the new one.
    m_loadTimer.stop();
    m_loader.reset();
    m_buffers.clear();
    const quint64 generation = ++m_loadGeneration;
    const QPointer<TFormaGrafTabCom> self(this);
    hideReadout();
    const RowSelection* rows = m_table ? m_table->selection() : nullptr;
    if (!rows) return; // the table window's rows are gone with its connection

    m_automaticAxes = false;
    // The series are made anew, in the order their first value is met, with
    // the settings as they are now.
    removeSeries();
    m_columns = CombinedSeries::plotted(m_ctx.model);
    QStringList columns = {QStringLiteral("Fecha"), QStringLiteral("Hora")};
    std::vector<int> values;
    for (const CombinedSeriesEntry& s : std::as_const(m_columns)) {
        columns << s.column;
        values.push_back(s.value);
    }
    std::unique_ptr<CombinedChartLoader> loader;
    try {
        loader = std::make_unique<CombinedChartLoader>(
            m_ctx.database, rows->fullPassSql(columns), rows->fullPassValues(), columns,
            std::move(values), rows->count(), static_cast<ChartPointSink&>(*this));
    } catch (const TDatabaseError& e) {
        m_columns.clear();
        showPlainError(this, e.text());
        return;
    }
    if (!self || generation != m_loadGeneration) return;
    m_buffers.assign(std::size_t(m_columns.size()), {});

    Gauge1->setRange(0, int(std::min<qint64>(loader->count(), INT_MAX)));
    Gauge1->setValue(0);
    GrupoBarra->move(std::max(0, Chart1->width() / 2 - GrupoBarra->width() / 2),
                     std::max(0, Chart1->height() / 2 - GrupoBarra->height() / 2));
    CancelarCarga = false;
    GrupoBarra->setTitle(QStringLiteral("Actualizando gráfico"));
    GrupoBarra->show();
    GrupoBarra->raise();
    Chart1->replot(QCustomPlot::rpQueuedReplot);

    m_loader = std::move(loader);
    m_loader->onConnectionClosing = [this] { stopLoading(); };
    if (!applyAxisLimits()) return; // the box let the window go, or another load begin
    if (m_loader) m_loadTimer.start();
}

bool TFormaGrafTabCom::applyAxisLimits() {
    const Tconfig& c = m_ctx.model.Config;
    const bool leftOk = !(c.minimoizq > c.maximoizq);
    const bool rightOk = !(c.minimoder > c.maximoder);
    if (leftOk) Chart1->yAxis->setRange(c.minimoizq, c.maximoizq);
    if (leftOk && rightOk) {
        Chart1->yAxis2->setRange(c.minimoder, c.maximoder);
        return true;
    }
    // As the instrument chart does: say so once and scale to the data.
    const QPointer<TFormaGrafTabCom> self(this);
    const quint64 generation = m_loadGeneration;
    m_automaticAxes = true;
    showMessage(this, QMessageBox::Critical, ErrorTitle,
                QStringLiteral("El mínimo de un  eje del gráfico no puede ser mayor que el máximo"
                               "\rPROVISORIAMENTE SE UTILIZARÁ VALORES DE EJES EN FORMA "
                               "AUTOMÁTICA"));
    return self && generation == m_loadGeneration;
}

void TFormaGrafTabCom::add(int column, double x, double y) {
    QVector<QCPGraphData>& buffer = m_buffers[std::size_t(column)];
    const CombinedSeriesEntry& entry = m_columns[column];
    // The first usable value makes the series (and its place in the legend).
    if (!series(entry.instrument, entry.value)) makeSeries(entry);
    buffer.emplaceBack(x, y);
}

void TFormaGrafTabCom::updateProgress() {
    const qint64 i = m_loader->index();
    Gauge1->setValue(int(std::min<qint64>(i, INT_MAX)));
    GrupoBarra->setTitle(QStringLiteral(" Actualizando el gráfico. Registros:%1 Total:%2")
                             .arg(i)
                             .arg(m_loader->count()));
}

void TFormaGrafTabCom::loadStep() {
    if (!m_loader) {
        m_loadTimer.stop();
        return;
    }
    const QPointer<TFormaGrafTabCom> self(this);
    const quint64 generation = m_loadGeneration;
    CombinedChartLoader::Outcome outcome;
    try {
        outcome = m_loader->step(LoadStepBudget, CancelarCarga);
    } catch (const TDatabaseError& e) {
        stopLoading();
        showPlainError(this, e.text());
        return;
    }
    updateProgress();
    switch (outcome) {
    case CombinedChartLoader::Outcome::Yielded:
        return;
    case CombinedChartLoader::Outcome::Finished:
        finishLoad(true);
        return;
    case CombinedChartLoader::Outcome::Ended:
        stopLoading();
        return;
    case CombinedChartLoader::Outcome::CancelCheckpoint: {
        m_loadTimer.stop();
        const auto answer =
            showMessage(this, QMessageBox::Question, QStringLiteral("ATENCION:PREGUNTA!!"),
                        QStringLiteral("Desea cancelar la actualización del gráfico?"),
                        QMessageBox::Yes | QMessageBox::No);
        if (!self || generation != m_loadGeneration || !m_loader) return;
        if (answer == QMessageBox::Yes) {
            GrupoBarra->hide();
            finishLoad(false);
            return;
        }
        CancelarCarga = false;
        m_loadTimer.start();
        return;
    }
    }
}

void TFormaGrafTabCom::moveLoadedPoints() {
    if (!m_loader) return;
    for (std::size_t c = 0; c < m_buffers.size(); ++c) {
        QVector<QCPGraphData>& points = m_buffers[c];
        if (points.isEmpty()) continue;
        const CombinedSeriesEntry& entry = m_columns[qsizetype(c)];
        // An empty graph shares the buffer; readings appended live during the
        // load are merged with it.
        if (QCPGraph* g = series(entry.instrument, entry.value))
            g->data()->add(points, m_loader->sorted(int(c)));
        points = QVector<QCPGraphData>();
    }
}

void TFormaGrafTabCom::finishLoad(bool complete) {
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
    InicioPaginas = chartPageStart(smallestX());
    GrupoBarra->hide();
    Actualizar();
}

void TFormaGrafTabCom::stopLoading() {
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

double TFormaGrafTabCom::smallestX() const {
    std::optional<double> x;
    for (int i = 0; i < Chart1->graphCount(); ++i) {
        const QCPGraph* g = Chart1->graph(i);
        if (g->data()->isEmpty()) continue;
        const double k = g->data()->constBegin()->key;
        x = x ? std::min(*x, k) : k;
    }
    return x.value_or(ZeroDateTimeX);
}

double TFormaGrafTabCom::largestX() const {
    std::optional<double> x;
    for (int i = 0; i < Chart1->graphCount(); ++i) {
        const QCPGraph* g = Chart1->graph(i);
        if (g->data()->isEmpty()) continue;
        const double k = (g->data()->constEnd() - 1)->key;
        x = x ? std::max(*x, k) : k;
    }
    return x.value_or(ZeroDateTimeX);
}

void TFormaGrafTabCom::appendReading(int n, const StoredReading& r) {
    const auto x = chartX(r.Date, r.Time);
    if (!x) return;
    const std::array<const QString*, ChartSeriesCount> texts = {&r.VM,  &r.SP,  &r.Pot, &r.AL1,
                                                                &r.AL2, &r.AL3, &r.AL4};
    bool added = false;
    for (int v = 0; v < ChartSeriesCount; ++v) {
        const auto entry = CombinedSeries::entry(m_ctx.model, n, v);
        if (!entry) continue;
        const auto y = CombinedSeries::y(v, *texts[std::size_t(v)], CombinedSeries::Rule::Live);
        if (!y) continue;
        // A value the last load met nowhere gets its series now, as a load makes it.
        makeSeries(*entry)->addData(*x, *y);
        added = true;
    }
    if (!added) return;
    if (largestX() > Chart1->xAxis->range().upper) {
        Actualizar();
    } else if (m_automaticAxes) {
        Chart1->yAxis->rescale();
        Chart1->yAxis2->rescale();
        Chart1->replot();
    } else {
        Chart1->replot(QCustomPlot::rpQueuedReplot);
    }
}
