#include "tables/reports/events_report.h"

#include "storage/database.h"
#include "tables/reports/banded_report.h"

#include <QPdfWriter>
#include <QSaveFile>
#include <QSqlQuery>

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
                 {QStringLiteral("Nivel"), 338, 36, 338},
                 {QStringLiteral("Evento"), 376, 420, 376},
                 {QStringLiteral("Antes"), 798, 85, 798},
                 {QStringLiteral("Después"), 885, 85, 885}};
    return r;
}

int EventsReport::print(QPagedPaintDevice& device, TDatabase& db, const EventFilter& filter) {
    QVariantList binds;
    QSqlQuery q = db.exec(EventJournal::selectSql(db, filter, binds, false), binds);
    const BandedReport report = layout();
    return report.print(device, [&q](QStringList& row) {
        if (!q.next()) return false;
        const QString moment = q.value(2).toString(); // yyyy-MM-ddThh:mm:ss.zzz
        const QString date = moment.left(10);
        row = {TDatabase::dateFromIso(date),
               moment.mid(11),
               q.value(4).isNull() ? QStringLiteral("-") : q.value(4).toString(),
               eventKindLabel(q.value(5).toString()),
               q.value(6).toString(),
               q.value(7).toString().replace(QLatin1Char('\n'), QLatin1Char(' ')),
               q.value(8).toString(),
               q.value(9).toString()};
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
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Eventos"));
        writer.setCreator(QStringLiteral("Movira"));
        pages = print(writer, db, filter);
    }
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
