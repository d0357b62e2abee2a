#include "tables/reports/report_form.h"

#include "gui/message_box.h"
#include "storage/database.h"
#include "tables/reports/report_preview.h"
#include "tables/reports/report_rows.h"

ReportForm::ReportForm(TDatabase& db) : m_db(db) {}

ReportForm::~ReportForm() = default;

void ReportForm::open(const QString& sql, const QVariantList& values, const QStringList& fields) {
    m_rows.reset();
    m_sql = sql;
    m_rows = std::make_unique<ReportRows>(m_db, sql, values, fields);
}

int ReportForm::preview(QWidget* parent) {
    if (!m_rows) return 0;
    ReportPreview preview(m_report, std::move(m_rows), parent);
    if (preview.rowsRead() == 0) {
        showMessage(parent, QMessageBox::Information, AttentionTitle,
                    QStringLiteral("La tabla no tiene datos para imprimir."));
        return 0;
    }
    preview.run();
    return preview.pageCount();
}

int ReportForm::print(QPrinter& printer) {
    if (!m_rows) return 0;
    const auto rows = std::move(m_rows);
    return m_report.print(printer, [&rows](QStringList& row) { return rows->next(row); });
}
