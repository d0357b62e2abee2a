/*
 * Computes the sizes, strips and clock text of the main window from plain values; tiles() is the
 * part that touches live widgets. The two public tiling functions differ in the orientation they
 * pass to tiles(), which collects the windows to arrange, gets a strip for each from tileRects()
 * and applies them by index. Nothing is kept between calls.
 */
#include "app/widgets/main_form_layout.h"

#include "instruments/instrument_model.h"

#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

PanelWidths statusPanelWidthsFor(int screenWidth) {
    // Multiplying before dividing keeps the percentage in integers: 1366 gives 273 and 723,
    // whereas 20 / 100 on its own would be 0.
    return {screenWidth * 20 / 100, screenWidth * 53 / 100};
}

QString formatClock(const QDateTime& now) {
    return QStringLiteral("Día:") + now.toString(ShortDateFormat) + QStringLiteral("    ") +
           QStringLiteral("Hora") + QStringLiteral(":") + now.toString(TimeFormat);
}

int toolButton8Width(int barWidth, int toolButton4Width, int image1Width, bool lampsVisible,
                     bool toolButton7Visible) {
    int width = barWidth - 150 - toolButton4Width - image1Width;
    if (lampsVisible) width -= 96;
    if (toolButton7Visible) width -= 150;
    // With a bar of 300, parts of 100 and 60 and the lamps shown, 300 - 150 - 100 - 60 - 96 is
    // -106, returned as 0.
    return std::max(0, width);
}

QList<QRect> tileRects(const QRect& area, int count, Qt::Orientation orientation) {
    QList<QRect> rects;
    if (count <= 0 || area.isEmpty()) return rects;
    const bool columns = orientation == Qt::Vertical;
    const int total = columns ? area.width() : area.height();
    const int base = total / count;
    const int remainder = total % count;
    int pos = columns ? area.left() : area.top();
    for (int i = 0; i < count; ++i) {
        // 100 pixels in 3 strips give lengths 34, 33 and 33, at offsets 0, 34 and 67.
        const int length = base + (i < remainder ? 1 : 0);
        rects.append(columns ? QRect(pos, area.top(), length, area.height())
                             : QRect(area.left(), pos, area.width(), length));
        pos += length;
    }
    return rects;
}

namespace {
void tiles(QMdiArea* area, Qt::Orientation orientation) {
    if (!area) return;
    QList<QMdiSubWindow*> windows;
    // Creation order keeps a window's place in the tiling the same whichever one is active.
    const auto all = area->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow* w : all) {
        if (w->isVisible() && !w->isMinimized()) windows.append(w);
    }
    const auto rects = tileRects(area->viewport()->rect(), int(windows.size()), orientation);
    for (int i = 0; i < windows.size(); ++i) {
        if (windows[i]->isMaximized()) windows[i]->showNormal();
        windows[i]->setGeometry(rects[i]);
    }
}
} // namespace

void tileVertically(QMdiArea* area) {
    tiles(area, Qt::Vertical);
}
void tileHorizontally(QMdiArea* area) {
    tiles(area, Qt::Horizontal);
}
