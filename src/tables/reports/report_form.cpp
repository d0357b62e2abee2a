/*
 * Holds the rows of one query between filling a form and printing it. open creates them, and then
 * a single consumer takes them: print, writePdf (through print) or takeRows.
 */
#include "tables/reports/report_form.h"

#include "config/file_replacement.h"
#include "storage/database.h"
#include "tables/reports/report_rows.h"

#include <QPdfWriter>

namespace {

// The resolution a high-resolution printer gives its PDF files.
constexpr int PdfDotsPerInch = 1200;

} // namespace

ReportForm::ReportForm(TDatabase& db) : m_db(db) {}

ReportForm::~ReportForm() = default;

void ReportForm::open(const QString& sql, const QVariantList& values, const QStringList& fields) {
    // The earlier rows go before the new query runs. If that throws, m_rows stays null and print
    // returns 0.
    m_rows.reset();
    m_sql = sql;
    m_rows = std::make_unique<ReportRows>(m_db, sql, values, fields);
}

std::unique_ptr<ReportRows> ReportForm::takeRows() {
    return std::move(m_rows);
}

int ReportForm::print(QPagedPaintDevice& device) {
    if (!m_rows) return 0;
    // Moved to a local, so the rows are gone on return and another print needs a new open.
    const auto rows = std::move(m_rows);
    return m_report.print(device, [&rows](QStringList& row) { return rows->next(row); });
}

QString ReportForm::writePdf(const QString& path, int* pages) {
    int printed = 0;
    const QString error = replaceFile(path, [this, &printed](const QString& temporary) {
        // The writer ends the file when it goes, before the file is judged.
        QPdfWriter writer(temporary);
        writer.setResolution(PdfDotsPerInch);
        writer.setCreator(QStringLiteral("Movira"));
        writer.setTitle(m_report.jobName);
        printed = print(writer);
        // Both 0 and -1 pages count as Nothing; the caller tells them apart by *pages.
        return printed > 0 ? FillResult::Written : FillResult::Nothing;
    });
    if (pages) *pages = printed;
    return error;
}
