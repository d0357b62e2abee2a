/*
 * Lets a table view stay with the newest row of its model: followsLastRow tells whether the cursor
 * may be moved, and showLastRow moves it.
 */
#include "tables/widgets/record_grid.h"

#include "tables/paged_table_model.h"

#include <QHeaderView>

RecordGrid::RecordGrid(PagedTableModel* model, QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("DBGrid1"));
    setModel(model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setHighlightSections(false);
}

void RecordGrid::showLastRow() {
    const int last = model()->rowCount() - 1;
    if (last < 0) return;
    // With no current cell, column() is -1, so the maximum picks column 0.
    const QModelIndex index = model()->index(last, std::max(0, currentIndex().column()));
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtBottom);
}

bool RecordGrid::followsLastRow() const {
    if (state() == QAbstractItemView::EditingState) return false;
    const QModelIndex current = currentIndex();
    // Of ten rows, row 9 follows and row 8 does not. The count is read now, so ask before new rows
    // are added.
    return !current.isValid() || current.row() >= model()->rowCount() - 1;
}
