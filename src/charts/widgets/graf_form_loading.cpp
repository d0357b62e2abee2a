// TGrafForm: its full load, and the live append.
#include "gui/app_context.h"
#include "acquisition/recorder.h"
#include "charts/chart_loader.h"
#include "charts/widgets/chart_markers.h"
#include "charts/widgets/graf_form.h"
#include "gui/message_box.h"
#include "instruments/instrument_model.h"

namespace {

// Unpacks a stored colour with red in the lowest byte, then green, then blue: 0x0000FF gives pure
// red and 0xFF8000 gives red 0, green 128, blue 255. The fourth byte is dropped.
QColor storedColor(qint32 c) {
    const auto v = quint32(c);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace

std::unique_ptr<ChartStepLoader> TGrafForm::makeLoader() {
    // Read afresh for each load, before the loader takes them, so loaded and appended readings are
    // converted by the same settings.
    m_pointSettings = ChartPointSettings::from(settings());
    return std::make_unique<ChartLoader>(context().database, m_n, m_pointSettings,
                                         loadSink(ChartSeriesCount));
}

void TGrafForm::loadBegins() {
    prepareSeries();
}

void TGrafForm::prepareSeries() {
    const TGindividual& g = settings();
    const auto& model = context().model;
    const TAvanzadas1 names = m_n >= 0 && m_n < int(model.Avanzadas1.size())
                                  ? model.Avanzadas1[std::size_t(m_n)]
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
        // The graphs are emptied before the load delivers its points, so that a reload does not
        // add to the previous ones.
        gr->data()->clear();
        gr->setName(titles[i]);
        const QColor color = storedColor(colors[i]);
        // Lines take the stored width but at least 1, so 0 or -3 also gives 1; alarms take a
        // marker in their colour instead.
        if (s < SeriesAlarma1) {
            gr->setPen(QPen(color, std::max(1, g.EspesorLinea)));
        } else {
            gr->setPen(QPen(color));
            gr->setScatterStyle(circleMarker(color, AlarmMarkerSize));
        }
        // Neither call minds being repeated: QCustomPlot adds a graph to the legend only if it is
        // not there yet.
        if (m_pointSettings.shown[i])
            gr->addToLegend();
        else
            gr->removeFromLegend();
    }
    applyMarkers(); // in the lines' new colours
    plot()->replot(QCustomPlot::rpQueuedReplot);
}

void TGrafForm::ActualizarGrafico(const StoredReading& r) {
    ChartReadingTexts texts{r.Date, r.Time, {r.VM, r.SP, r.Pot, r.AL1, r.AL2, r.AL3, r.AL4}};
    const ChartReadingPoints points = chartPoints(texts, m_pointSettings);
    // Without a usable time nothing can be placed. Otherwise each valid value is added, even when
    // another value of the same reading fails and leads to the message below.
    if (points.hasX)
        for (int s = 0; s < ChartSeriesCount; ++s)
            if (points.has(s)) graph(s)->addData(points.x, points.y[std::size_t(s)]);
    if (!points.ok) {
        // The message box runs its own event loop, in which this window may be destroyed; no
        // member may be touched afterwards until self has been tested.
        const QPointer<TGrafForm> self(this);
        showMessage(this, QMessageBox::Critical, ErrorTitle,
                    QStringLiteral("No se pudieron graficar todos los valores. Posiblemente haya "
                                   "valores fuera de escala en la tabla"));
        if (!self) return;
        undoZoom();
    }
    pointsAppended();
}

void TGrafForm::redrawSeries() {
    // Within the page: only the series change.
    thinMarkers();
    m_seriesLayer->replot();
}
