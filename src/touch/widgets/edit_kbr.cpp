/*
 * Opens the on-screen keyboard from a mouse click and puts the accepted text into the edit box. A
 * click or a double click, whichever AllowDblClick selects, queues openKeyboard, which runs a
 * TKeyboard until it closes and then sets the text. Each text change goes to the owner's handler
 * or, without one, to the number check.
 */
#include "touch/widgets/edit_kbr.h"

#include "touch/keyboard_logic.h"
#include "touch/widgets/keyboard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

TEditKbr::TEditKbr(QWidget* parent) : QLineEdit(parent), m_font(TKeyboard::defaultFont()) {
    connect(this, &QLineEdit::textChanged, this, &TEditKbr::onTextChanged);
}

TEditKbr::TEditKbr(const QString& text, QWidget* parent) : TEditKbr(parent) {
    // The delegated constructor has already connected textChanged, so a text given here goes
    // through onTextChanged too.
    setText(text);
}

void TEditKbr::setNumeric(bool on) {
    m_numeric = on;
    update();
}

void TEditKbr::setKbrButtonSize(int size) {
    m_buttonSize = size;
    update();
}

void TEditKbr::setRowTag(int tag) {
    m_rowTag = tag;
    update();
}

void TEditKbr::setColTag(int tag) {
    m_colTag = tag;
    update();
}

void TEditKbr::setChangeHandler(std::function<void()> handler) {
    m_changeHandler = std::move(handler);
}

bool TEditKbr::openKeyboard() {
    if (isReadOnly() || !m_showKbr) return false;
    // A new keyboard for every opening: Caps off, no separator typed.
    TKeyboard keyboard;
    keyboard.Font = m_font;
    keyboard.ButtonSize = m_buttonSize;
    keyboard.TextoActual = text();
    keyboard.KbrType = m_numeric ? kbNumeric : kbAlfaNumeric;
    if (!keyboard.Execute()) return false;
    // If the text differs, this emits textChanged and so runs the handler or the number check
    // before openKeyboard returns.
    setText(keyboard.Resultado);
    return true;
}

bool TEditKbr::checkNumber() {
    // Empty text passes, so that a numeric box can be cleared.
    if (!m_numeric || text().isEmpty() || isNumberText(text())) return true;
    QApplication::beep();
    setFocus();
    selectAll();
    Q_EMIT numberRejected();
    return false;
}

void TEditKbr::onTextChanged() {
    if (m_changeHandler)
        m_changeHandler();
    else
        checkNumber();
}

void TEditKbr::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // The keyboard opens once the release is handled: a modal loop inside the
    // mouse handler would leave the box's own selection state half done.
    if (!m_allowDblClick) QTimer::singleShot(0, this, [this] { openKeyboard(); });
    // The queued call waits for the event loop, so clicked() is emitted before the keyboard opens.
    Q_EMIT clicked();
}

void TEditKbr::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    if (m_allowDblClick) QTimer::singleShot(0, this, [this] { openKeyboard(); });
    Q_EMIT doubleClicked();
}
