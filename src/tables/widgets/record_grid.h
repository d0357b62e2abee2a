#pragma once
// RecordGrid: the data grid of the table windows, over a PagedTableModel:
// read-only until told otherwise, one cell selected at a time, and rows of a
// fixed height, which keeps a grid of a million rows as cheap as one of ten.

#include <QTableView>

class PagedTableModel;

class RecordGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int RowHeight = 24;

    RecordGrid(PagedTableModel* model, QWidget* parent = nullptr);

    // Makes the last row current (keeping the column) and scrolls to it.
    void showLastRow();
    // Whether new rows may take the cursor to the end: it is on the last row
    // (or on none) and no cell is being edited.
    bool followsLastRow() const;
};
