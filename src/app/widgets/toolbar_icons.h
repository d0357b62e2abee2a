#pragma once
// Pictures of the main window's toolbar buttons, drawn at run time.

#include <QIcon>
#include <QPixmap>

enum class IconoHerramienta {
    Comenzar,            // green "play" arrow
    Terminar,            // red stop square
    TablaMultiple,       // a grid
    Configurar,          // a serial plug
    NuevoInstrumento,    // an instrument with a "+"
    EliminarInstrumento, // an instrument with a "-"
};

QIcon dibujarIcono(IconoHerramienta cual);

// The picture at the right end of the bar (Image1).
QPixmap dibujarLogo();
