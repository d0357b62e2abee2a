/*
 * Looks up a reading's key, adding the range check that at() leaves out.
 */
#include "instruments/reading_catalog.h"

namespace ReadingCatalog {

QString keyOf(int i) {
    return i >= 0 && i < Count ? QLatin1String(at(i).key) : QString();
}

} // namespace ReadingCatalog
