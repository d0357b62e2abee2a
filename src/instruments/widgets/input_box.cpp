/*
 * Asks the operator for one line of text through a modal Qt dialog, or through the installed hook
 * in its place.
 */
#include "instruments/widgets/input_box.h"

#include <QInputDialog>

namespace {
InputBoxHook& hook() {
    static InputBoxHook h;
    return h;
}
} // namespace

void setInputBoxHook(InputBoxHook h) {
    hook() = std::move(h);
}

bool inputBoxHooked() {
    return static_cast<bool>(hook());
}

std::optional<QString> askText(QWidget* parent, const QString& title, const QString& prompt,
                               const QString& initial) {
    if (hook()) return hook()(title, prompt, initial);
    QInputDialog box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(initial);
    // A cancelled box gives no value, which keeps it distinct from an accepted empty text.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.textValue();
}
