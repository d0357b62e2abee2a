#include "app/widgets/app_icon.h"

#include "gui/icon_file.h"

namespace {

QIcon dial() {
    return iconFile(QStringLiteral("movira"));
}

} // namespace

QPixmap drawAppIconPixmap(int side) {
    return dial().pixmap(QSize(side, side));
}

QIcon drawAppIcon() {
    // Pictures at the sizes title bars, task bars and window lists ask for,
    // made once, so every window shows the same ones.
    QIcon icon;
    const QIcon scalable = dial();
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(scalable.pixmap(QSize(side, side)));
    return icon;
}
