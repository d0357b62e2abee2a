/*
 * Places widgets in a work area and brings their windows forward. mdiFrameOf finds the sub-window
 * from the widget's parent, which lets bringMdiFrameToFront, and returnToOpenerWhenGone through
 * it, treat sub-windows and top-level widgets alike.
 */
#include "gui/mdi_child.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

QMdiSubWindow* showMdiChild(QMdiArea* area, QWidget* widget) {
    if (!area) {
        widget->setAttribute(Qt::WA_DeleteOnClose);
        widget->show();
        return nullptr;
    }
    QMdiSubWindow* sub = area->addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(widget->windowIcon());
    // Sized before centring, which needs the final size.
    sub->adjustSize();
    const QSize free = area->viewport()->size() - sub->size();
    // A sub-window 200 wider than the area would start at -100; the 0 keeps its left edge in view.
    sub->move(std::max(0, free.width() / 2), std::max(0, free.height() / 2));
    sub->show();
    area->setActiveSubWindow(sub);
    return sub;
}

QWidget* mdiFrameOf(QWidget* widget) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(widget->parentWidget())) return sub;
    return widget;
}

void bringMdiFrameToFront(QWidget* widget) {
    QWidget* frame = mdiFrameOf(widget);
    if (frame->isMinimized()) frame->showNormal();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    frame->raise();
    frame->activateWindow();
}

void returnToOpenerWhenGone(QWidget* window, QWidget* opener) {
    // With opener as the context object, the connection ends if opener is destroyed first, so the
    // captured pointer is not used afterwards.
    QObject::connect(window, &QObject::destroyed, opener, [opener] {
        // A closing opener (which takes its windows along) is left alone.
        if (opener->isVisible()) bringMdiFrameToFront(opener);
    });
}
