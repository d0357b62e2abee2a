#pragma once
// The program's pictures are SVG files in its resources (resources/icons/,
// listed in icons.qrc), drawn sharp at any size by Qt's SVG icon plugin.

#include <QIcon>
#include <QString>

// The picture resources/icons/<name>.svg.
QIcon iconFile(const QString& name);
