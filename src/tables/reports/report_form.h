#pragma once
// ReportForm: what the two report forms share: the banded layout, the query
// it prints (run when the form is filled, so a query error comes before any
// preview), the modal preview and the printing to a printer or a PDF file.

#include "tables/reports/banded_report.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class QPrinter;
class QWidget;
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

    // Shows the modal preview, from which the user prints or saves a PDF.
    // An empty result shows no page: a message says there is nothing to
    // print instead. Returns the pages the report has.
    int preview(QWidget* parent);
    // Prints every row on printer, reading them as it goes. Returns the
    // pages printed (0 without rows: nothing is begun), -1 on a printer error.
    int print(QPrinter& printer);

protected:
    // Runs the query (closing an earlier one). Throws TDatabaseError.
    void open(const QString& sql, const QVariantList& values, const QStringList& fields);

    BandedReport m_report;

private:
    TDatabase& m_db;
    QString m_sql;
    std::unique_ptr<ReportRows> m_rows;
};
