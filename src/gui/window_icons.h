#pragma once
// Pictures of the data windows' toolbar buttons (tables, charts): SVG files in
// the program's resources (resources/icons/), sharp at any size.

#include <QIcon>

enum class WindowIcon {
    Print,      // a printer
    DeleteAll,  // a grid crossed out in red
    Chart,      // a line over axes
    Properties, // a sheet with sliders
    Close,      // a red cross
    ZoomIn,     // a magnifier with "+"
    ZoomOut,    // a magnifier with "-"
    ZoomReset,  // a magnifier with "1:1"
    Export,     // a sheet with an arrow
    Filter,     // a funnel
    Order,      // bars sorted by height with an arrow
};

QIcon windowIcon(WindowIcon which);

class QToolBar;
class QToolButton;

// A captioned button with its picture, added to a data window's toolbar: at
// least minimum in size, wider when its caption needs it.
QToolButton* addToolButton(QToolBar* bar, const QString& name, const QString& text, WindowIcon icon,
                           QSize minimum, Qt::ToolButtonStyle style);
