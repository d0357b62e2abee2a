/*
 * Translates the link's line settings into QSerialPort calls and keeps that class's lasting error
 * state from leaking into later exchanges. Opening and configuring are separate calls, so a
 * refused setting leaves the caller holding an open port. The other steps find the serial port by
 * a run-time cast of the device. A lost device goes from settleAfterWait to dropAfterFailure,
 * which closes it.
 */
#include "acquisition/serial_port.h"

#include "acquisition/serial_log.h"

#include <QSerialPort>

namespace serialport {
namespace {

QSerialPort* asPort(QIODevice& device) {
    return qobject_cast<QSerialPort*>(&device);
}

} // namespace

qint32 baudRate(TBaud baud) {
    switch (baud) {
    case br4800:
        return 4800;
    case br9600:
        return 9600;
    case br19200:
        return 19200;
    case br38400:
        return 38400;
    case br76800:
        return 76800;
    case br115200:
        return 115200;
    }
    // A value matching no case falls back to 9600, the default in LineSettings.
    return 9600;
}

std::unique_ptr<QSerialPort> openExclusive(const QString& device) {
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(device);
    // The caller owns the returned port; on failure the unique_ptr destroys it, so its error text
    // is logged first.
    if (port->open(QIODevice::ReadWrite)) return port;
    qCDebug(lcSerial) << "open" << device << "failed:" << port->errorString();
    return nullptr;
}

bool configure(QSerialPort& port, const LineSettings& s) {
    const auto parity = s.parity == spOdd    ? QSerialPort::OddParity
                        : s.parity == spEven ? QSerialPort::EvenParity
                                             : QSerialPort::NoParity;
    bool ok = port.setBaudRate(baudRate(s.baud));
    // The setter stands before "&& ok", so it runs even after an earlier refusal, and one refusal
    // still makes the result false.
    ok = port.setDataBits(s.wordSize == ws7 ? QSerialPort::Data7 : QSerialPort::Data8) && ok;
    ok = port.setParity(parity) && ok;
    ok = port.setStopBits(s.stopBits == sb2 ? QSerialPort::TwoStop : QSerialPort::OneStop) && ok;
    ok = port.setFlowControl(QSerialPort::NoFlowControl) && ok;
    if (!ok) qCDebug(lcSerial) << "configuration refused:" << port.errorString();
    return ok;
}

void setModemLines(TPortHandle h, bool dtr, bool rts) {
    QSerialPort* port = h != InvalidPortHandle ? asPort(*h) : nullptr;
    if (port == nullptr || !port->isOpen()) return;
    // A pseudo-terminal has no modem lines and refuses both; the port works on.
    if (!port->setDataTerminalReady(dtr)) {
        qCDebug(lcSerial) << "DTR not set:" << port->errorString();
        port->clearError();
    }
    if (!port->setRequestToSend(rts)) {
        qCDebug(lcSerial) << "RTS not set:" << port->errorString();
        port->clearError();
    }
}

void clearTimeoutError(QIODevice& device) {
    QSerialPort* port = asPort(device);
    if (port && port->error() == QSerialPort::TimeoutError) port->clearError();
}

void settleAfterWait(QIODevice& device) {
    QSerialPort* port = asPort(device);
    if (port == nullptr) return;
    // A time-out is cleared, but errors other than a lost device stay set, so hasError still
    // reports them afterwards.
    if (port->error() == QSerialPort::TimeoutError)
        port->clearError();
    else if (port->error() != QSerialPort::NoError) {
        qCDebug(lcSerial) << "read error:" << port->errorString();
        if (port->error() == QSerialPort::ResourceError) dropAfterFailure(*port);
    }
}

bool hasError(const QIODevice& device) {
    const auto* port = qobject_cast<const QSerialPort*>(&device);
    return port && port->error() != QSerialPort::NoError;
}

void flushInput(QIODevice& device) {
    QSerialPort* port = asPort(device);
    if (port == nullptr) return;
    port->clear(QSerialPort::Input);
    // Clearing a port that is not open sets an error itself; this removes it along with any older
    // one.
    if (port->error() != QSerialPort::NoError) port->clearError();
}

void dropAfterFailure(QIODevice& device) {
    QSerialPort* port = asPort(device);
    if (port == nullptr) return;
    // Read before clear(), which can replace the error and so hide that the device is gone.
    const bool gone = port->error() == QSerialPort::ResourceError;
    if (port->isOpen()) port->clear(QSerialPort::Output);
    if (gone) {
        qCDebug(lcSerial) << "device gone, closing:" << port->errorString();
        port->close();
    }
    // Even a port just closed ends without an error, so its loss shows in isOpen(), not in
    // hasError.
    port->clearError();
}

} // namespace serialport
