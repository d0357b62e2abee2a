/*
 * Turns a stream of error reports into one box at a time, with report and showNow sharing the
 * flags, the last text and a timer started at each close.
 */
#include "gui/repeated_error_box.h"

#include <QMetaObject>

RepeatedErrorBox::RepeatedErrorBox(std::function<void(const QString&)> show, QObject* parent)
    : QObject(parent), m_show(std::move(show)) {}

void RepeatedErrorBox::report(const QString& text) {
    const bool justClosed = m_sinceClosed.isValid() && m_sinceClosed.elapsed() < QuietMs;
    // While a box is open or queued, a different text is counted too, under the first one's name.
    if (m_open || m_pending || (text == m_text && justClosed)) {
        ++m_repeats;
        Q_EMIT repeated(m_text, m_repeats);
        return;
    }
    m_text = text;
    m_repeats = 0;
    m_pending = true;
    QMetaObject::invokeMethod(
        this, [this, text] { showNow(text); }, Qt::QueuedConnection);
}

bool RepeatedErrorBox::recurring() const {
    const bool recent = m_open || (m_sinceClosed.isValid() && m_sinceClosed.elapsed() < QuietMs);
    return m_repeats > 0 && recent;
}

void RepeatedErrorBox::showNow(const QString& text) {
    m_pending = false;
    m_open = true;
    if (m_show) m_show(text);
    m_open = false;
    m_sinceClosed.start();
}

void RepeatedErrorBox::settle() {
    m_repeats = 0;
    m_text.clear();
}
