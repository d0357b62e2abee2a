#pragma once
// EventsWindow: "Eventos", the station's journal in a grid, newest first and
// live as events are stored. Filters by instrument, kind and dates (every
// value bound, never put into the statement); "Exportar CSV" writes the rows
// shown, "Imprimir" prints them on the banded report (a PDF file when there
// is no printer). Any access level may look.

#include "gui/app_context.h"

#include <QWidget>

class EventTableModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QTableView;
class QToolButton;
struct EventFilter;

class EventsWindow : public QWidget {
    Q_OBJECT
public:
    // Throws TDatabaseError when the journal cannot be read.
    explicit EventsWindow(const AppContext& ctx, QWidget* parent = nullptr);
    ~EventsWindow() override;

    EventFilter filter() const;
    // Runs the filter the choosers show.
    void applyFilter();
    void exportCsv();
    // Writes the rows shown to path; false (with a message) when it cannot.
    bool exportCsvTo(const QString& path);
    void print();

    QComboBox* InstrumentChoice = nullptr;
    QComboBox* KindChoice = nullptr;
    QCheckBox *FromSet = nullptr, *ToSet = nullptr;
    QDateEdit *FromDate = nullptr, *ToDate = nullptr;
    QToolButton *FilterButton = nullptr, *ExportButton = nullptr, *PrintButton = nullptr;
    QTableView* Grid = nullptr;
    QLabel* CountLabel = nullptr;
    EventTableModel* Model = nullptr;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFilterBar();
    void showCount();

    const AppContext& m_ctx;
    int m_closeListener = 0;
};
