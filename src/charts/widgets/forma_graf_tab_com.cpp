/*
 * Builds the combined chart window, keeps its series registries and answers the settings questions
 * ChartWindow asks. open() either brings the registered window forward or makes one, connects it
 * to the session's recorded signal and starts a load through BotonActualizarClick(). The load and
 * the live append both get missing graphs from makeSeries(), which notes each pointer in
 * SeriesLinea or SeriesAlarma until removeSeries() empties chart and registries together.
 * VentanaGrafComb names the current window: open() sets it and chartClosed() clears it.
 */
#include "charts/widgets/forma_graf_tab_com.h"

#include "gui/app_context.h"
#include "acquisition/acquisition_session.h"
#include "gui/window_registry.h"
#include "charts/widgets/chart_markers.h"
#include "charts/widgets/forma_prop_graf_comb.h"
#include "gui/mdi_child.h"
#include "instruments/instrument_model.h"
#include "tables/paged_table_model.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Its differences from the instrument chart.
ChartWindowStyle combinedStyle() {
    ChartWindowStyle s;
    s.backColor = Qt::white;
    s.firstPageLength = 600.0;
    s.propertiesName = QStringLiteral("Props");
    // Both boxes are in the properties dialog.
    s.markerChecks = false;
    s.timeGrid = Qt::DashDotDotLine;
    s.rightGrid = Qt::DashDotLine;
    s.cancelText = QStringLiteral("&Cancelar");
    s.centredProgress = true;
    s.pageBarTitle = QStringLiteral("  Páginas del gráfico  ");
    // The window is wide enough for one row.
    s.recordCount = false;
    return s;
}

} // namespace

TFormaGrafTabCom::TFormaGrafTabCom(const AppContext& ctx, PagedTableModel* table, QWidget* parent)
    : ChartWindow(ctx, combinedStyle(), parent), m_table(table) {
    setObjectName(QStringLiteral("FormaGrafTabCom"));
    setWindowTitle(QStringLiteral("Gafico"));
    TitleText title = this->title();
    title.text = QStringLiteral("Gráfico de la tabla combinada");
    setTitle(title);
    QCustomPlot* chart = plot();
    chart->legend->setWrap(4);
    // Room on the right of the right axis labels.
    chart->axisRect()->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom | QCP::msRight);
    chart->plotLayout()->setMargins(QMargins(0, 0, 5, 0));
    const Tconfig& c = ctx.model.Config;
    chart->yAxis->setRange(c.minimoizq, c.maximoizq);
    chart->yAxis2->setRange(c.minimoder, c.maximoder);
    FormCreate();
    resize(875, 480);
}

TFormaGrafTabCom::~TFormaGrafTabCom() = default;

void TFormaGrafTabCom::FormCreate() {
    auto& model = context().model;
    // The count sizes the registries only to begin with. With 8 instruments they hold elements 0
    // to 7, and the first series of instrument 8 makes slot() grow them to 9.
    const std::size_t count = std::size_t(model.CantidadAparatos.load());
    // The series made before stay on the chart until it drops them; the
    // registries forget them.
    SeriesLinea.assign(count, {});
    SeriesAlarma.assign(count, {});
    setPoints(model.Config.Puntos);
    model.InicioRonda = true;
}

TFormaGrafTabCom* TFormaGrafTabCom::open(const AppContext& ctx, PagedTableModel* table,
                                         QMdiArea* area) {
    if (auto* shown = qobject_cast<TFormaGrafTabCom*>(ctx.windows.VentanaGrafComb.data())) {
        // Restored as it is, without a new load.
        QWidget* frame = mdiFrameOf(shown);
        if (frame->isMinimized()) frame->showNormal();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        frame->raise();
        return shown;
    }
    auto* form = new TFormaGrafTabCom(ctx, table);
    // Registered before the connection and the load, because the handler below appends only while
    // the registry names this form.
    ctx.windows.VentanaGrafComb = form;
    // Each reading stored from now on is appended.
    connect(&ctx.session, &AcquisitionSession::recorded, form,
            [form](int n, const StoredReading& row) {
                // A form that has closed but is not yet destroyed drops out here, since
                // chartClosed() has cleared the registry entry.
                if (form->context().windows.VentanaGrafComb == form) form->appendReading(n, row);
            });
    QMdiSubWindow* sub = showMdiChild(area, form);
    if (sub) {
        sub->resize(875, 480);
        connect(area, &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow* active) {
            if (active == sub) form->FormActivate();
        });
    }
    // Called directly: the connection above is made after the window was shown, and without a
    // subwindow there is no connection at all.
    form->FormActivate();
    form->BotonActualizarClick();
    return form;
}

// Returns a reference so that makeSeries() can store the new graph in place. It holds only until
// the registries next grow, which may move their elements. n must not be negative. v counts the
// three lines first and then the four alarms, so v = 5 lands in SeriesAlarma[i][2].
QCPGraph*& TFormaGrafTabCom::slot(int n, int v) {
    const std::size_t i = std::size_t(n);
    if (i >= SeriesLinea.size()) {
        SeriesLinea.resize(i + 1, {});
        SeriesAlarma.resize(i + 1, {});
    }
    return v < SeriesAlarma1 ? SeriesLinea[i][std::size_t(v)]
                             : SeriesAlarma[i][std::size_t(v - SeriesAlarma1)];
}

QCPGraph* TFormaGrafTabCom::series(int n, int v) const {
    const std::size_t i = std::size_t(n);
    // Where slot() grows the registries, a lookup out of range just answers null, so it can be
    // asked about an instrument that has no element yet.
    if (n < 0 || i >= SeriesLinea.size() || v < 0 || v >= ChartSeriesCount) return nullptr;
    return v < SeriesAlarma1 ? SeriesLinea[i][std::size_t(v)]
                             : SeriesAlarma[i][std::size_t(v - SeriesAlarma1)];
}

QCPGraph* TFormaGrafTabCom::makeSeries(const CombinedSeriesEntry& entry) {
    QCPGraph*& g = slot(entry.instrument, entry.value);
    // A second call for the same value returns the existing graph, which lets appendReading() call
    // this for each point.
    if (g) return g;
    QCustomPlot* chart = plot();
    g = chart->addGraph(chart->xAxis, entry.leftAxis ? chart->yAxis : chart->yAxis2);
    g->setAdaptiveSampling(true);
    g->setName(entry.title);
    // Red is in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
    const auto c = quint32(entry.color);
    const QColor color(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    const Tconfig& config = context().model.Config;
    if (entry.line()) {
        g->setPen(QPen(color, std::max(1, int(config.espesor))));
        // Markers follow the setting in force when the series is made.
        if (config.Puntos) g->setScatterStyle(circleMarker(color, LineMarkerSize));
    } else {
        g->setPen(QPen(color));
        // Alarms are separate events, so their points are not joined, and they have markers
        // whatever Config.Puntos says.
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(circleMarker(color, AlarmMarkerSize));
    }
    return g;
}

void TFormaGrafTabCom::removeSeries() {
    // clearGraphs() deletes the graphs, so the registries must be nulled with it; otherwise
    // series() would hand out dangling pointers and makeSeries() would make nothing new.
    plot()->clearGraphs();
    for (auto& s : SeriesLinea)
        s.fill(nullptr);
    for (auto& s : SeriesAlarma)
        s.fill(nullptr);
}

QList<QCPGraph*> TFormaGrafTabCom::lineGraphs() const {
    QList<QCPGraph*> lines;
    for (const auto& instrument : SeriesLinea)
        for (QCPGraph* g : instrument)
            if (g) lines << g;
    return lines;
}

QString TFormaGrafTabCom::readoutName(const QCPGraph* line) const {
    // The series' title (the value's name and the instrument's title).
    return line->name();
}

void TFormaGrafTabCom::PropsClick() {
    // On "Aceptar" the dialog has rebuilt the chart (BotonActualizarClick,
    // which makes every series anew); what is left of the creation step is
    // a new synchronised step for the recorder.
    const QPointer<TFormaGrafTabCom> self(this);
    // The dialog runs before self is tested, so context() is not reached if the window was
    // destroyed meanwhile.
    if (TFormaPropGrafComb::edit(*this, context()) && self) context().model.InicioRonda = true;
}

ChartWindow::AxisLimits TFormaGrafTabCom::axisLimits() const {
    const Tconfig& c = context().model.Config;
    return {double(c.minimoizq), double(c.maximoizq), double(c.minimoder), double(c.maximoder)};
}

std::pair<QString, QString> TFormaGrafTabCom::storedPageLength() const {
    return {context().model.Config.dias, context().model.Config.Tiempo};
}

void TFormaGrafTabCom::storePageLength(const QString& dias, const QString& tiempo) {
    context().model.Config.Tiempo = tiempo;
    context().model.Config.dias = dias;
}

void TFormaGrafTabCom::chartClosed() {
    // Only the registered window clears the entry, and it does so before the signal, so a receiver
    // that calls open() gets a new window.
    if (context().windows.VentanaGrafComb == this) context().windows.VentanaGrafComb = nullptr;
    emit closed();
}
