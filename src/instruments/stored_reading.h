#pragma once
// One reading of an instrument as it is stored: the stamp (the date as the
// user sees it, dd/MM/yyyy, and hh:mm:ss) and the seven reading texts ("Err"
// for a failed read, "N.I." for a value not read). A poll produces it, the
// recorder stores it, and the table and chart windows receive it as stored.

#include <QString>

struct StoredReading {
    QString Date, Time, VM, SP, Pot, AL1, AL2, AL3, AL4;
    bool operator==(const StoredReading&) const = default;
};
