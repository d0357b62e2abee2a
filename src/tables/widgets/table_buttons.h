#pragma once
// The buttons every data table window starts its tool bar with: "Imprimir",
// "Borrar Tabla" and "Graficar", each followed by a separator. The windows
// differ only in the buttons' size and where the text stands.

#include <QSize>
#include <Qt>

class QToolBar;
class QToolButton;

struct TableButtons {
    QToolButton* BotonImpre = nullptr;
    QToolButton* BotonBorrar = nullptr;
    QToolButton* BotonGrafico = nullptr;

    static TableButtons addTo(QToolBar* bar, QSize minimum, Qt::ToolButtonStyle style);
};
