/*
 * Sets up a report of nine fixed columns and runs the query behind it, with one table giving both
 * the printed labels and the fields read for them.
 */
#include "tables/reports/forma_impre.h"

namespace {

// Label, field, position and width in design units.
struct InstrumentColumn {
    const char* label;
    const char* field;
    double x, width;
};
// The constructor and fields() both walk this table in order, so an entry moved or added here
// shifts labels and data together.
constexpr InstrumentColumn Columns[] = {
    {"Día", "Fecha", 3, 57},
    {"Hora", "Hora", 74, 54},
    {"Partida", "Partida", 149, 80},
    {"Valor medido", "Valor_medido", 245, 80},
    {"Set point", "Set_point", 346, 80},
    {"Alarma 1", "Alarma_1", 433, 80},
    {"Alarma 2", "Alarma_2", 526, 80},
    {"Alarma 3", "Alarma_3", 618, 80},
    {"Alarma 4", "Alarma_4", 703, 80},
};

} // namespace

TFormaImpre::TFormaImpre(TDatabase& db) : ReportForm(db) {
    m_report.footerPrefix = QStringLiteral("Impressao o dia:");
    m_report.detailHeightMm = 5.0;
    m_report.repeatedColumns = 2; // Día and Hora, should the columns ever need two sheets
    for (const InstrumentColumn& c : Columns)
        m_report.columns.append({QString::fromUtf8(c.label), c.x, c.width, -1});
}

QStringList TFormaImpre::fields() {
    QStringList f;
    for (const InstrumentColumn& c : Columns)
        f << QString::fromLatin1(c.field);
    return f;
}

// A text without a newline is run whole. The empty value list selects the overload below.
void TFormaImpre::fill(const QString& sqlText, const QString& caption) {
    fill(sqlText.section(QLatin1Char('\n'), 0, 0).trimmed(), {}, caption);
}

// The query runs before the caption is stored, so when it throws the earlier title and job name
// stay.
void TFormaImpre::fill(const QString& sql, const QVariantList& values, const QString& caption) {
    open(sql, values, fields());
    m_report.title = caption;
    m_report.jobName = caption;
}
