#pragma once
// The one rule that turns a display's sensor reading into a divisor and a
// number of decimals. Used before a value is shown (the poll) or written (the
// panel's set point, the properties dialog).

#include <QtGlobal>

struct DecimalScale {
    qint32 Divisor;  // 1, 10, 100 or 1000
    quint8 Decimals; // 0, 1, 2 or 3
};

// v: the value read from the sensor register r. Registers 46001..48999 hold a
// sensor type code; any other register holds the number of decimals itself.
DecimalScale decimales(qint32 v, qint32 r);
