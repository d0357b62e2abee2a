#pragma once
// ScriptedLine: an in-memory line for the link's exchanges, standing in for a
// serial port. Every write is one request; it is logged and answered by the
// next scripted reply, whose bytes become readable at their scripted times
// after the write. Time is real: waitForReadyRead blocks as a port does, so
// the link's time-outs, turn-around and late-reply guard run as on a line.
//
//   ScriptedLine line;
//   line.open(QIODevice::ReadWrite);
//   line.answer({reply, 0});          // the next request is answered at once
//   comm.ReadFn3(&line, 1, 100, 0, true);

#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>
#include <QList>

#include <deque>

class ScriptedLine : public QIODevice {
public:
    struct Reply {
        QByteArray bytes; // empty: the request goes unanswered
        int delayMs = 0;  // from the request to the first byte
        int gapMs = 0;    // between two bytes; 0: all bytes at once
    };

    ScriptedLine();

    // The reply to the next request not yet answered; a request with no reply
    // scripted goes unanswered.
    void answer(const Reply& reply) { m_script.push_back(reply); }
    // Bytes that arrive delayMs from now, whatever is asked.
    void inject(const QByteArray& bytes, int delayMs);
    // Every request written, in order.
    const QList<QByteArray>& requests() const { return m_requests; }
    // Bytes scheduled and not yet read or dropped by the reader.
    qint64 bytesPending() const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool waitForReadyRead(int msecs) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Arrival {
        qint64 atMs; // on m_clock
        char byte;
    };
    // Moves the bytes whose time has come to the readable buffer; their count.
    qint64 deliverDue() const;
    void schedule(const QByteArray& bytes, qint64 startMs, int gapMs);

    QElapsedTimer m_clock;
    std::deque<Reply> m_script;
    QList<QByteArray> m_requests;
    mutable std::deque<Arrival> m_pending; // in time order
    mutable QByteArray m_arrived;          // readable
};
