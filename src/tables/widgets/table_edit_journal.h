#pragma once
// What a user changes by hand in a table window goes into the journal of
// events: a cell edited (old and new text), a row deleted (its texts), a
// table emptied. Through the session, which adds the level in force.

#include <QString>

class AcquisitionSession;
class PagedTableModel;

// Journals every edit and row deletion made through model. instrument: 0 for
// the combined table.
void journalTableEdits(PagedTableModel& model, AcquisitionSession& session, int instrument,
                       const QString& table);
// Journals the emptying of table.
void journalTableCleared(AcquisitionSession& session, int instrument, const QString& table);
