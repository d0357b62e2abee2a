#pragma once
// Conversion between the stored 24-bit colours (red in the low byte, see
// instruments/colors.h) and QColor.

#include "instruments/colors.h"

#include <QColor>

inline QColor toQColor(qint32 color) {
    const TRgb c = rgbFromColor(color);
    return QColor(c.Red, c.Green, c.Blue);
}

// The alpha channel is dropped: stored colours are opaque.
inline qint32 fromQColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return colorFromRgb(rgb.red(), rgb.green(), rgb.blue());
}
