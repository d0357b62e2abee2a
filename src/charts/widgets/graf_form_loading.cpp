// TGrafForm: the full load in steps, and the live append.
#include "gui/app_context.h"
#include "acquisition/recorder.h"
#include "charts/chart_loader.h"
#include "charts/chart_time.h"
#include "charts/widgets/chart_markers.h"
#include "charts/widgets/graf_form.h"
#include "charts/widgets/graph_buffers.h"
#include "gui/message_box.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

#include <qcustomplot.h>

using namespace std::chrono_literals;

namespace {

// How long one step of the full load reads before the event loop runs again.
constexpr auto LoadStepBudget = 15ms;

QColor storedColor(qint32 c) {
    const auto v = quint32(c);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// What the application's general handler would show for an error.
void showPlainError(QWidget* parent, const QString& text) {
    showMessage(parent, QMessageBox::NoIcon, QCoreApplication::applicationName(), text);
}

} // namespace

bool TGrafForm::loading() const {
    return m_loader != nullptr;
}

void TGrafForm::BotonActualizarClick() {
    // A load already running gives way to the new one.
    m_loadTimer.stop();
    m_loader.reset();
    m_buffers.reset();
    const quint64 generation = ++m_loadGeneration;
    const QPointer<TGrafForm> self(this);

    m_automaticAxes = false;
    m_pointSettings = ChartPointSettings::from(settings());
    auto buffers = std::make_unique<GraphBuffers>();
    std::unique_ptr<ChartLoader> loader;
    try {
        loader = std::make_unique<ChartLoader>(m_ctx.database, m_n, m_pointSettings, *buffers);
    } catch (const TDatabaseError& e) {
        showPlainError(this, e.text());
        return;
    }
    if (!self || generation != m_loadGeneration) return;
    Label3->setText(QString::number(loader->count()));
    Gauge1->setRange(0, int(std::min<qint64>(loader->count(), INT_MAX)));
    Gauge1->setValue(0);
    GrupoBarra->move(Chart1->width() / 2 - GrupoBarra->width() / 2, Chart1->height() / 2);
    CancelarCarga = false;
    GrupoBarra->setTitle(QStringLiteral("Actualizando gráfico"));
    GrupoBarra->show();
    GrupoBarra->raise();
    hideReadout();

    if (!applyAxisLimits()) {
        // The message box let the window go, or another load begin.
        return;
    }
    if (!self || generation != m_loadGeneration) return;

    prepareSeries();
    m_buffers = std::move(buffers);
    m_loader = std::move(loader);
    m_loader->onConnectionClosing = [this] { stopLoading(); };
    m_loadTimer.start();
}

bool TGrafForm::applyAxisLimits() {
    const TGindividual& g = settings();
    const bool leftOk = !(g.MinimoTemp > g.MaximoTemp);
    const bool rightOk = !(g.MinimoAl > g.MaximoAl);
    if (leftOk) Chart1->yAxis->setRange(g.MinimoTemp, g.MaximoTemp);
    if (leftOk && rightOk) {
        Chart1->yAxis2->setRange(g.MinimoAl, g.MaximoAl);
        return true;
    }
    const QPointer<TGrafForm> self(this);
    const quint64 generation = m_loadGeneration;
    m_automaticAxes = true;
    showMessage(this, QMessageBox::Critical, ErrorTitle,
                QStringLiteral("El mínimo de un  eje del gráfico no puede ser mayor que el máximo"
                               "\rPROVISORIAMENTE SE UTILIZARÁ VALORES DE EJES EN FORMA "
                               "AUTOMÁTICA"));
    return self && generation == m_loadGeneration;
}

void TGrafForm::prepareSeries() {
    const TGindividual& g = settings();
    const TAvanzadas1 names = m_n >= 0 && m_n < int(m_ctx.model.Avanzadas1.size())
                                  ? m_ctx.model.Avanzadas1[std::size_t(m_n)]
                                  : TAvanzadas1{};
    const std::array<QString, ChartSeriesCount> titles = {
        names.NombreVA,  names.NombreSP,  names.NombrePot, names.NombreAl1,
        names.NombreAl2, names.NombreAl3, names.NombreAl4};
    const std::array<qint32, ChartSeriesCount> colors = {
        g.ColorVActual, g.ColorSetPoint, g.ColorPot, g.ColorAl1,
        g.ColorAl2,     g.ColorAl3,      g.ColorAl4};
    for (int s = 0; s < ChartSeriesCount; ++s) {
        QCPGraph* gr = graph(s);
        const std::size_t i = std::size_t(s);
        gr->data()->clear();
        gr->setName(titles[i]);
        const QColor color = storedColor(colors[i]);
        if (s < SeriesAlarma1) {
            gr->setPen(QPen(color, std::max(1, g.EspesorLinea)));
        } else {
            gr->setPen(QPen(color));
            gr->setScatterStyle(circleMarker(color, AlarmMarkerSize));
        }
        if (m_pointSettings.shown[i])
            gr->addToLegend();
        else
            gr->removeFromLegend();
    }
    applyMarkers(); // in the lines' new colours
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TGrafForm::updateProgress() {
    const qint64 i = m_loader->index();
    Gauge1->setValue(int(std::min<qint64>(i, INT_MAX)));
    GrupoBarra->setTitle(QStringLiteral(" Actualizando el gráfico. Registros:%1 Total:%2")
                             .arg(i)
                             .arg(m_loader->count()));
}

void TGrafForm::loadStep() {
    if (!m_loader) {
        m_loadTimer.stop();
        return;
    }
    const QPointer<TGrafForm> self(this);
    const quint64 generation = m_loadGeneration;
    ChartLoader::Outcome outcome;
    try {
        outcome = m_loader->step(LoadStepBudget, CancelarCarga);
    } catch (const TDatabaseError& e) {
        stopLoading();
        showPlainError(this, e.text());
        return;
    }
    updateProgress();
    // After a message box: whether this window and this load are still there.
    const auto stillLoading = [&] { return self && generation == m_loadGeneration && m_loader; };

    switch (outcome) {
    case ChartLoader::Outcome::Yielded:
        return;
    case ChartLoader::Outcome::Finished:
        finishLoad(true);
        return;
    case ChartLoader::Outcome::Ended:
        stopLoading();
        return;
    case ChartLoader::Outcome::CancelCheckpoint: {
        m_loadTimer.stop();
        const auto answer =
            showMessage(this, QMessageBox::Question, QStringLiteral("ATENCION:PREGUNTA!!"),
                        QStringLiteral("Desea cancelar la actualización del gráfico?"),
                        QMessageBox::Yes | QMessageBox::No);
        if (!stillLoading()) return;
        if (answer == QMessageBox::Yes) {
            GrupoBarra->hide();
            finishLoad(false);
            return;
        }
        CancelarCarga = false;
        m_loadTimer.start();
        return;
    }
    case ChartLoader::Outcome::RowFailed: {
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

void TGrafForm::moveLoadedPoints() {
    if (!m_loader || !m_buffers) return;
    for (int s = 0; s < ChartSeriesCount; ++s) {
        QVector<QCPGraphData>& points = m_buffers->data[std::size_t(s)];
        if (points.isEmpty()) continue;
        // An empty graph shares the buffer; readings appended live during the
        // load are merged with it.
        graph(s)->data()->add(points, m_loader->sorted(s));
        points = QVector<QCPGraphData>();
    }
}

void TGrafForm::finishLoad(bool complete) {
    m_loadTimer.stop();
    moveLoadedPoints();
    m_loader.reset();
    m_buffers.reset();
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

void TGrafForm::stopLoading() {
    if (!m_loader) return;
    m_loadTimer.stop();
    m_loader->end();
    moveLoadedPoints();
    m_loader.reset();
    m_buffers.reset();
    ++m_loadGeneration;
    GrupoBarra->hide();
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

double TGrafForm::smallestX() const {
    std::optional<double> x;
    for (QCPGraph* g : m_graphs) {
        if (g->data()->isEmpty()) continue;
        const double k = g->data()->constBegin()->key;
        x = x ? std::min(*x, k) : k;
    }
    return x.value_or(ZeroDateTimeX);
}

double TGrafForm::largestX() const {
    std::optional<double> x;
    for (QCPGraph* g : m_graphs) {
        if (g->data()->isEmpty()) continue;
        const double k = (g->data()->constEnd() - 1)->key;
        x = x ? std::max(*x, k) : k;
    }
    return x.value_or(ZeroDateTimeX);
}

void TGrafForm::addPoints(const ChartReadingPoints& points) {
    if (!points.hasX) return;
    for (int s = 0; s < ChartSeriesCount; ++s)
        if (points.has(s)) graph(s)->addData(points.x, points.y[std::size_t(s)]);
}

void TGrafForm::ActualizarGrafico(const StoredReading& r) {
    ChartReadingTexts texts{r.Date, r.Time, {r.VM, r.SP, r.Pot, r.AL1, r.AL2, r.AL3, r.AL4}};
    const ChartReadingPoints points = chartPoints(texts, m_pointSettings);
    addPoints(points);
    if (!points.ok) {
        const QPointer<TGrafForm> self(this);
        showMessage(this, QMessageBox::Critical, ErrorTitle,
                    QStringLiteral("No se pudieron graficar todos los valores. Posiblemente haya "
                                   "valores fuera de escala en la tabla"));
        if (!self) return;
        undoZoom();
    }
    if (largestX() > Chart1->xAxis->range().upper) {
        Actualizar();
    } else if (m_automaticAxes) {
        // The vertical axes follow the data.
        Chart1->yAxis->rescale();
        Chart1->yAxis2->rescale();
        Chart1->replot();
    } else {
        // Within the page: only the series change.
        thinMarkers();
        m_seriesLayer->replot();
    }
}
