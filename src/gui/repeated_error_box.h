#pragma once
// RepeatedErrorBox: errors that keep coming (a full disk fails every row)
// show one box at a time, never boxes nested in boxes. An error reported
// while its box is open is counted, not shown; the same error soon after the
// box was closed is counted too, so a persistent fault does not reopen it
// every second. Another error, or the same one after a quiet minute, shows a
// new box.

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class RepeatedErrorBox : public QObject {
    Q_OBJECT
public:
    // show: shows the text in a modal box and returns when it is closed.
    explicit RepeatedErrorBox(std::function<void(const QString&)> show, QObject* parent = nullptr);

    // Shows text from the event loop (the caller never waits for the box), or
    // counts it while a box is open or the same text was just closed.
    void report(const QString& text);

    bool boxOpen() const { return m_open; }
    // How often the text of the last box recurred since it was shown.
    int repeats() const { return m_repeats; }
    // The last box's error recurred and is still recent: open, or closed less
    // than QuietMs ago.
    bool recurring() const;
    // The fault is over (rows are stored again): the count ends, and the same
    // error coming back later is a new fault with a box of its own.
    void settle();

    // The same text closed less than this long ago is only counted.
    static constexpr qint64 QuietMs = 60000;

Q_SIGNALS:
    // The last box's text came again; count times since it was shown.
    void repeated(const QString& text, int count);

private:
    void showNow(const QString& text);

    std::function<void(const QString&)> m_show;
    bool m_open = false;
    bool m_pending = false;
    QString m_text;
    int m_repeats = 0;
    QElapsedTimer m_sinceClosed;
};
