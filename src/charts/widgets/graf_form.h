#pragma once
// TGrafForm: the chart of one instrument's recorded readings against time:
// measured value and set point on the left axis, output power and the four
// alarms on the right one (see ChartWindow for pages, zoom, readout and the
// full load in steps). Every reading stored while the window is open is
// appended at once; the toolbar has "Ver puntos" and "Ver cruz grande".

#include "charts/chart_points.h"
#include "charts/widgets/chart_window.h"

#include <array>

class QMdiArea;
struct StoredReading;
struct TGindividual;

class TGrafForm : public ChartWindow {
    Q_OBJECT
public:
    // The window of instrument n; open() is the opening sequence.
    TGrafForm(const AppContext& ctx, int n, QWidget* parent = nullptr);
    ~TGrafForm() override;

    // The opening sequence for instrument n, from its table window's
    // "Graficar": shows the window as an MDI child of area (top-level when
    // area is null), captions from tableCaption, page length and markers
    // from the instrument's settings, starts the full load and sets
    // the registry's ChartOpen(n).
    static TGrafForm* open(const AppContext& ctx, int n, const QString& tableCaption,
                           QMdiArea* area);

    int Tag() const { return m_n; }

    // Live append of a reading just stored for this instrument.
    void ActualizarGrafico(const StoredReading& r);

    // ---- handlers ----
    void VPuntosClick();
    void BotonPropiedadesClick();

    // The graphs in series order (ValorActual .. Series5).
    QCPGraph* graph(int series) const { return m_graphs[std::size_t(series)]; }

signals:
    // Once, when the window closes; the registry's ChartOpen(n) is already cleared.
    void closed(int n);

protected:
    // Its settings (Gindividual[n]).
    AxisLimits axisLimits() const override;
    void storePageLength(const QString& dias, const QString& tiempo) override;
    std::pair<QString, QString> storedPageLength() const override;
    // Its seven series.
    QString readoutName(const QCPGraph* line) const override;
    QList<QCPGraph*> lineGraphs() const override;
    void markersChosen() override { VPuntosClick(); }
    void redrawSeries() override;
    // Its load.
    std::unique_ptr<ChartStepLoader> makeLoader() override;
    void loadBegins() override;
    QCPGraph* loadedGraph(int series) const override { return graph(series); }
    void openProperties() override { BotonPropiedadesClick(); }
    void chartClosed() override;

private:
    void forgetWindow();
    void createSeries();
    TGindividual& settings() const;
    void applyMarkers();
    // The series' names, colours, widths and legend entries for a new load.
    void prepareSeries();

    const int m_n;
    QCPGraph *ValorActual = nullptr, *SetPoint = nullptr, *Potencia = nullptr, *Series2 = nullptr,
             *Series3 = nullptr, *Series4 = nullptr, *Series5 = nullptr;
    std::array<QCPGraph*, ChartSeriesCount> m_graphs{};
    QCPLayer* m_seriesLayer = nullptr;
    // The series settings of the last full load, which the live append keeps to.
    ChartPointSettings m_pointSettings;
};
