#pragma once
// Pure layout rules of the main window: status panel widths, the clock text,
// the width of the filling toolbar separator, and the tiling of child windows.

#include <QList>
#include <QRect>
#include <QString>

class QDateTime;
class QMdiArea;

struct PanelWidths {
    int panel0 = 0; // 20 % of the screen width
    int panel1 = 0; // 53 % of the screen width
};
PanelWidths statusPanelWidthsFor(int screenWidth);
constexpr int ClockPanelWidth = 50;

// "Día:dd/mm/yyyy    Hora:hh:mm:ss"
QString formatClock(const QDateTime& now);

// Width of ToolButton8 so that the bar is filled; never negative.
int toolButton8Width(int barWidth, int toolButton4Width, int image1Width, bool lampsVisible,
                     bool toolButton7Visible);

// Splits area into count strips: side by side (Qt::Vertical, tall windows) or
// one above the other (Qt::Horizontal, wide windows). The strips cover area
// exactly; the pixels left over by the division go to the first strips.
QList<QRect> tileRects(const QRect& area, int count, Qt::Orientation orientation);

// Tiles the visible, non-minimised child windows of the area.
void tileVertically(QMdiArea* area);
void tileHorizontally(QMdiArea* area);
