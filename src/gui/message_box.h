#pragma once
// Every message box of the program is shown through showMessage, so that a
// test can answer a question without a person at the screen.

#include <QMessageBox>
#include <QString>

#include <functional>
#include <utility>

class QWidget;

// The usual titles of the program's boxes.
inline const QString AttentionTitle = QStringLiteral("ATENCION!!");
inline const QString QuestionTitle = QStringLiteral("ATENCION: PREGUNTA!!!");
inline const QString ErrorTitle = QStringLiteral("ATENCION: ERROR!!!");

// Answers a box in place of showing it; returns the button "pressed".
using MessageBoxHook = std::function<QMessageBox::StandardButton(
    QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons)>;

// An empty hook restores the real, application-modal boxes.
void setMessageBoxHook(MessageBoxHook hook);

// Shows an application-modal box (the task-modal box of the original desktop)
// and returns the button pressed.
QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon,
                                        const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Installs a hook for the lifetime of the object (tests).
class ScopedMessageBoxHook {
public:
    explicit ScopedMessageBoxHook(MessageBoxHook hook) { setMessageBoxHook(std::move(hook)); }
    ~ScopedMessageBoxHook() { setMessageBoxHook({}); }
    ScopedMessageBoxHook(const ScopedMessageBoxHook&) = delete;
    ScopedMessageBoxHook& operator=(const ScopedMessageBoxHook&) = delete;
};
