#pragma once
// TMoviraComm: the one component through which the program talks to its
// instruments. It opens the port, runs single request/reply exchanges and keeps
// the Tx/Rx/Al lamp states. Painting the lamps is the GUI's job
// (acquisition/widgets/); the GUI listens to lampsChanged() and repaints at once.
//
// Transactions never throw: callers test TCommResult::Ok.

#include "instruments/link_types.h"

#include <QObject>
#include <QString>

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

    // Events (sender only), raised on the caller's thread.
    std::function<void(TMoviraComm*)> OnFallaComm;
    std::function<void(TMoviraComm*)> OnRetries;

    // Number of the last failed attempt of the transaction under way; 0 between transactions.
    int RetryCount() const { return m_retryCount; }

    bool LampTx() const { return m_tx; }
    bool LampRx() const { return m_rx; }
    bool LampAl() const { return m_al; }

    // Where COM names are mapped: key "COMn" of section "Puertos" of
    // <programDir>/MVdatos/Movira.ini (read at each OpenPort). Without it COMn
    // opens the platform's default device (acquisition/port_names.h).
    void setPortMap(const QString& programDir) { m_programDir = programDir; }
    QString portMap() const { return m_programDir; }

    // Port name: "COM1".."COM8" (mapped to a device, see setPortMap) or a device path.
    // Opens exclusively; on failure emits portWarning with the text to show.
    virtual TPortState OpenPort(const QString& portName);
    TPortState ClosePort(TPortHandle handle);

    TCommResult ReadFn3(TPortHandle h, quint8 address, quint16 reg, quint16 value, bool checkCrc);
    TCommResult ReadFn1(TPortHandle h, quint8 address, quint16 reg, quint16 value, bool checkCrc);
    TCommResult WriteFn6(TPortHandle h, quint8 address, quint16 reg, quint16 value, bool checkCrc);
    TCommResult WriteFn5(TPortHandle h, quint8 address, quint16 reg, quint16 value, bool checkCrc);
    TCommResult Transact(TPortHandle h, quint8 address, quint16 reg, quint16 value, quint8 function,
                         bool checkCrc);

    static quint16 Crc16(const quint8* bytes, int count);

    // DTR/RTS on an open port. A pseudo-terminal refuses these; that is not an error.
    static void setModemLines(TPortHandle h, bool dtr, bool rts);

Q_SIGNALS:
    // The lamps or a property changed. Emitted synchronously: a widget that
    // repaints in its slot updates while the GUI thread is blocked in a transaction.
    void lampsChanged();
    // OpenPort failed; the GUI shows the text in a warning box captioned "Atención".
    void portWarning(const QString& text);

private:
    // One attempt on the line: discard stale input, write, turn-around wait,
    // read. Returns the bytes received (empty when none).
    QByteArray exchange(TPortHandle h, const QByteArray& request);
    void setLamps(bool tx, bool rx, bool al);
    void raise(const std::function<void(TMoviraComm*)>& event);
    bool configure(QSerialPort& port) const;

    QString m_programDir;
    std::set<QSerialPort*> m_ownPorts; // opened here and not yet closed
    TBaud m_baud = br9600;
    qint32 m_timeOuts = 500;
    qint32 m_retries = 5;
    TWord m_wordSize = ws8;
    TPar m_par = spNone;
    TStop m_stopBits = sb1;
    bool m_visible = true;
    bool m_tx = false, m_rx = false, m_al = false;
    int m_retryCount = 0;
};

// The line speed for a configured rate in bit/s: 4800, 9600 and 19200 are the
// speeds the instruments run; any other rate has none (the line keeps its speed).
std::optional<TBaud> baudFor(qint32 bitsPerSecond);
