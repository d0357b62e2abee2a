#include "acquisition/port_io.h"

#include "acquisition/serial_log.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <algorithm>

namespace portio {
namespace {

// Milliseconds left until limitMs, rounded up so a wait never ends early.
qint64 msLeft(const QElapsedTimer& since, qint64 limitMs) {
    const qint64 leftNs = limitMs * 1000000 - since.nsecsElapsed();
    return leftNs <= 0 ? 0 : (leftNs + 999999) / 1000000;
}

// A device that went away (adapter pulled, pseudo-terminal closed) never comes
// back on this handle: close it so that later exchanges fail at once instead of
// spinning on a dead descriptor. Queued output is dropped in any case, so a
// failed write is never retried behind the caller's back.
void dropAfterFailure(QSerialPort& port) {
    const bool gone = port.error() == QSerialPort::ResourceError;
    if (port.isOpen()) port.clear(QSerialPort::Output);
    if (gone) {
        qCDebug(lcSerial) << "device gone, closing:" << port.errorString();
        port.close();
    }
    port.clearError();
}

// Waits for new bytes; false on time-out or a port error (the error is cleared
// after a time-out, since the port works on).
bool waitForBytes(QSerialPort& port, qint64 ms) {
    if (port.waitForReadyRead(static_cast<int>(ms))) return true;
    if (port.error() == QSerialPort::TimeoutError)
        port.clearError();
    else if (port.error() != QSerialPort::NoError) {
        qCDebug(lcSerial) << "read error:" << port.errorString();
        if (port.error() == QSerialPort::ResourceError) dropAfterFailure(port);
    }
    return false;
}

} // namespace

Timeouts timeoutsFor(qint32 baseMs) {
    const int t = std::max<qint32>(baseMs, 0);
    Timeouts r;
    r.readIntervalMs = t / 10;
    r.readPerByteMs = t / 10;
    r.readConstantMs = t;
    r.writePerByteMs = t / 10;
    r.writeConstantMs = t;
    return r;
}

void discardInput(QSerialPort& port) {
    // Pull in whatever the driver holds first, so that Qt's buffer and the
    // driver's queue are both emptied.
    if (port.waitForReadyRead(0) == false && port.error() == QSerialPort::TimeoutError)
        port.clearError();
    port.clear(QSerialPort::Input);
    if (port.error() != QSerialPort::NoError) port.clearError();
}

qint64 waitForQuiet(QSerialPort& port, QElapsedTimer& quietSince, qint64 quietMs, qint64 limitMs) {
    QElapsedTimer waiting;
    waiting.start();
    qint64 dropped = 0;
    for (;;) {
        if (!port.isOpen()) return dropped;
        // Pull in what the driver holds; anything there breaks the quiet.
        if (!port.waitForReadyRead(0) && port.error() == QSerialPort::TimeoutError)
            port.clearError();
        if (port.bytesAvailable() > 0) {
            dropped += port.readAll().size();
            quietSince.restart();
        }
        const qint64 left = std::min(msLeft(quietSince, quietMs), msLeft(waiting, limitMs));
        if (left == 0) {
            if (msLeft(quietSince, quietMs) > 0)
                qCDebug(lcSerial) << "line not quiet after" << limitMs << "ms; going on";
            return dropped;
        }
        if (!waitForBytes(port, left) && (!port.isOpen() || port.error() != QSerialPort::NoError))
            return dropped;
    }
}

bool writeAll(QSerialPort& port, const QByteArray& bytes, const Timeouts& t) {
    QElapsedTimer since;
    since.start();
    if (port.write(bytes) != bytes.size()) {
        qCDebug(lcSerial) << "write refused:" << port.errorString();
        dropAfterFailure(port);
        return false;
    }
    const qint64 limit = t.writeTotalMs(static_cast<int>(bytes.size()));
    while (port.bytesToWrite() > 0) {
        const qint64 left = msLeft(since, limit);
        if (left == 0 || !port.waitForBytesWritten(static_cast<int>(left))) {
            qCDebug(lcSerial) << "write time-out:" << port.errorString();
            dropAfterFailure(port);
            return false;
        }
    }
    return true;
}

QByteArray readUpTo(QSerialPort& port, int maxBytes, const Timeouts& t) {
    QElapsedTimer since;
    since.start();
    QElapsedTimer sinceByte;
    QByteArray got;
    const qint64 total = t.readTotalMs(maxBytes);
    auto take = [&] {
        if (port.bytesAvailable() > 0) {
            got += port.read(maxBytes - got.size());
            sinceByte.start();
        }
    };
    take();
    while (got.size() < maxBytes) {
        qint64 wait = msLeft(since, total);
        if (!got.isEmpty() && t.readIntervalMs > 0)
            wait = std::min(wait, msLeft(sinceByte, t.readIntervalMs));
        if (wait == 0 || !waitForBytes(port, wait)) {
            // A time-out may have been cut short by rounding; only a real
            // expiry of one of the two limits ends the read.
            const bool totalOver = msLeft(since, total) == 0;
            const bool gapOver =
                !got.isEmpty() && t.readIntervalMs > 0 && msLeft(sinceByte, t.readIntervalMs) == 0;
            if (totalOver || gapOver || !port.isOpen() || port.error() != QSerialPort::NoError)
                break;
            continue;
        }
        take();
    }
    if (got.size() == maxBytes) {
        // Anything waiting beyond a full reply means more than one reply is on
        // the line; report it by handing it back.
        if (port.bytesAvailable() > 0 || waitForBytes(port, 0)) got += port.readAll();
    }
    return got;
}

} // namespace portio
