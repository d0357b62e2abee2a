#pragma once
// Colours are kept as 24-bit integers with red in the low byte, green in the
// middle byte and blue in the high byte, the form the configuration file
// stores them in. These helpers split and build such values; the widgets turn
// them into QColor with instruments/widgets/colors_qt.h.

#include <QtGlobal>

struct TRgb {
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    constexpr bool operator==(const TRgb&) const = default;
};

// The components of a stored colour. Bits above the low 24 are ignored.
constexpr TRgb rgbFromColor(qint32 color) {
    const auto c = static_cast<quint32>(color);
    return {static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu),
            static_cast<int>((c >> 16) & 0xFFu)};
}

// A stored colour from its components (each taken modulo 256).
constexpr qint32 colorFromRgb(int red, int green, int blue) {
    return static_cast<qint32>((static_cast<quint32>(red) & 0xFFu) |
                               ((static_cast<quint32>(green) & 0xFFu) << 8) |
                               ((static_cast<quint32>(blue) & 0xFFu) << 16));
}

constexpr qint32 colorFromRgb(TRgb c) {
    return colorFromRgb(c.Red, c.Green, c.Blue);
}
