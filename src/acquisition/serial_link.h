#pragma once
// TMoviraComm: the one component through which the program talks to its
// instruments. It opens the port, runs single request/reply exchanges and keeps
// the Tx/Rx/Al lamp states. Painting the lamps is the GUI's job
// (acquisition/widgets/); the GUI listens to lampsChanged() and repaints at once.
//
// The exchanges (framing, send, read with the time-outs, checks, attempts, the
// late-reply guard) need only a QIODevice: a handle is any open device, the
// serial port OpenPort makes or an in-memory line. What only a serial port has
// (exclusive open, line settings, modem lines, its error state and driver
// queues) is in acquisition/serial_port.h. OpenPort takes a device path: the
// caller that knows the settings maps a configured COMn name first
// (portDevicePath in acquisition/port_names.h).
//
// Transactions never throw: callers test TCommResult::Ok.
//
// Threads. One thread at a time runs the transactions, OpenPort and ClosePort
// on a handle (the "transaction thread"): during a run the acquisition worker,
// which gets the open port from the session; outside a run (opening, closing,
// work with no run on) the thread that owns the session. Other threads may at
// any time read the lamps (LampTx, LampRx, LampAl), RetryCount and the
// published properties, and set the properties; all of these are atomics, so
// such reads never race with a transaction. A property set while a transaction
// runs applies from its next attempt. lampsChanged() is emitted on the
// transaction thread, so a receiver living on another thread gets it queued and
// reads the lamps' latest states. OnRetries and OnFallaComm run on the
// transaction thread. The late-reply guard and what the link learns about each
// address's replies (see Transact) are the transaction thread's alone.

#include "acquisition/late_reply_memory.h"
#include "acquisition/port_io.h"
#include "acquisition/protocol_frame.h"
#include "acquisition/silent_failures.h"
#include "instruments/link_types.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

class TMoviraComm : public QObject {
    Q_OBJECT
public:
    explicit TMoviraComm(QObject* parent = nullptr);
    ~TMoviraComm() override;

    // Published properties. Setters store only a changed value and then
    // announce a repaint.
    TBaud Baud() const { return m_baud; }
    void setBaud(TBaud v);
    qint32 TimeOuts() const { return m_timeOuts; }
    void setTimeOuts(qint32 v);
    qint32 Retries() const { return m_retries; }
    void setRetries(qint32 v);
    TWord WordSize() const { return m_wordSize; }
    void setWordSize(TWord v);
    TPar Par() const { return m_par; }
    void setPar(TPar v);
    TStop StopBits() const { return m_stopBits; }
    void setStopBits(TStop v);
    bool Visible() const { return m_visible; }
    void setVisible(bool v);

    // Events (sender only), raised on the transaction thread.
    std::function<void(TMoviraComm*)> OnFallaComm;
    std::function<void(TMoviraComm*)> OnRetries;

    // Number of the last failed attempt of the transaction under way; 0 between
    // transactions. Read across threads.
    int RetryCount() const { return m_retryCount; }

    // Read across threads (the lamp widget's slot on the GUI thread).
    bool LampTx() const { return m_tx; }
    bool LampRx() const { return m_rx; }
    bool LampAl() const { return m_al; }

    // Opens the device at devicePath (a COMn name is mapped by the caller, see
    // portDevicePath) exclusively, with the properties' line settings; on
    // failure emits portWarning with the text to show.
    virtual TPortState OpenPort(const QString& devicePath);
    TPortState ClosePort(TPortHandle handle);

    TCommResult ReadFn3(TPortHandle h, quint8 address, quint16 reg, quint16 value, bool checkCrc);
    TCommResult ReadFn1(TPortHandle h, quint8 address, quint16 reg, quint16 value, bool checkCrc);
    TCommResult WriteFn6(TPortHandle h, quint8 address, quint16 reg, quint16 value, bool checkCrc);
    TCommResult WriteFn5(TPortHandle h, quint8 address, quint16 reg, quint16 value, bool checkCrc);
    // One exchange and up to Retries further attempts. After a failed attempt the
    // next request on the same handle, in this transaction or a later one, waits
    // until the line has been quiet for the late-reply guard (lateReplyGuardMs of
    // the failed attempt's TimeOuts), discarding whatever arrives meanwhile; so a
    // reply later than its exchange's time-out is dropped instead of being taken
    // for the next exchange's reply. After a success there is no wait.
    // A reply later still would land in a later exchange with the same address,
    // where nothing tells one register's reply from another's; so the link also
    // learns each address's timing (LateReplyMemory): how late its stray replies
    // have come, measured from its oldest unanswered failed request, and how soon
    // it usually answers. The next request to an address whose attempt failed
    // also waits, dropping what arrives, until its last failed request plus the
    // learned lateness plus a frame's margin has passed. And while an address is
    // in doubt (an attempt on it failed, no prompt reply since), a reply from it
    // far later (or sooner) than its usual latency fails the attempt as a late
    // reply. An instrument that answers promptly pays nothing for this.
    // A failed attempt that got no byte at all from an address never seen late
    // (SilentFailures) owes no guard to a request to the same address with
    // another function code, which drops that attempt's reply should it turn
    // up: so the reads of an instrument that is off cost the line their
    // time-outs and little more.
    TCommResult Transact(TPortHandle h, quint8 address, quint16 reg, quint16 value, quint8 function,
                         bool checkCrc);

    static quint16 Crc16(const quint8* bytes, int count);

    // The quiet time required on the line after a failed attempt with the base
    // time-out T: the attempt's own read total, T/10 per byte x 8 + T (900 ms for
    // T = 500). A late reply that starts within about twice the read total after
    // its request is therefore caught by the guard.
    static qint64 lateReplyGuardMs(qint32 timeOuts);

    // DTR/RTS on an open port. A pseudo-terminal refuses these; that is not an
    // error. Nothing on a handle that is no serial port.
    static void setModemLines(TPortHandle h, bool dtr, bool rts);

Q_SIGNALS:
    // The lamps or a property changed. Emitted on the thread that made the change:
    // a receiver on that thread runs at once (a widget repaints while the GUI
    // thread is blocked in a transaction), one on another thread gets it queued.
    void lampsChanged();
    // OpenPort failed; the GUI shows the text in a warning box captioned "Atención".
    void portWarning(const QString& text);

private:
    // One attempt on the line: discard stale input, write, turn-around wait,
    // read. Returns the bytes received (empty when none).
    struct Exchanged {
        QByteArray reply;
        qint64 sentAt = -1;      // request written, on m_clock
        qint64 firstByteAt = -1; // first reply byte, on m_clock; -1 for none
    };
    Exchanged exchange(TPortHandle h, const protocol::Frame& request, qint32 timeOuts);
    // Reads a reply to request, dropping whole frames of silent failures that
    // cannot be its reply, within the one read total.
    QByteArray readReply(TPortHandle h, const protocol::Frame& request,
                         const portio::Timeouts& timeouts, qint64& firstByteAt);
    // Before a request to address with function: when the last attempt on h
    // failed, waits for the quiet the guard asks for (after a silent failure,
    // not for a request to its address with another function); then, when a reply of address's last
    // failed request may still come, waits for it. Transaction thread only.
    void waitOutLateReplies(TPortHandle h, quint8 address, quint8 function);
    // After a failed attempt: arms the guard, the whole line's or a silent one's.
    void armGuard(TPortHandle h, quint8 address, quint8 function, bool silent, qint32 timeOuts);
    // After an attempt on h (open): what its reply teaches; true when the reply,
    // good in itself, is judged a late one.
    bool learnFromAttempt(quint8 address, const Exchanged& ex, bool good, qint32 timeOuts);
    // Hands bytes dropped now to the memory.
    void noteStray(const QByteArray& bytes);
    qint64 now() const { return m_clock.elapsed(); }
    void setLamps(bool tx, bool rx, bool al);
    void raise(const std::function<void(TMoviraComm*)>& event);

    std::set<QIODevice*> m_ownPorts; // opened here and not yet closed
    // Properties, lamps and RetryCount: read across threads, hence atomics.
    std::atomic<TBaud> m_baud{br9600};
    std::atomic<qint32> m_timeOuts{500};
    std::atomic<qint32> m_retries{5};
    std::atomic<TWord> m_wordSize{ws8};
    std::atomic<TPar> m_par{spNone};
    std::atomic<TStop> m_stopBits{sb1};
    std::atomic<bool> m_visible{true};
    std::atomic<bool> m_tx{false}, m_rx{false}, m_al{false};
    std::atomic<int> m_retryCount{0};

    // Late-reply guard, armed by a failed attempt on m_guardPort and cleared by
    // a success or by closing that port; the line must stay quiet for m_guardMs
    // counted from m_quietSince (restarted at every byte that arrives meanwhile).
    TPortHandle m_guardPort = InvalidPortHandle;
    qint64 m_guardMs = 0;
    QElapsedTimer m_quietSince;
    // What the link has learned of each address's replies on m_memoryPort;
    // forgotten on another handle and when that one closes.
    LateReplyMemory m_memory;
    // Silent failures on m_memoryPort (forgotten with the memory), and whether
    // the last request went by one's pass.
    SilentFailures m_silent;
    bool m_passedSilentGuard = false;
    TPortHandle m_memoryPort = InvalidPortHandle;
    QElapsedTimer m_clock; // steady; the memory's times
};

// The line speed for a configured rate in bit/s: 4800, 9600 and 19200 are the
// speeds the instruments run; any other rate has none (the line keeps its speed).
std::optional<TBaud> baudFor(qint32 bitsPerSecond);
