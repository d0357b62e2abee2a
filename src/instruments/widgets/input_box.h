#pragma once
// The one-line text input box of the program, shown through askText so that
// a test can type the answer without a person at the screen.

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

// Answers the box in place of showing it: the text entered, or empty when cancelled.
using InputBoxHook = std::function<std::optional<QString>(
    const QString& title, const QString& prompt, const QString& initial)>;

// An empty hook restores the real, application-modal box.
void setInputBoxHook(InputBoxHook hook);

// Whether a hook answers the boxes now; dialogs of their own that ask for a
// text honour it too.
bool inputBoxHooked();

// Shows an input box; returns the text entered, or empty when it was cancelled.
std::optional<QString> askText(QWidget* parent, const QString& title, const QString& prompt,
                               const QString& initial);

// Installs a hook for the lifetime of the object (tests).
class ScopedInputBoxHook {
public:
    explicit ScopedInputBoxHook(InputBoxHook hook) { setInputBoxHook(std::move(hook)); }
    ~ScopedInputBoxHook() { setInputBoxHook({}); }
    ScopedInputBoxHook(const ScopedInputBoxHook&) = delete;
    ScopedInputBoxHook& operator=(const ScopedInputBoxHook&) = delete;
};
