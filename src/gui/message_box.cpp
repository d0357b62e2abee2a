/*
 * Shows application-modal message boxes, or passes the question to a replaceable hook whose answer
 * is returned without a box being shown.
 */
#include "gui/message_box.h"

namespace {
MessageBoxHook& hook() {
    // Built on first use, so it exists whenever the hook is set or read.
    static MessageBoxHook h;
    return h;
}
} // namespace

void setMessageBoxHook(MessageBoxHook h) {
    hook() = std::move(h);
}

QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon,
                                        const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons) {
    if (hook()) return hook()(icon, title, text, buttons);
    QMessageBox box(icon, title, text, buttons, parent);
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
