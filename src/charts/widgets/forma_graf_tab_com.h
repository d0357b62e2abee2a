#pragma once
// TFormaGrafTabCom: the combined chart, every chosen value of every
// instrument against one time axis, each a series of its own in the colour
// and on the vertical axis the combined chart settings give it. It plots
// exactly the rows the combined table window shows, in its filter and order,
// and every reading the recorder stores while it is open. Pages, zoom,
// readout and crosshair work as in the instrument chart.
//
// One window at a time (model.VentanaGrafComb). The full load runs in steps
// on a zero timer; the window owns it, so it never outlives the window, and
// it ends when the connection closes or stopLoading() is called.

#include "charts/chart_loader.h"
#include "charts/chart_pages.h"
#include "charts/combined_series.h"

#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <qcustomplot.h>

#include <array>
#include <memory>
#include <vector>

class ChartOverlay;
class CombinedChartLoader;
class PagedTableModel;
class QCloseEvent;
class QCPAbstractPlottable;
class QCPGraph;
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

class TFormaGrafTabCom : public QWidget, private ChartPointSink {
    Q_OBJECT
public:
    // The window over the rows of table, the combined table window's grid model.
    TFormaGrafTabCom(const AppContext& ctx, PagedTableModel* table, QWidget* parent = nullptr);
    ~TFormaGrafTabCom() override;

    // "Graficar" of the combined table window: restores the open window, or
    // makes one (an MDI child of area, top-level without one), shows it and
    // starts its full load.
    static TFormaGrafTabCom* open(const AppContext& ctx, PagedTableModel* table, QMdiArea* area);

    // The creation step: empty series registries, markers box from
    // Config.Puntos, and a new synchronised step for the recorder.
    void FormCreate();
    // Full load of the table window's rows; makes the series anew from the
    // settings. Runs in steps and returns at once.
    void BotonActualizarClick();
    // Live append of a reading just stored for instrument n.
    void appendReading(int n, const StoredReading& r);
    // Ends a running full load now, silently; the points read so far stay.
    void stopLoading();
    bool loading() const { return m_loader != nullptr; }
    // Closes the window the way its close box does.
    void closeChart();

    // The check boxes of the combined properties dialog, kept by the window.
    bool crosshairOn() const { return m_crosshair; }
    void setCrosshair(bool on);
    bool pointsOn() const { return m_points; }
    void setPoints(bool on) { m_points = on; }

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
    void PropsClick();
    void BitBtn1Click();
    void BotonCerrarClick();

    static constexpr int LineMarkerSize = 3;
    static constexpr int AlarmMarkerSize = 6;

    // ---- state ----
    // Element I: instrument I's measured value, set point and power lines /
    // its four alarm series, each null until made. Element 0 is not used.
    std::vector<std::array<QCPGraph*, 3>> SeriesLinea;
    std::vector<std::array<QCPGraph*, 4>> SeriesAlarma;
    double InicioPaginas;
    bool CancelarCarga = false;
    int CruzX = -1, CruzY = -1;

    // ---- controls ----
    QToolBar* ToolBar1;
    QToolButton *BotonImprimir, *Props, *BotoZoomMenos, *BotonZoomMas, *BotonZom100,
        *BotonActualizar, *BotonCerrar;
    QCustomPlot* Chart1;
    QCPTextElement* ChartTitle;
    QGroupBox* GrupoBarra;
    QProgressBar* Gauge1;
    QPushButton* BitBtn1;
    QLabel* StaticText1;
    QGroupBox* GroupBox1;
    QPushButton *BotonAnterior, *BotonProxima, *BotonPrimera, *BotonUltima;
    QLineEdit *dias, *Tiempo;
    QLabel *Label5, *Label1;
    QGroupBox *GroupBox4, *GroupBox5;
    QLabel *Label2, *Label4;

    // The series of value v of instrument n, or null.
    QCPGraph* series(int n, int v) const;
    const ChartPage& page() const { return m_page; }
    bool automaticAxes() const { return m_automaticAxes; }
    ChartOverlay* overlay() const { return m_overlay; }

signals:
    // Once, when the window closes; VentanaGrafComb is already cleared.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createChart();
    void createPageBar();

    // ChartPointSink: the load's points, by column of the pass.
    void reserve(int, qint64) override {}
    void add(int column, double x, double y) override;

    // Series.
    QCPGraph*& slot(int n, int v);
    QCPGraph* makeSeries(const CombinedSeriesEntry& entry);
    void removeSeries();
    void thinMarkers();

    // Full load.
    void loadStep();
    void finishLoad(bool complete);
    void moveLoadedPoints();
    void updateProgress();
    bool applyAxisLimits();

    // Pages and zoom.
    std::optional<double> pageLength();
    void showPage(const ChartPage& page);
    void undoZoom();
    void zoomBy(double percent);
    void Chart1Zoom();
    double smallestX() const;
    double largestX() const;

    // Mouse.
    void SeriesClick(QCPAbstractPlottable* series, QMouseEvent* event);
    void DibujarFlecha(int x, int y);
    void Chart1MouseDown(QMouseEvent* event);
    void Chart1MouseMove(QMouseEvent* event);
    void Chart1MouseUp(QMouseEvent* event);
    void hideReadout();

    const AppContext& m_ctx;
    QPointer<PagedTableModel> m_table;
    ChartOverlay* m_overlay = nullptr;
    ChartPage m_page;
    bool m_automaticAxes = false;
    bool m_crosshair = false;
    bool m_points = true;

    // The columns of the running load, and their points until it ends;
    // declared before the loader, which writes to them.
    QList<CombinedSeriesEntry> m_columns;
    std::vector<QVector<QCPGraphData>> m_buffers;
    std::unique_ptr<CombinedChartLoader> m_loader;
    QTimer m_loadTimer;
    quint64 m_loadGeneration = 0;

    bool m_changeHandlers = false;
    bool m_inTiempoChange = false;
    bool m_closedSent = false;

    bool m_rightDrag = false;
    QPoint m_dragStart;
    std::array<std::pair<double, double>, 3> m_dragRanges{};
};
