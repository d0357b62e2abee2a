#pragma once
// TFormaTablaComb: "Tabla combinada", the combined table in a grid: Id, Fecha,
// Hora and the values chosen per instrument. A cell click chooses a column
// and value to filter on or order by; "Borrar Tabla" empties the table;
// "Exportar CSV" writes what the grid shows. It takes in each combined row the
// recorder stores (RefrescarTabla, on the session's combinedRecorded), under
// the filter or order in force.
//
// One window at a time (the window registry's VentanaTablaComb). The columns are built when
// the window is made; a change of the choice shows at the next opening.

#include "gui/app_context.h"
#include "tables/widgets/record_grid.h"

#include <QWidget>

class PagedTableModel;
class QGroupBox;
class QLabel;
class QMdiArea;
class QModelIndex;
class QToolBar;
class QToolButton;

class TFormaTablaComb : public QWidget {
    Q_OBJECT
public:
    // Throws TDatabaseError when the table or a chosen column cannot be read;
    // no window is left then.
    TFormaTablaComb(const AppContext& ctx, QWidget* parent = nullptr);
    ~TFormaTablaComb() override;

    QString sqlText() const { return m_sql; }

    void DBGrid1CellClick(const QModelIndex& index);
    void BotonFiltroClick();
    void BotonOrdenClick();
    void BotonBorrarClick();
    void BotonImpreClick();
    void BotonGraficoClick();
    void BotonExportarClick();
    // A combined row was stored: run the current selection again and show
    // the last row.
    void RefrescarTabla();

    QToolBar* ToolBar1 = nullptr;
    QToolButton *BotonImpre = nullptr, *BotonBorrar = nullptr, *BotonGrafico = nullptr,
                *BotonFiltro = nullptr, *BotonOrden = nullptr, *BotonExportar = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    RecordGrid* DBGrid1 = nullptr;
    PagedTableModel* Tabla = nullptr;

    // The column last clicked (its field), the clicked value as shown, and
    // the field's declared type.
    QString ColumnaElegida, ValorElegido, TipoElegido;

signals:
    // The window closed: the main window enables "Tabla combinada" again.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void buildColumns();
    void showLastRow();

    const AppContext& m_ctx;
    QString m_sql;
    int m_closeListener = 0;
    bool m_closed = false;
};
