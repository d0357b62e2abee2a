#include "gui/mdi_child.h"

#include <QMdiArea>
#include <QMdiSubWindow>

QMdiSubWindow* showMdiChild(QMdiArea* area, QWidget* widget) {
    if (!area) {
        widget->setAttribute(Qt::WA_DeleteOnClose);
        widget->show();
        return nullptr;
    }
    QMdiSubWindow* sub = area->addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(widget->windowIcon());
    sub->adjustSize();
    const QSize free = area->viewport()->size() - sub->size();
    sub->move(std::max(0, free.width() / 2), std::max(0, free.height() / 2));
    sub->show();
    area->setActiveSubWindow(sub);
    return sub;
}

QWidget* mdiFrameOf(QWidget* widget) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(widget->parentWidget())) return sub;
    return widget;
}
