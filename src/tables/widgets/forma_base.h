#pragma once
// TFormaBase: the table window of one instrument, a child of the main
// window's work area. It shows the instrument's recorded table in its own
// column order (the seven readings titled by the instrument's names), offers
// "Imprimir", "Borrar Tabla" and "Graficar", follows the recorder (a new row
// moves the grid to the end, unless the user is elsewhere in an editable grid)
// and feeds its chart window, which gives the focus back to it when it closes.
//
// One window per instrument: the window registry's TableWindows[N] holds it
// while it is open. It follows the session's recorded signal itself.
// When the database closes, the window closes with it, so no window is left
// on a connection that is gone.

#include "gui/app_context.h"
#include "tables/widgets/record_grid.h"

#include <QPointer>
#include <QWidget>

class PagedTableModel;
class QMdiArea;
class QToolBar;
class QToolButton;
class TGrafForm;
struct StoredReading;

class TFormaBase : public QWidget {
    Q_OBJECT
public:
    // The panel's table button for instrument n: brings the open window to the
    // front, or makes a new one. panelTitle is the panel's title. Throws
    // TDatabaseError when the table cannot be read; no window is left then.
    static TFormaBase* open(const AppContext& ctx, int n, const QString& panelTitle,
                            QMdiArea* area);
    ~TFormaBase() override;

    int Tag() const { return m_n; }
    // The window's statement, as the report runs it again.
    QString sqlText() const { return m_sql; }

    void BotonImpreClick();
    void BotonBorrarClick();
    void BotonGraficoClick();
    // A reading of this instrument was just stored: append it to the chart.
    void ActualizarGrafico(const StoredReading& reading);
    // A row of this instrument was stored: take it in and show the last row
    // (an editable grid only when its cursor was there and nothing is edited).
    void RefrescarTabla();

    QToolBar* ToolBar1 = nullptr;
    QToolButton* BotonImpre = nullptr;
    QToolButton* BotonBorrar = nullptr;
    QToolButton* BotonGrafico = nullptr;
    QToolButton* BotonExportar = nullptr; // "Exportar CSV": what the grid shows, to a file
    RecordGrid* DBGrid1 = nullptr;
    PagedTableModel* Tabla = nullptr;
    // The chart, while the registry marks it open (ChartOpen[N]).
    QPointer<TGrafForm> VentanaGrafico;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFormaBase(const AppContext& ctx, int n, QMdiArea* area);
    void FormCreate();
    void openTable();
    void titleColumns();
    void fitColumns();
    void showLastRow();
    void deleteCurrentRow();
    void databaseClosing();
    void reloadChart();
    bool chartOpen() const;
    void takeRecordedRow(const StoredReading& row);

    const AppContext& m_ctx;
    int m_n;
    QMdiArea* m_area;
    QString m_sql;
    int m_closeListener = 0;
    bool m_closed = false;
};
