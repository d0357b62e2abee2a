#pragma once
// Data windows (tables, charts) are children of the main window's work area.
// showMdiChild puts one there, centred, and makes the sub-window delete itself
// (and so the widget) when it closes. Without an area (tests, tools) the
// widget is shown as a top-level window that deletes itself on close.

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Returns the sub-window, or nullptr when shown top-level.
QMdiSubWindow* showMdiChild(QMdiArea* area, QWidget* widget);

// The sub-window holding widget, or widget itself; what close() must reach so
// that the window goes away the same way as with its close box.
QWidget* mdiFrameOf(QWidget* widget);

// Restores, activates and raises the window holding widget (its sub-window in
// a work area, or widget itself at the top level).
void bringMdiFrameToFront(QWidget* widget);

// Once window is gone, the window of opener comes to the front again while it
// is still shown: left alone, the work area would activate the next of its
// windows in creation order, not the one the user opened window from.
void returnToOpenerWhenGone(QWidget* window, QWidget* opener);
