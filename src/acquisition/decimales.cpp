/*
 * Turns a register's reading into a divisor and its number of decimals, from a table for sensor
 * type codes and by powers of ten for the rest.
 */
#include "acquisition/decimales.h"

#include <array>

namespace {

constexpr qint32 FirstTypeRegister = 46001;
constexpr qint32 LastTypeRegister = 48999;

// Divisor of each sensor type code 0..13; every other code reads whole units.
constexpr std::array<qint32, 14> DivisorByType = {10, 1, 1,  1,   1,    1,  10,
                                                  10, 1, 10, 100, 1000, 10, 10};

DecimalScale fromDecimals(qint32 decimales) {
    // A count outside 0..3 falls back to whole units; 2 gives {100, 2}.
    if (decimales < 0 || decimales > 3) decimales = 0;
    qint32 divisor = 1;
    for (qint32 i = 0; i < decimales; ++i)
        divisor *= 10;
    return {divisor, static_cast<quint8>(decimales)};
}

} // namespace

DecimalScale decimales(qint32 v, qint32 r) {
    if (r < FirstTypeRegister || r > LastTypeRegister) return fromDecimals(v);
    // Checked before the cast, so no code outside the table indexes it: 11 gives {1000, 3}, 14
    // gives {1, 0}.
    const qint32 divisor = (v >= 0 && v < static_cast<qint32>(DivisorByType.size()))
                               ? DivisorByType[static_cast<std::size_t>(v)]
                               : 1;
    switch (divisor) {
    case 10:
        return {10, 1};
    case 100:
        return {100, 2};
    case 1000:
        return {1000, 3};
    default:
        return {1, 0};
    }
}
