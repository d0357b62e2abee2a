#pragma once
// EventsReport: the journal's events on the banded report ("Eventos"), oldest
// first, for the "Eventos" window's print and `movira-cli events --pdf`.

#include "storage/event_journal.h"

#include <QString>

class QPagedPaintDevice;
class TDatabase;

class EventsReport {
public:
    // The report's layout: title, columns and fonts.
    static class BandedReport layout();
    // Prints the events that pass filter on device. Returns the pages
    // printed: 0 when no event passes (nothing painted), -1 when the device
    // could not begin. Throws TDatabaseError.
    static int print(QPagedPaintDevice& device, TDatabase& db, const EventFilter& filter);
    // Writes the PDF file at path (replaced whole, or left as it was on a
    // failure). Returns the pages written, 0 with no events (no file
    // written), -1 with error set. Throws TDatabaseError.
    static int writePdf(const QString& path, TDatabase& db, const EventFilter& filter,
                        QString* error);
};
