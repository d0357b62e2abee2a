/*
 * Maps each toolbar picture to its resource's base name and builds the buttons that carry it.
 */
#include "gui/window_icons.h"

#include "gui/icon_file.h"

#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

QString fileName(WindowIcon which) {
    switch (which) {
    case WindowIcon::Print: return QStringLiteral("print");
    case WindowIcon::DeleteAll: return QStringLiteral("delete_all");
    case WindowIcon::Chart: return QStringLiteral("chart");
    case WindowIcon::Properties: return QStringLiteral("properties");
    case WindowIcon::Close: return QStringLiteral("close");
    case WindowIcon::ZoomIn: return QStringLiteral("zoom_in");
    case WindowIcon::ZoomOut: return QStringLiteral("zoom_out");
    case WindowIcon::ZoomReset: return QStringLiteral("zoom_reset");
    case WindowIcon::Export: return QStringLiteral("export");
    case WindowIcon::Filter: return QStringLiteral("filter");
    case WindowIcon::Order: return QStringLiteral("order");
    }
    // Reached only by a value that is no enumerator. Without a default case, compilers can warn
    // when a new picture has no name here.
    return {};
}

} // namespace

QIcon windowIcon(WindowIcon which) {
    return iconFile(fileName(which));
}

QToolButton* addToolButton(QToolBar* bar, const QString& name, const QString& text, WindowIcon icon,
                           QSize minimum, Qt::ToolButtonStyle style) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(windowIcon(icon));
    b->setIconSize(style == Qt::ToolButtonTextBesideIcon ? QSize(24, 24) : QSize(22, 22));
    b->setToolButtonStyle(style);
    b->setMinimumSize(minimum);
    // The size hint depends on caption, icon and style, so it is read after they are set. A
    // minimum height of 30 with a hint of 38 fixes the height at 38; the width stays free to grow.
    b->setFixedHeight(std::max(minimum.height(), b->sizeHint().height()));
    bar->addWidget(b);
    return b;
}
