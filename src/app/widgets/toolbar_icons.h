#pragma once
// Pictures of the main window's toolbar buttons: SVG files in the program's
// resources (resources/icons/).

#include <QIcon>
#include <QPixmap>

enum class ToolIcon {
    Comenzar,         // green "play" arrow
    Terminar,         // red stop square
    TablaMultiple,    // a grid
    Configurar,       // a serial plug
    NewInstrument,    // an instrument with a "+"
    RemoveInstrument, // an instrument with a "-"
};

QIcon drawIcon(ToolIcon which);

// The picture at the right end of the bar (Image1).
QPixmap drawLogo();
