#pragma once
// TFormaImpre: the instrument report. It runs the instrument table window's
// statement again and prints date, time, batch, measured value, set point
// and the four alarms of every row (the output power is not printed), under
// the window's caption.

#include "tables/reports/report_form.h"

class TFormaImpre : public ReportForm {
public:
    explicit TFormaImpre(TDatabase& db);

    // Fills the form from a table window: Table1 runs the first line of
    // sqlText; the title, page header and job name are the caption. Throws
    // TDatabaseError when the statement fails.
    void fill(const QString& sqlText, const QString& caption);
    // The same with a statement and its values (the command line's dates).
    void fill(const QString& sql, const QVariantList& values, const QString& caption);

    // The printed fields, in the columns' order.
    static QStringList fields();
};
