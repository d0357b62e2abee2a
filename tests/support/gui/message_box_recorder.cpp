/*
 * Installs a hook that stores each box and returns the preset answer, and offers the stored boxes
 * as a list of texts or as debug output.
 */
#include "support/gui/message_box_recorder.h"

#include <QDebugStateSaver>

MessageBoxRecorder::MessageBoxRecorder(QMessageBox::StandardButton answer)
    : m_answer(answer), m_hook([this](QMessageBox::Icon icon, const QString& title,
                                      const QString& text, QMessageBox::StandardButtons buttons) {
          // m_answer is read when a box arrives, so setAnswer affects the next box without
          // reinstalling the hook.
          m_boxes.append({icon, title, text, buttons});
          return m_answer;
      }) {}

QStringList MessageBoxRecorder::texts() const {
    QStringList out;
    out.reserve(m_boxes.size());
    for (const Box& box : m_boxes)
        out << box.text;
    return out;
}

QDebug operator<<(QDebug debug, const MessageBoxRecorder::Box& box) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "Box(" << box.icon << ", " << box.title << ", " << box.text << ", "
                    << box.buttons << ')';
    return debug;
}
