#include "app/widgets/main_form_layout.h"

#include "instruments/instrument_model.h"

#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

AnchosPaneles anchosPanelesEstado(int anchoPantalla) {
    return {anchoPantalla * 20 / 100, anchoPantalla * 53 / 100};
}

QString textoReloj(const QDateTime& ahora) {
    return QStringLiteral("Día:") + ahora.toString(ShortDateFormat) + QStringLiteral("    ") +
           QStringLiteral("Hora") + QStringLiteral(":") + ahora.toString(FormatoHora);
}

int anchoToolButton8(int anchoBarra, int anchoToolButton4, int anchoImage1, bool lamparasVisibles,
                     bool toolButton7Visible) {
    int ancho = anchoBarra - 150 - anchoToolButton4 - anchoImage1;
    if (lamparasVisibles) ancho -= 96;
    if (toolButton7Visible) ancho -= 150;
    return std::max(0, ancho);
}

QList<QRect> rectangulosMosaico(const QRect& area, int count, Qt::Orientation orientacion) {
    QList<QRect> rects;
    if (count <= 0 || area.isEmpty()) return rects;
    const bool columnas = orientacion == Qt::Vertical;
    const int total = columnas ? area.width() : area.height();
    const int base = total / count;
    const int resto = total % count;
    int pos = columnas ? area.left() : area.top();
    for (int i = 0; i < count; ++i) {
        const int largo = base + (i < resto ? 1 : 0);
        rects.append(columnas ? QRect(pos, area.top(), largo, area.height())
                              : QRect(area.left(), pos, area.width(), largo));
        pos += largo;
    }
    return rects;
}

namespace {
void mosaico(QMdiArea* area, Qt::Orientation orientacion) {
    if (!area) return;
    QList<QMdiSubWindow*> ventanas;
    const auto todas = area->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow* w : todas) {
        if (w->isVisible() && !w->isMinimized()) ventanas.append(w);
    }
    const auto rects =
        rectangulosMosaico(area->viewport()->rect(), int(ventanas.size()), orientacion);
    for (int i = 0; i < ventanas.size(); ++i) {
        if (ventanas[i]->isMaximized()) ventanas[i]->showNormal();
        ventanas[i]->setGeometry(rects[i]);
    }
}
} // namespace

void mosaicoVertical(QMdiArea* area) {
    mosaico(area, Qt::Vertical);
}
void mosaicoHorizontal(QMdiArea* area) {
    mosaico(area, Qt::Horizontal);
}
