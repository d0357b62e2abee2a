#pragma once
// The program's own icon (resources/icons/movira.svg, the picture the package
// installs for the desktop): every window and sub-window shows it in place of
// the toolkit's logo.

#include <QIcon>
#include <QPixmap>

// The picture at one size (a square of side pixels).
QPixmap drawAppIconPixmap(int side);

// The icon at the sizes title bars, task bars and window lists ask for.
QIcon drawAppIcon();
