/*
 * Maps each toolbar button to the base name of its picture and has iconFile load it; the logo
 * takes the same route but comes back as a pixmap.
 */
#include "app/widgets/toolbar_icons.h"

#include "gui/icon_file.h"

namespace {

QString fileName(ToolIcon which) {
    switch (which) {
    case ToolIcon::Comenzar: return QStringLiteral("comenzar");
    case ToolIcon::Terminar: return QStringLiteral("terminar");
    case ToolIcon::TablaMultiple: return QStringLiteral("tabla_multiple");
    case ToolIcon::Configurar: return QStringLiteral("configurar");
    case ToolIcon::NewInstrument: return QStringLiteral("new_instrument");
    case ToolIcon::RemoveInstrument: return QStringLiteral("remove_instrument");
    }
    // Only a value outside the enumerators gets here.
    return {};
}

} // namespace

QIcon drawIcon(ToolIcon which) {
    return iconFile(fileName(which));
}

QPixmap drawLogo() {
    return iconFile(QStringLiteral("logo")).pixmap(QSize(96, 36));
}
