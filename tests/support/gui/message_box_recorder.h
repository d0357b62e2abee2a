#pragma once
// MessageBoxRecorder: while it lives, every message box the program shows is
// answered in its place, as a person would, and what the box showed is kept
// for the window test to check.
//
//   MessageBoxRecorder boxes(QMessageBox::No); // the button "pressed"
//   window.close();
//   QCOMPARE(boxes.size(), 1);
//   QCOMPARE(boxes[0].title, QuestionTitle);
//   boxes.setAnswer(QMessageBox::Yes);         // for the boxes from now on
//
// Only one hook is installed at a time: a second recorder replaces the first,
// and the end of either restores the real boxes.

#include "gui/message_box.h"

#include <QDebug>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class MessageBoxRecorder {
public:
    // What one box showed.
    struct Box {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;

        bool operator==(const Box&) const = default;
    };

    explicit MessageBoxRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok);
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // The button every later box is answered with, whatever buttons it offers.
    void setAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }

    // The boxes shown so far, oldest first.
    const QList<Box>& boxes() const { return m_boxes; }
    qsizetype size() const { return m_boxes.size(); }
    bool isEmpty() const { return m_boxes.isEmpty(); }
    const Box& operator[](qsizetype i) const { return m_boxes.at(i); }
    // Their texts alone, oldest first.
    QStringList texts() const;

private:
    QList<Box> m_boxes;
    QMessageBox::StandardButton m_answer;
    // Last, so that it goes first and no box arrives at a half-destroyed recorder.
    ScopedMessageBoxHook m_hook;
};

// Shows a box in a failed QCOMPARE of boxes.
QDebug operator<<(QDebug debug, const MessageBoxRecorder::Box& box);
