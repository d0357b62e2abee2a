/*
 * Adds the shared buttons to a tool bar in a fixed order and hands back their pointers, so that a
 * window can connect them.
 */
#include "tables/widgets/table_buttons.h"

#include "gui/window_icons.h"

#include <QToolBar>

TableButtons TableButtons::addTo(QToolBar* bar, QSize minimum, Qt::ToolButtonStyle style) {
    const auto button = [&](const char* name, const QString& text, WindowIcon icon) {
        QToolButton* b = addToolButton(bar, QLatin1String(name), text, icon, minimum, style);
        // The bar keeps the order of insertion, so each separator must follow its own button.
        bar->addSeparator();
        return b;
    };
    TableButtons buttons;
    buttons.BotonImpre = button("BotonImpre", QStringLiteral("Imprimir"), WindowIcon::Print);
    buttons.BotonBorrar = button("BotonBorrar", QStringLiteral("Borrar Tabla"), WindowIcon::DeleteAll);
    buttons.BotonGrafico = button("BotonGrafico", QStringLiteral("Graficar"), WindowIcon::Chart);
    return buttons;
}
