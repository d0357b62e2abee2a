/*
 * Builds and runs the chart window of one instrument: three line graphs and four marker-only alarm
 * graphs, made once in the constructor and kept on a layer of their own. The instrument's settings
 * record in the model is the shared state; axis limits, page length and the points flag are looked
 * up there at each request and written back there. open() puts the window on screen, takes over
 * the stored markers, registers the window and only then starts the load. forgetWindow() takes the
 * registration back, from the closing path or from the destructor.
 */
#include "charts/widgets/graf_form.h"

#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "charts/chart_time.h"
#include "charts/widgets/chart_markers.h"
#include "charts/widgets/forma_prop_graf.h"
#include "gui/mdi_child.h"
#include "instruments/instrument_model.h"

#include <QMdiArea>
#include <QMdiSubWindow>

TGrafForm::TGrafForm(const AppContext& ctx, int n, QWidget* parent)
    : ChartWindow(ctx, ChartWindowStyle{}, parent), m_n(n) {
    plot()->yAxis2->setRange(0, 100);
    plot()->yAxis->setRange(0, 500);
    createSeries();
    // Double-click opens the properties dialog, as "Propiedades" does.
    connect(plot(), &QCustomPlot::mouseDoubleClick, this, [this] { BotonPropiedadesClick(); });
    // Settings are needed before the first load too, because ActualizarGrafico() converts readings
    // with them.
    m_pointSettings = ChartPointSettings::from(settings());
    resize(800, 560);
}

TGrafForm::~TGrafForm() {
    // Destroyed without closing (its work area went first): not open any more.
    if (!closedSent()) forgetWindow();
}

void TGrafForm::createSeries() {
    QCustomPlot* chart = plot();
    const auto lineGraph = [chart](QCPAxis* axis) {
        auto* g = chart->addGraph(chart->xAxis, axis);
        g->setAdaptiveSampling(true);
        return g;
    };
    ValorActual = lineGraph(chart->yAxis);
    SetPoint = lineGraph(chart->yAxis);
    Potencia = lineGraph(chart->yAxis2);
    const auto alarmGraph = [chart] {
        auto* g = chart->addGraph(chart->xAxis, chart->yAxis2);
        // Without a connecting line an alarm shows only as the marker that prepareSeries() gives
        // it.
        g->setLineStyle(QCPGraph::lsNone);
        g->setAdaptiveSampling(true);
        return g;
    };
    Series2 = alarmGraph();
    Series3 = alarmGraph();
    Series4 = alarmGraph();
    Series5 = alarmGraph();
    // The position here is the series index: names, colours and reading values are matched to
    // graph(s) by it, lines first and alarms after them.
    m_graphs = {ValorActual, SetPoint, Potencia, Series2, Series3, Series4, Series5};
    // The series on a layer with a picture of its own: a live append within
    // the page redraws them alone, over the axes, grid and legend as they were.
    chart->addLayer(QStringLiteral("series"), chart->layer(QStringLiteral("main")),
                    QCustomPlot::limAbove);
    m_seriesLayer = chart->layer(QStringLiteral("series"));
    // Only a buffered layer can be redrawn without the rest of the plot, which redrawSeries()
    // relies on.
    m_seriesLayer->setMode(QCPLayer::lmBuffered);
    for (QCPGraph* g : m_graphs)
        g->setLayer(m_seriesLayer);
}

// An index outside the array gets one static record shared by such windows, so callers need no
// range check; what they write there does not reach the model.
TGindividual& TGrafForm::settings() const {
    auto& all = context().model.Gindividual;
    static TGindividual fallback;
    return m_n >= 0 && m_n < int(all.size()) ? all[std::size_t(m_n)] : fallback;
}

TGrafForm* TGrafForm::open(const AppContext& ctx, int n, const QString& tableCaption,
                           QMdiArea* area) {
    auto* form = new TGrafForm(ctx, n);
    form->setWindowTitle(QStringLiteral("GRAFICO: ") + tableCaption);
    TitleText title = form->title();
    title.text = tableCaption;
    form->setTitle(title);
    if (n >= 0 && n < int(ctx.model.ArrayConfig.size()))
        form->plot()->yAxis->setLabel(ctx.model.ArrayConfig[std::size_t(n)].Unidad);
    form->resize(800, form->height());
    QMdiSubWindow* sub = showMdiChild(area, form);
    if (sub) {
        sub->resize(800, sub->height());
        // With form as the context object the connection ends when the window is destroyed, so the
        // lambda cannot run on a deleted form.
        connect(area, &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow* active) {
            if (active == sub) form->FormActivate();
        });
    }
    // The first activation comes while the window opens.
    form->FormActivate();
    // The stored flag must go in before VPuntosClick(), which writes pointsOn() back to the same
    // setting and would otherwise replace the saved choice with the window's initial state.
    form->setPoints(form->settings().Puntos);
    form->VPuntosClick();
    ctx.windows.setChartWindow(n, form);
    form->BotonActualizarClick();
    return form;
}

void TGrafForm::VPuntosClick() {
    settings().Puntos = pointsOn();
    applyMarkers();
    plot()->replot(QCustomPlot::rpQueuedReplot);
}

void TGrafForm::applyMarkers() {
    const bool on = pointsOn();
    // The alarms are left out, as their markers are all they show. Each marker copies the pen's
    // colour, so this has to run again after a pen changes.
    for (QCPGraph* g : {ValorActual, SetPoint, Potencia})
        g->setScatterStyle(on ? circleMarker(g->pen().color(), LineMarkerSize)
                              : QCPScatterStyle(QCPScatterStyle::ssNone));
}

QList<QCPGraph*> TGrafForm::lineGraphs() const {
    return {ValorActual, SetPoint, Potencia};
}

QString TGrafForm::readoutName(const QCPGraph* line) const {
    if (line == ValorActual) return QStringLiteral("ValorActual");
    if (line == SetPoint) return QStringLiteral("SetPoint");
    return QStringLiteral("Potencia");
}

void TGrafForm::BotonPropiedadesClick() {
    TFormaPropGraf::edit(*this, m_n, context());
}

ChartWindow::AxisLimits TGrafForm::axisLimits() const {
    const TGindividual& g = settings();
    return {g.MinimoTemp, g.MaximoTemp, g.MinimoAl, g.MaximoAl};
}

std::pair<QString, QString> TGrafForm::storedPageLength() const {
    return {settings().dias, settings().Tiempo};
}

void TGrafForm::storePageLength(const QString& dias, const QString& tiempo) {
    settings().Tiempo = tiempo;
    settings().dias = dias;
}

void TGrafForm::chartClosed() {
    forgetWindow();
    emit closed(m_n);
}

// The registry's open mark goes (ChartOpen[n] cleared).
void TGrafForm::forgetWindow() {
    // The entry is cleared only while it still names this window, so one registered later for the
    // same instrument keeps its place, and a second call does nothing.
    if (context().windows.chartWindow(m_n) == this) context().windows.setChartWindow(m_n, nullptr);
}
