#pragma once
// TFormaGrafTabCom: the combined chart, every chosen value of every
// instrument against one time axis, each a series of its own in the colour
// and on the vertical axis the combined chart settings give it. It plots
// exactly the rows the combined table window shows, in its filter and order,
// and every reading the recorder stores while it is open. Pages, zoom,
// readout, crosshair and the full load in steps are ChartWindow's; "Ver
// puntos" and "Ver cruz grande" are boxes of its properties dialog.
//
// One window at a time (the window registry's VentanaGrafComb). It appends each
// row the session reports stored (recorded) itself.

#include "charts/combined_series.h"
#include "charts/widgets/chart_window.h"

#include <array>
#include <vector>

class PagedTableModel;
class QMdiArea;
struct StoredReading;

class TFormaGrafTabCom : public ChartWindow {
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
    // Live append of a reading just stored for instrument n.
    void appendReading(int n, const StoredReading& r);

    // ---- handlers ----
    void PropsClick();

    // The series of value v of instrument n, or null.
    QCPGraph* series(int n, int v) const;

signals:
    // Once, when the window closes; VentanaGrafComb is already cleared.
    void closed();

protected:
    bool canLoad() override;
    std::unique_ptr<ChartStepLoader> makeLoader() override;
    void seriesMet(int column) override;
    QCPGraph* loadedGraph(int column) const override;
    AxisLimits axisLimits() const override;
    std::pair<QString, QString> storedPageLength() const override;
    void storePageLength(const QString& dias, const QString& tiempo) override;
    QList<QCPGraph*> lineGraphs() const override;
    QString readoutName(const QCPGraph* line) const override;
    void openProperties() override { PropsClick(); }
    void chartClosed() override;

private:
    QCPGraph*& slot(int n, int v);
    QCPGraph* makeSeries(const CombinedSeriesEntry& entry);
    void removeSeries();

    QPointer<PagedTableModel> m_table;
    // Element I: instrument I's measured value, set point and power lines /
    // its four alarm series, each null until made. Element 0 is not used.
    std::vector<std::array<QCPGraph*, 3>> SeriesLinea;
    std::vector<std::array<QCPGraph*, 4>> SeriesAlarma;
    // The columns of the running load, in the loader's numbering.
    QList<CombinedSeriesEntry> m_columns;
};
