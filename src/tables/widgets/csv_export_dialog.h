#pragma once
// CsvExportDialog: "Exportar CSV" of the table windows. Writes what the grid
// shows (its columns and titles, its filter and order) to a file the user
// picks, with a progress box that can cancel. The file is written under a
// temporary name and renamed at the end, so a cancelled or failed export
// leaves no half file and an older file of that name whole.

#include <QString>

class PagedTableModel;
class QWidget;
class TDatabase;

class CsvExportDialog {
public:
    // Asks for the file (suggesting name) and exports.
    static void run(QWidget* parent, TDatabase& db, const PagedTableModel& grid,
                    const QString& name);
    // Exports to path without asking; returns the rows written, or -1 when
    // cancelled. A failure is shown in an error box and returns -1.
    static qint64 writeTo(QWidget* parent, TDatabase& db, const PagedTableModel& grid,
                          const QString& path);
};
