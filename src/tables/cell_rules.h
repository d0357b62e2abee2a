#pragma once
// CellRules: what a person may type into a cell of a recorded table, and how
// the shown text becomes the stored one. Dates are shown dd/mm/yyyy and
// stored ISO; times are hh:mm:ss; readings are numbers with a point or the
// recorder's own markers; the key is never edited; other columns take any
// text.

#include <QString>

class CellRules {
public:
    // Whether column holds the table's key (never edited).
    static bool isKey(const QString& column);
    // Whether the recorder fills column with readings (numbers or markers).
    static bool isReading(const QString& column);
    // The stored text shown in the grid.
    static QString shown(const QString& column, const QString& stored);
    // Why text cannot go into column, or an empty string when it can.
    static QString refusal(const QString& column, const QString& text);
    // The text to store for an accepted text.
    static QString stored(const QString& column, const QString& text);
};
