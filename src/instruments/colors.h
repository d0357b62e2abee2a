#pragma once
// Colours are kept as 24-bit integers with red in the low byte, green in the
// middle byte and blue in the high byte, the form the configuration file
// stores them in. These helpers split and build such values; the widgets turn
// them into QColor with instruments/widgets/colors_qt.h.

#include <QtGlobal>

#include <array>
#include <cstddef>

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

// The default colour of instrument n's measured value in the combined chart:
// twenty well-separated colours, each dark enough to read on the chart's white
// background, so that lines of different instruments never share a colour.
// Instruments past the twentieth start the list again.
constexpr qint32 instrumentLineColor(int n) {
    constexpr std::array<TRgb, 20> palette = {{
        {0, 150, 0},   {0, 0, 255},   {220, 0, 0},     {220, 100, 0}, {128, 0, 160},
        {0, 140, 150}, {140, 90, 0},  {230, 0, 190},   {0, 70, 0},    {100, 100, 100},
        {0, 0, 128},   {120, 120, 0}, {128, 0, 0},     {190, 0, 90},  {240, 80, 100},
        {80, 40, 120}, {0, 110, 230}, {190, 100, 190}, {90, 50, 30},  {0, 0, 0},
    }};
    const int i = (n >= 1 ? n - 1 : 0) % static_cast<int>(palette.size());
    return colorFromRgb(palette[static_cast<std::size_t>(i)]);
}
