/*
 * Looks up the parameter table by index or key and supplies its write order, joined keys and list
 * captions.
 */
#include "instruments/parameter_catalog.h"

namespace ParameterCatalog {

// The elements are catalogue indices, not positions: the eleventh one written is IN1, whose index
// is 6.
const std::array<int, Count>& writeOrder() {
    // The integers (IN, DR) and the lists are written after the others.
    static const std::array<int, Count> order{SP1,  SP2,  AL1, AL2, RS1, RS2, AB1, AB2,
                                              ABA1, ABA2, IN1, IN2, DR1, DR2, ST1, ST2};
    return order;
}

QString keyOf(int i) {
    // The range is checked here because at() indexes the table without a check.
    return i >= 0 && i < Count ? QLatin1String(at(i).key) : QString();
}

int indexOf(const QString& key) {
    for (int i = 0; i < Count; ++i)
        if (key.compare(QLatin1String(at(i).key), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString keyList(const QString& separator) {
    QStringList keys;
    for (const Parameter& p : Parameters)
        keys << QLatin1String(p.key);
    return keys.join(separator);
}

const QStringList& listItems() {
    static const QStringList items{QStringLiteral("OFF"), QStringLiteral("ON"),
                                   QStringLiteral("AUT")};
    return items;
}

} // namespace ParameterCatalog
