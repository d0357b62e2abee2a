/*
 * Asks for a path, then writes the grid's rows to it as CSV in one pass. The columns and titles
 * come from the grid model and the statement from its RowSelection, so the export does not depend
 * on which pages are loaded. The rows go through a QSaveFile, and path changes only when commit()
 * succeeds.
 */
#include "tables/widgets/csv_export_dialog.h"

#include "gui/message_box.h"
#include "storage/database.h"
#include "tables/csv_export.h"
#include "tables/paged_table_model.h"
#include "tables/row_selection.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QSaveFile>

#include <stdexcept>

void CsvExportDialog::run(QWidget* parent, TDatabase& db, const PagedTableModel& grid,
                          const QString& name) {
    const QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Exportar CSV"),
        QDir::home().filePath(name + QStringLiteral(".csv")),
        QStringLiteral("Archivos CSV (*.csv);;Todos los archivos (*)"));
    if (!path.isEmpty()) writeTo(parent, db, grid, path);
}

qint64 CsvExportDialog::writeTo(QWidget* parent, TDatabase& db, const PagedTableModel& grid,
                                const QString& path) {
    const RowSelection* rows = grid.selection();
    // A model without a selection has no statement to run; no file is opened.
    if (!rows) return -1;
    CsvExport::Source source;
    source.columns = grid.columnNames();
    for (int c = 0; c < grid.columnCount(); ++c)
        source.titles << grid.headerData(c, Qt::Horizontal).toString();
    source.sql = rows->fullPassSql(source.columns);
    source.values = rows->fullPassValues();

    QProgressDialog progress(QStringLiteral("Exportando %1 registros...").arg(grid.rowCount()),
                             QStringLiteral("Cancelar"), 0, grid.rowCount(), parent);
    progress.setWindowTitle(QStringLiteral("Exportar CSV"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    // The total was taken before the pass, so more rows may arrive than it says: 1003 written
    // against 1000 stays at 1000. With a modal box setValue() also handles pending events, which
    // is how a click on Cancelar gets noticed.
    const auto step = [&progress](qint64 written) {
        progress.setValue(static_cast<int>(std::min<qint64>(written, progress.maximum())));
        return !progress.wasCanceled();
    };
    QSaveFile out(path);
    try {
        if (!out.open(QIODevice::WriteOnly))
            throw std::runtime_error(QStringLiteral("No se pudo crear el archivo %1: %2")
                                         .arg(path, out.errorString())
                                         .toStdString());
        const qint64 written = CsvExport::write(db, source, out, QLatin1Char(','), step);
        // write() can return normally after a cancel, so this is checked before commit() would
        // replace the file.
        if (progress.wasCanceled()) {
            out.cancelWriting();
            return -1;
        }
        if (!out.commit())
            throw std::runtime_error(QStringLiteral("No se pudo escribir el archivo %1: %2")
                                         .arg(path, out.errorString())
                                         .toStdString());
        return written;
    } catch (const std::exception& e) {
        out.cancelWriting();
        // The messages thrown above were made UTF-8 by toStdString(), hence fromUtf8() here.
        showMessage(parent, QMessageBox::Critical, ErrorTitle, QString::fromUtf8(e.what()));
        return -1;
    }
}
