#pragma once
// ChartWindow: what the instrument chart (TGrafForm) and the combined chart
// (TFormaGrafTabCom) share. Readings against time on a QCustomPlot, with the
// time axis cut into pages of a user-chosen length (days plus a time of day)
// that a page bar steps through; zoom, a value readout on the lines, a
// crosshair and point markers help reading it; "Imprimir" hands the plot to
// the chart print dialog.
//
// The full load runs in steps on a zero timer over a loader of the core
// (charts/chart_step_loader.h) that the window owns, so it never outlives the
// window, and it ends when the connection closes or stopLoading() is called.
// A subclass says what is loaded (makeLoader), into which graphs, where its
// settings live, and what its properties dialog is.

#include "charts/chart_pages.h"
#include "charts/chart_step_loader.h"
#include "charts/chart_time.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <qcustomplot.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChartOverlay;
class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
struct AppContext;

// Where the two chart windows differ in the parts they share. The defaults
// are the instrument chart's; the combined chart states its differences.
struct ChartWindowStyle {
    // Around the plot area when the chart has no colour of its own.
    QColor backColor{0xF4, 0xF6, 0xFA};
    // The time axis before the first load, in seconds.
    double firstPageLength = double(SecondsPerDay);
    // The object name of the "Propiedades" button.
    QString propertiesName = QStringLiteral("BotonPropiedades");
    // "Ver puntos" and "Ver cruz grande" on the toolbar.
    bool markerChecks = true;
    Qt::PenStyle timeGrid = Qt::DashDotLine; // the bottom axis grid (green)
    Qt::PenStyle rightGrid = Qt::SolidLine;  // the right axis grid (orange)
    // The progress box's button.
    QString cancelText = QStringLiteral("Cancelar");
    // The progress box centred in the chart, else its top halfway down.
    bool centredProgress = false;
    QString pageBarTitle = QStringLiteral("Páginas del gráfico");
    // A "Registros" box; the page bar in two rows, to fit an 800 px window.
    bool recordCount = true;
};

class ChartWindow : public QWidget, private ChartPointSink {
    Q_OBJECT
public:
    ~ChartWindow() override;

    // Full load; runs in steps and returns at once.
    void BotonActualizarClick();
    // Ends a running full load now, silently; the points read so far stay.
    void stopLoading();
    bool loading() const { return m_loader != nullptr; }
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
    void BotonImprimirClick();
    void BitBtn1Click();
    void BotonCerrarClick();

    // Diameters of the point markers, in pixels.
    static constexpr int LineMarkerSize = 3;
    static constexpr int AlarmMarkerSize = 6;

    // ---- what is shown ----
    // The page shown (before any zoom); its number is the one on the page bar.
    const ChartPage& page() const { return m_page; }
    // The left edge of the first page.
    double pageStart() const { return InicioPaginas; }
    // Whether the vertical axes scale automatically for this load.
    bool automaticAxes() const { return m_automaticAxes; }
    // Whether "Cancelar" was pressed during the running load.
    bool cancelRequested() const { return CancelarCarga; }
    // The crosshair's place in the chart, (-1, -1) when none is drawn.
    QPoint crosshairAt() const { return {CruzX, CruzY}; }
    ChartOverlay* overlay() const { return m_overlay; }

    // "Ver cruz grande": the crosshair follows the mouse.
    bool crosshairOn() const { return m_crosshair; }
    void setCrosshair(bool on);
    // "Ver puntos": markers on the lines.
    bool pointsOn() const;
    void setPoints(bool on);

    // ---- the look set by the properties dialogs; it lives as long as the window ----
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
    // The title above the legend: its lines (joined by "\n"), font and colour.
    struct TitleText {
        QString text;
        QFont font;
        QColor color;
    };
    TitleText title() const;
    void setTitle(const TitleText& title);
    // A hidden title gives its room to the plot.
    bool titleVisible() const;
    void setTitleVisible(bool on);
    // A hidden legend gives its room to the plot, unless asked to keep it.
    enum class LegendRoom { GiveUp, Keep };
    bool legendVisible() const;
    void setLegendVisible(bool on, LegendRoom room = LegendRoom::GiveUp);
    bool pageBarVisible() const;
    void setPageBarVisible(bool on);

protected:
    ChartWindow(const AppContext& ctx, const ChartWindowStyle& style, QWidget* parent);

    const AppContext& context() const { return m_ctx; }
    QCustomPlot* plot() const { return Chart1; }
    QToolBar* toolBar() const { return ToolBar1; }
    bool closedSent() const { return m_closedSent; }

    // ---- the subclass's part of the full load ----
    // Whether a load can begin at all (nothing is shown when it cannot).
    virtual bool canLoad() { return true; }
    // The loader of a new load, its points going to loadSink(); null when
    // there is nothing to load. May throw TDatabaseError, which is shown.
    virtual std::unique_ptr<ChartStepLoader> makeLoader() = 0;
    // Where a loader puts its points: one buffer per series it numbers.
    ChartPointSink& loadSink(std::size_t series);
    // After the axis limits, before the first step.
    virtual void loadBegins() {}
    // The first point of a series in this load (the loader's numbering).
    virtual void seriesMet(int) {}
    // The graph that takes a series' points at the end of the load.
    virtual QCPGraph* loadedGraph(int series) const = 0;

    // ---- the subclass's settings ----
    struct AxisLimits {
        double leftMin = 0, leftMax = 0, rightMin = 0, rightMax = 0;
    };
    virtual AxisLimits axisLimits() const = 0;
    // The page length texts kept in the settings: dias, then Tiempo.
    virtual std::pair<QString, QString> storedPageLength() const = 0;
    virtual void storePageLength(const QString& dias, const QString& tiempo) = 0;

    // ---- the subclass's series ----
    // The line series: they have a readout and thinned markers.
    virtual QList<QCPGraph*> lineGraphs() const = 0;
    // The name a line's readout gives in parentheses.
    virtual QString readoutName(const QCPGraph* line) const = 0;
    // After "Ver puntos" changed on the toolbar.
    virtual void markersChosen() {}
    // A live append within the page: only the series need drawing.
    virtual void redrawSeries();

    // "Propiedades".
    virtual void openProperties() = 0;
    // Once, when the window closes, after its load has ended.
    virtual void chartClosed() = 0;

    // The end of a live append: the last page when the points went past the
    // page, else the vertical axes follow the data or the series are redrawn.
    void pointsAppended();
    void undoZoom();
    void hideReadout();
    void thinMarkers();
    bool anyPoints() const;
    double smallestX() const;
    double largestX() const;

    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createToolBar();
    void createChart();
    void createProgressBox();
    void createPageBar();
    void layOutPageBar();
    QToolButton* toolButton(const QString& name, const QString& text, const QIcon& icon);

    // ChartPointSink: the load's points, by the loader's series.
    void reserve(int series, qint64 count) override;
    void add(int series, double x, double y) override;

    // Full load.
    void showProgress(qint64 count);
    void loadStep();
    void finishLoad(bool complete);
    void moveLoadedPoints();
    void updateProgress();
    bool applyAxisLimits();

    // Pages and zoom.
    // The page length in effect (the stored one); shows why when it cannot be read.
    std::optional<double> pageLength();
    bool pageLengthFinishedByFocus(const QObject* edit) const;
    std::optional<QString> pageDaysError() const;
    // Undoes any zoom and shows the page turn() makes of the page length,
    // when the length can be read.
    void turnPage(const std::function<ChartPage(double length)>& turn);
    void showPage(const ChartPage& page);
    void zoomBy(double percent);
    void Chart1Zoom();

    // Mouse.
    void SeriesClick(QCPAbstractPlottable* series, QMouseEvent* event);
    void DibujarFlecha(int x, int y);
    void Chart1MouseDown(QMouseEvent* event);
    void Chart1MouseMove(QMouseEvent* event);
    void Chart1MouseUp(QMouseEvent* event);

    const AppContext& m_ctx;
    const ChartWindowStyle m_style;

    // ---- state ----
    double InicioPaginas;
    // The pages were made over no points at all (page start at the zero date-time).
    bool m_pagesWithoutPoints = true;
    bool CancelarCarga = false;
    int CruzX = -1, CruzY = -1;
    ChartPage m_page;
    bool m_automaticAxes = false;
    bool m_crosshair = false;
    bool m_points = true; // without the toolbar box

    // ---- controls ----
    QToolBar* ToolBar1 = nullptr;
    QToolButton *BotonImprimir = nullptr, *BotonPropiedades = nullptr, *BotoZoomMenos = nullptr,
                *BotonZoomMas = nullptr, *BotonZom100 = nullptr, *BotonActualizar = nullptr,
                *BotonCerrar = nullptr;
    QCheckBox *VPuntos = nullptr, *CheckCruz = nullptr;
    QCustomPlot* Chart1 = nullptr;
    QCPTextElement* ChartTitle = nullptr;
    QCPLayoutGrid* m_legendCell = nullptr;
    QGroupBox* GrupoBarra = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* StaticText1 = nullptr;
    ChartOverlay* m_overlay = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton *BotonAnterior = nullptr, *BotonProxima = nullptr, *BotonPrimera = nullptr,
                *BotonUltima = nullptr;
    QLineEdit *dias = nullptr, *Tiempo = nullptr;
    QLabel *Label5 = nullptr, *Label1 = nullptr;
    QGroupBox *GroupBox4 = nullptr, *GroupBox5 = nullptr, *GroupBox2 = nullptr;
    QLabel *Label2 = nullptr, *Label4 = nullptr, *Label3 = nullptr;

    // The loaded points wait here until the load ends; declared before the
    // loader, which writes to them, so that they go after it.
    std::vector<QVector<QCPGraphData>> m_buffers;
    std::unique_ptr<ChartStepLoader> m_loader;
    QTimer m_loadTimer;
    // Counts loads, so that a step that waited on a message box knows whether
    // its load is still the running one.
    quint64 m_loadGeneration = 0;

    bool m_changeHandlers = false; // from the first activation on, leaving an edit applies it
    bool m_inTiempoChange = false;
    bool m_closedSent = false;

    ChartBackground m_background;

    bool m_rightDrag = false;
    QPoint m_dragStart;
    std::array<std::pair<double, double>, 3> m_dragRanges{};
};
