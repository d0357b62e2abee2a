#pragma once
// Pure layout rules of the main window: status panel widths, the clock text,
// the width of the filling toolbar separator, and the tiling of child windows.

#include <QList>
#include <QRect>
#include <QString>

class QDateTime;
class QMdiArea;

struct AnchosPaneles {
    int panel0 = 0; // 20 % of the screen width
    int panel1 = 0; // 53 % of the screen width
};
AnchosPaneles anchosPanelesEstado(int anchoPantalla);
constexpr int AnchoPanelReloj = 50;

// "Día:dd/mm/yyyy    Hora:hh:mm:ss"
QString textoReloj(const QDateTime& ahora);

// Width of ToolButton8 so that the bar is filled; never negative.
int anchoToolButton8(int anchoBarra, int anchoToolButton4, int anchoImage1, bool lamparasVisibles,
                     bool toolButton7Visible);

// Splits area into count strips: side by side (Qt::Vertical, tall windows) or
// one above the other (Qt::Horizontal, wide windows). The strips cover area
// exactly; the pixels left over by the division go to the first strips.
QList<QRect> rectangulosMosaico(const QRect& area, int count, Qt::Orientation orientacion);

// Tiles the visible, non-minimised child windows of the area.
void mosaicoVertical(QMdiArea* area);
void mosaicoHorizontal(QMdiArea* area);
