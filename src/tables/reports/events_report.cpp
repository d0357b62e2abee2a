/*
 * Turns the journal's events into pages of the banded report, on a paged device or in a PDF file.
 * writePdf makes the writer and calls print, which runs the filtered query and gives the report
 * from layout a callback that yields one row at a time. The page count that comes back decides
 * whether the new file is kept.
 */
#include "tables/reports/events_report.h"

#include "storage/database.h"
#include "tables/reports/banded_report.h"

#include <QPdfWriter>
#include <QSaveFile>
#include <QSqlQuery>

// Each detailX equals its column's x, so the details start at the label's left edge. The last
// column ends at 885 + 85 = 970, inside the 980 units that fit. print builds its texts in this
// same column order.
BandedReport EventsReport::layout() {
    BandedReport r;
    r.title = QStringLiteral("Eventos");
    r.jobName = QStringLiteral("Eventos");
    r.footerPrefix = QStringLiteral("Impreso el ");
    r.detailFont.setPointSizeF(8);
    r.detailHeightMm = 4.5;
    // Design units, 96 to the inch: about 980 fit across the page.
    r.columns = {{QStringLiteral("Fecha"), 0, 80, 0},
                 {QStringLiteral("Hora"), 82, 80, 82},
                 {QStringLiteral("Instr."), 164, 40, 164},
                 {QStringLiteral("Tipo"), 206, 130, 206},
                 {QStringLiteral("Nivel"), 338, 62, 338},
                 {QStringLiteral("Evento"), 402, 394, 402},
                 {QStringLiteral("Antes"), 798, 85, 798},
                 {QStringLiteral("Después"), 885, 85, 885}};
    return r;
}

int EventsReport::print(QPagedPaintDevice& device, TDatabase& db, const EventFilter& filter) {
    QVariantList binds;
    QSqlQuery q = db.exec(EventJournal::selectSql(db, filter, binds, false), binds);
    const BandedReport report = layout();
    return report.print(device, [&q](QStringList& row) {
        // The first call moves onto the first record; false ends the report.
        if (!q.next()) return false;
        const StoredEvent e = EventJournal::eventAt(q);
        // A copy, because replace edits in place and e is const.
        QString text = e.text;
        // Characters 0 to 9 of the moment are the date, index 10 is the T, and the time starts at
        // 11.
        row = {TDatabase::dateFromIso(e.moment.left(10)), // yyyy-MM-ddThh:mm:ss.zzz
               e.moment.mid(11),
               e.instrument > 0 ? QString::number(e.instrument) : QStringLiteral("-"),
               eventKindLabel(e.kind),
               accessLevelLabel(e.level),
               text.replace(QLatin1Char('\n'), QLatin1Char(' ')),
               e.before,
               e.after};
        return true;
    });
}

int EventsReport::writePdf(const QString& path, TDatabase& db, const EventFilter& filter,
                           QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("No se pudo crear %1: %2").arg(path, file.errorString());
        return -1;
    }
    int pages = 0;
    {
        // The inner block destroys the writer before the file is committed or cancelled.
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Eventos"));
        writer.setCreator(QStringLiteral("Movira"));
        pages = print(writer, db, filter);
    }
    // No events (0) also cancels the file but leaves error untouched; only -1 sets it.
    if (pages <= 0) {
        file.cancelWriting();
        if (pages < 0 && error) *error = QStringLiteral("No se pudo escribir %1").arg(path);
        return pages;
    }
    if (!file.commit()) {
        if (error) *error = QStringLiteral("No se pudo escribir %1: %2").arg(path, file.errorString());
        return -1;
    }
    return pages;
}
