#pragma once
// TFormaImpreComb: the combined report. Id, Dia and Hora are fixed columns;
// every further column of the combined table window's grid becomes a
// generated column, labelled with the grid's title and placed after the
// previous one. The generated labels and fields are rebuilt at every print,
// so the report holds exactly the columns of the window printed.

#include "tables/reports/report_form.h"

#include <QStringList>

class TFormaImpreComb : public ReportForm {
public:
    explicit TFormaImpreComb(TDatabase& db);

    // Fills the form: fields and titles are the grid's columns in grid order
    // (the first three, Id, Fecha and Hora, are the fixed ones); sql and
    // values select the rows the grid shows, in its order. Throws
    // TDatabaseError when the statement fails.
    void fill(const QStringList& fields, const QStringList& titles, const QString& sql,
              const QVariantList& values, const QString& caption);

    // The generated columns of the last fill: their labels and fields.
    QStringList labels() const { return m_labels; }
    QStringList generatedFields() const { return m_fields; }

private:
    QStringList m_labels;
    QStringList m_fields;
};
