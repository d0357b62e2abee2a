#pragma once
// TGrafForm: the chart of one instrument's recorded readings against time:
// measured value and set point on the left axis, output power and the four
// alarms on the right one. The time axis is cut into pages of a user-chosen
// length (days plus a time of day) that a page bar steps through; every
// reading stored while the window is open is appended at once. Zoom, a value
// readout on the lines, a crosshair and point markers help reading it.
//
// The full load runs in steps on a zero timer (charts/chart_loader.h); the
// window owns it, so it never outlives the window, and it ends when the
// connection closes or stopLoading() is called.

#include "charts/chart_pages.h"
#include "charts/chart_points.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class ChartLoader;
class GraphBuffers;
class ChartOverlay;
class QCheckBox;
class QCloseEvent;
class QCPAbstractPlottable;
class QCPGraph;
class QCPLayer;
class QCPLayoutGrid;
class QCPTextElement;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
struct AppContext;
struct StoredReading;
struct TGindividual;

class TGrafForm : public QWidget {
    Q_OBJECT
public:
    // The window of instrument n; open() is the opening sequence.
    TGrafForm(const AppContext& ctx, int n, QWidget* parent = nullptr);
    ~TGrafForm() override;

    // The opening sequence for instrument n, from its table window's
    // "Graficar": shows the window as an MDI child of area (top-level when
    // area is null), captions from tableCaption, page length and markers
    // from the instrument's settings, starts the full load and sets
    // ChartOpen[n].
    static TGrafForm* open(const AppContext& ctx, int n, const QString& tableCaption,
                           QMdiArea* area);

    int Tag() const { return m_n; }

    // Full load of the instrument's table; runs in steps and returns at once.
    void BotonActualizarClick();
    // Live append of a reading just stored for this instrument.
    void ActualizarGrafico(const StoredReading& r);
    // Ends a running full load now, silently; the points read so far stay.
    void stopLoading();
    bool loading() const;
    // Closes the window the way its close box does.
    void closeChart();

    // ---- handlers ----
    void FormActivate();
    void Actualizar();
    void BotonPrimeraClick();
    void BotonAnteriorClick();
    void BotonProximaClick();
    void TiempoChange();
    void BotonZoomMasClick();
    void BotoZoomMenosClick();
    void BotonZom100Click();
    void VPuntosClick();
    void BotonImprimirClick();
    void BotonPropiedadesClick();
    void BitBtn1Click();
    void BotonCerrarClick();

    // Diameters of the point markers, in pixels.
    static constexpr int LineMarkerSize = 3;
    static constexpr int AlarmMarkerSize = 6;

    // ---- state ----
    double InicioPaginas;
    bool CancelarCarga = false;
    int CruzX = -1, CruzY = -1;

    // ---- controls ----
    QToolBar* ToolBar1;
    QToolButton *BotonImprimir, *BotonPropiedades, *BotoZoomMenos, *BotonZoomMas, *BotonZom100,
        *BotonActualizar, *BotonCerrar;
    QCheckBox *VPuntos, *CheckCruz;
    QCustomPlot* Chart1;
    QCPTextElement* ChartTitle;
    QCPGraph *ValorActual, *SetPoint, *Potencia, *Series2, *Series3, *Series4, *Series5;
    QGroupBox* GrupoBarra;
    QProgressBar* Gauge1;
    QPushButton* BitBtn1;
    QLabel* StaticText1;
    QGroupBox* GroupBox1;
    QPushButton *BotonAnterior, *BotonProxima, *BotonPrimera, *BotonUltima;
    QLineEdit *dias, *Tiempo;
    QLabel *Label5, *Label1;
    QGroupBox *GroupBox4, *GroupBox5, *GroupBox2;
    QLabel *Label2, *Label4, *Label3;

    // The graphs in series order (ValorActual .. Series5).
    QCPGraph* graph(int series) const { return m_graphs[std::size_t(series)]; }
    // The page shown (before any zoom).
    const ChartPage& page() const { return m_page; }
    // Whether the vertical axes scale automatically for this load.
    bool automaticAxes() const { return m_automaticAxes; }
    ChartOverlay* overlay() const { return m_overlay; }

    // ---- the look set by the properties dialog; it lives as long as the window ----
    struct ChartBackground {
        std::optional<QColor> color; // a back colour of its own; none: the default look
        bool gradient = false;       // from gradientStart at the top to gradientEnd at the bottom
        QColor gradientStart{255, 255, 255};
        QColor gradientEnd{200, 214, 232};
    };
    const ChartBackground& chartBackground() const { return m_background; }
    void setChartBackground(const ChartBackground& background);
    // The colour behind the chart: its own, or the default.
    QColor backColor() const;
    // The grids of all three axes.
    bool gridVisible() const;
    void setGridVisible(bool on);
    // A hidden title or legend gives its room to the plot.
    bool titleVisible() const;
    void setTitleVisible(bool on);
    bool legendVisible() const;
    void setLegendVisible(bool on);

signals:
    // Once, when the window closes; ChartOpen[n] is already cleared.
    void closed(int n);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createChart();
    void createPageBar();
    TGindividual& settings() const;
    void applyMarkers();
    void thinMarkers();

    // Full load.
    void loadStep();
    void finishLoad(bool complete);
    void moveLoadedPoints();
    void updateProgress();
    bool applyAxisLimits();
    void prepareSeries();

    // Pages and zoom.
    std::optional<double> pageLength();
    void showPage(const ChartPage& page);
    void undoZoom();
    void zoomBy(double percent);
    void Chart1Zoom();
    double smallestX() const;
    double largestX() const;
    void addPoints(const ChartReadingPoints& points);

    // Mouse.
    void SeriesClick(QCPAbstractPlottable* series, QMouseEvent* event);
    void DibujarFlecha(int x, int y);
    void Chart1MouseDown(QMouseEvent* event);
    void Chart1MouseMove(QMouseEvent* event);
    void Chart1MouseUp(QMouseEvent* event);
    void hideReadout();

    const AppContext& m_ctx;
    const int m_n;
    std::array<QCPGraph*, ChartSeriesCount> m_graphs{};
    ChartOverlay* m_overlay = nullptr;
    QCPLayer* m_seriesLayer = nullptr;
    ChartPointSettings m_pointSettings;
    ChartPage m_page;
    bool m_automaticAxes = false;

    // The loaded points wait here until the load ends; declared before the
    // loader, which writes to them, so that they go after it.
    std::unique_ptr<GraphBuffers> m_buffers;
    std::unique_ptr<ChartLoader> m_loader;
    QTimer m_loadTimer;
    // Counts loads, so that a step that waited on a message box knows whether
    // its load is still the running one.
    quint64 m_loadGeneration = 0;

    bool m_changeHandlers = false; // TiempoChange runs on text changes
    bool m_inTiempoChange = false;
    bool m_closedSent = false;

    ChartBackground m_background;
    QCPLayoutGrid* m_legendCell = nullptr;

    bool m_rightDrag = false;
    QPoint m_dragStart;
    std::array<std::pair<double, double>, 3> m_dragRanges{};
};
