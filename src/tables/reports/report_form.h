#pragma once
// ReportForm: what the two report forms share: the banded layout, the query
// it prints (run when the form is filled, so a query error comes before any
// preview), the printing on a paged device and the PDF file. Qt GUI only: the
// modal preview is previewReport (report_preview.h), in the windows' layer.

#include "tables/reports/banded_report.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class QPagedPaintDevice;
class ReportRows;
class TDatabase;

class ReportForm {
public:
    explicit ReportForm(TDatabase& db);
    virtual ~ReportForm();
    ReportForm(const ReportForm&) = delete;
    ReportForm& operator=(const ReportForm&) = delete;

    const BandedReport& report() const { return m_report; }
    QString sql() const { return m_sql; }

    // The query's rows, handed over once (to the preview); null before the
    // form is filled and once taken.
    std::unique_ptr<ReportRows> takeRows();
    // Prints every row on device (a printer, a PDF writer), reading them as
    // it goes. Returns the pages printed (0 without rows: nothing is begun),
    // -1 on a device error.
    int print(QPagedPaintDevice& device);
    // Writes every row to the PDF file path with Qt's PDF writer (no printer
    // and no display needed), whole or not at all. Returns an empty string or
    // the failure's message ("No se puede escribir el archivo: ..."); *pages
    // gets the pages printed: 0 without rows (no file), -1 when the PDF could
    // not be painted (no file either).
    QString writePdf(const QString& path, int* pages = nullptr);

protected:
    // Runs the query (closing an earlier one). Throws TDatabaseError.
    void open(const QString& sql, const QVariantList& values, const QStringList& fields);

    BandedReport m_report;

private:
    TDatabase& m_db;
    QString m_sql;
    std::unique_ptr<ReportRows> m_rows;
};
