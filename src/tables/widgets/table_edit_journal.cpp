/*
 * Turns changes made in a table into journal events of the session. journalTableEdits links the
 * model's signals once; from then on each edit or removal passes through note, which stamps it
 * with the current time. Emptying a table is reported by a direct call.
 */
#include "tables/widgets/table_edit_journal.h"

#include "acquisition/acquisition_session.h"
#include "tables/paged_table_model.h"

#include <QDateTime>

namespace {

void note(AcquisitionSession& session, EventKind kind, int instrument, const QString& text,
          const QString& before = {}, const QString& after = {}) {
    session.noteEvent({QDateTime::currentDateTime(), kind, instrument, 0, text, before, after});
}

} // namespace

void journalTableEdits(PagedTableModel& model, AcquisitionSession& session, int instrument,
                       const QString& table) {
    // The model is also the context, so the connection ends with it. The session is held by
    // reference and must outlive the model's signals.
    QObject::connect(&model, &PagedTableModel::cellEdited, &model,
                     [&session, instrument, table](qint64 key, const QString& column,
                                                   const QString& before, const QString& after) {
                         note(session, EventKind::RowEdited, instrument,
                              QStringLiteral("%1, fila %2: %3 editado").arg(table).arg(key).arg(column),
                              before, after);
                     });
    QObject::connect(&model, &PagedTableModel::rowRemoved, &model,
                     [&session, instrument, table](qint64 key, const QStringList& texts) {
                         // The removed texts go in as the old value, such as "12; 3.5", and the
                         // new value stays empty.
                         note(session, EventKind::RowDeleted, instrument,
                              QStringLiteral("%1, fila %2 borrada").arg(table).arg(key),
                              texts.join(QStringLiteral("; ")));
                     });
}

void journalTableCleared(AcquisitionSession& session, int instrument, const QString& table) {
    note(session, EventKind::TableCleared, instrument,
         QStringLiteral("Tabla %1 borrada").arg(table));
}
