#pragma once
// The simulated bus: reads requests from the pseudo-terminal's master side,
// answers as the instrument at the request's address would (with its fault),
// advances the process models, and logs every request received.
//
// Log lines (one per request received, then one per reply sent):
//   rx addr=1 fn=6 reg=4 value=255 signed=255 crc=ok reply=normal frame=0106... t=1.234
//   tx addr=1 fn=6 value=255 bytes=8 frame=0106... t=1.235
// reply= is what the simulator does with the request: normal, silent, badcrc,
// badfunc, badaddr, exception, short, double (fault modes), none (no instrument at the
// address) or ignored (the request's CRC is wrong); delay=MS follows when the
// reply is held back. A babbling line logs "babble start every=MS" and
// "babble stop bytes=N" around its stray bytes.

#include "sim_instrument.h"

#include <QElapsedTimer>
#include <QObject>

#include <map>

class QIODevice;
class QSocketNotifier;
class QTimer;

class SimServer : public QObject {
    Q_OBJECT
public:
    SimServer(int masterFd, std::map<quint8, SimInstrument> instruments, QIODevice* log,
              QObject* parent = nullptr);

    void setTau(double seconds) { m_tau = seconds; }
    void setFrozen(bool frozen) { m_frozen = frozen; }

    // Runs one control command and returns "ok" or "error: ...":
    //   fault ADDR SPEC    set the fault of an address (see SimFault::parse)
    //   set ADDR REG=VALUE pin a register to a value
    //   ping               do nothing (lets a client wait until earlier commands ran)
    QString control(const QString& command);

private:
    void onReadable();
    void onTick();
    void onBabble();
    void handleRequest(const QByteArray& request);
    // The reply bytes for a request to inst; kind names what was done.
    QByteArray replyFor(SimInstrument& inst, const QByteArray& request, QString& kind);
    void send(const QByteArray& bytes);
    void logLine(const QString& line);
    QString stamp() const;

    int m_fd;
    std::map<quint8, SimInstrument> m_instruments;
    QIODevice* m_log;
    QSocketNotifier* m_notifier;
    QTimer* m_tick;
    QTimer* m_babble;
    qint64 m_babbled = 0;
    QByteArray m_pending;
    QElapsedTimer m_sinceByte;
    QElapsedTimer m_clock;
    qint64 m_lastTickMs = 0;
    double m_tau = 20.0;
    bool m_frozen = false;
};
