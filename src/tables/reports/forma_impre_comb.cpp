#include "tables/reports/forma_impre_comb.h"

#include <QFontMetricsF>
#include <QImage>

namespace {

// The right edge of the fixed "Hora" label, where the first generated label
// starts, and the gap between two generated labels, in design units.
constexpr double FirstGeneratedX = 145;
constexpr double GeneratedGap = 10;
constexpr int FixedColumns = 3;

QFont arial(double points, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

} // namespace

TFormaImpreComb::TFormaImpreComb(TDatabase& db) : ReportForm(db) {
    m_report.footerPrefix = QStringLiteral("Impreso el día:");
    m_report.headerFont = arial(9, true);
    m_report.detailFont = arial(9, false);
    m_report.footerFont = arial(9, false);
    m_report.detailHeightMm = 4.5;
    // Id, Dia and Hora start every sheet of a report too wide for one.
    m_report.repeatedColumns = FixedColumns;
}

void TFormaImpreComb::fill(const QStringList& fields, const QStringList& titles, const QString& sql,
                           const QVariantList& values, const QString& caption) {
    // The generated columns of an earlier print go first.
    m_labels.clear();
    m_fields.clear();
    m_report.columns = {{QStringLiteral("Id"), 8, 25, -1},
                        {QStringLiteral("Dia"), 32, 63, -1},
                        {QStringLiteral("Hora"), 96, 49, -1}};
    QStringList printed{QStringLiteral("Id"), QStringLiteral("Fecha"), QStringLiteral("Hora")};

    // Labels are sized to their text at design size (96 units to the inch).
    QImage design(1, 1, QImage::Format_RGB32);
    design.setDotsPerMeterX(qRound(BandedReport::UnitsPerInch / 0.0254));
    design.setDotsPerMeterY(qRound(BandedReport::UnitsPerInch / 0.0254));
    const QFontMetricsF metrics(m_report.headerFont, &design);
    double x = FirstGeneratedX;
    for (qsizetype c = FixedColumns; c < fields.size(); ++c) {
        const QString label = titles.value(c, fields.at(c));
        const double width = metrics.horizontalAdvance(label);
        m_report.columns.append({label, x, width, x + width / 2});
        m_labels << label;
        m_fields << fields.at(c);
        x += width + GeneratedGap;
    }
    printed += m_fields;
    open(sql, values, printed);
    m_report.title = caption;
    m_report.jobName = QStringLiteral("instrumentos");
}
