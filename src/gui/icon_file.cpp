#include "gui/icon_file.h"

// Outside any namespace, as Qt's resource initialiser must be called.
static void initIconResources() {
    Q_INIT_RESOURCE(icons);
}

QIcon iconFile(const QString& name) {
    // The resources are linked into a static library: their initialiser is
    // kept only when something calls it.
    static const bool ready = (initIconResources(), true);
    Q_UNUSED(ready);
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}
