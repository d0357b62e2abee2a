#include "acquisition/port_io.h"

#include "acquisition/serial_log.h"
#include "acquisition/serial_port.h"

#include <QElapsedTimer>
#include <QIODevice>

#include <algorithm>

namespace portio {
namespace {

// Milliseconds left until limitMs, rounded up so a wait never ends early.
qint64 msLeft(const QElapsedTimer& since, qint64 limitMs) {
    const qint64 leftNs = limitMs * 1000000 - since.nsecsElapsed();
    return leftNs <= 0 ? 0 : (leftNs + 999999) / 1000000;
}

// Whether the device can still carry bytes: open, and (a port) with no error.
bool usable(const QIODevice& device) {
    return device.isOpen() && !serialport::hasError(device);
}

// Waits for new bytes; false on time-out or a failure of the device.
bool waitForBytes(QIODevice& device, qint64 ms) {
    if (device.waitForReadyRead(static_cast<int>(ms))) return true;
    serialport::settleAfterWait(device);
    return false;
}

// Pulls in whatever the device holds without waiting.
void pullWaiting(QIODevice& device) {
    if (!device.waitForReadyRead(0)) serialport::clearTimeoutError(device);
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

QByteArray discardInput(QIODevice& device) {
    // Pull in whatever the driver holds first, so that the device's buffer and
    // the driver's queue are both emptied.
    pullWaiting(device);
    QByteArray dropped = device.bytesAvailable() > 0 ? device.readAll() : QByteArray();
    serialport::flushInput(device);
    if (device.bytesAvailable() > 0) dropped += device.readAll();
    return dropped;
}

qint64 waitForQuiet(QIODevice& device, QElapsedTimer& quietSince, qint64 quietMs, qint64 limitMs,
                    const DroppedBytes& dropped, qint64 atLeastMs) {
    QElapsedTimer waiting;
    waiting.start();
    qint64 count = 0;
    for (;;) {
        if (!device.isOpen()) return count;
        // Pull in what the driver holds; anything there breaks the quiet.
        pullWaiting(device);
        if (device.bytesAvailable() > 0) {
            const QByteArray bytes = device.readAll();
            count += bytes.size();
            quietSince.restart();
            if (dropped) dropped(bytes);
        }
        const qint64 wanted = std::max(msLeft(quietSince, quietMs), msLeft(waiting, atLeastMs));
        const qint64 left = std::min(wanted, msLeft(waiting, limitMs));
        if (left == 0) {
            if (msLeft(quietSince, quietMs) > 0)
                qCDebug(lcSerial) << "line not quiet after" << limitMs << "ms; going on";
            return count;
        }
        if (!waitForBytes(device, left) && !usable(device)) return count;
    }
}

bool writeAll(QIODevice& device, const QByteArray& bytes, const Timeouts& t) {
    QElapsedTimer since;
    since.start();
    if (device.write(bytes) != bytes.size()) {
        qCDebug(lcSerial) << "write refused:" << device.errorString();
        serialport::dropAfterFailure(device);
        return false;
    }
    const qint64 limit = t.writeTotalMs(static_cast<int>(bytes.size()));
    while (device.bytesToWrite() > 0) {
        const qint64 left = msLeft(since, limit);
        if (left == 0 || !device.waitForBytesWritten(static_cast<int>(left))) {
            qCDebug(lcSerial) << "write time-out:" << device.errorString();
            serialport::dropAfterFailure(device);
            return false;
        }
    }
    return true;
}

QByteArray readUpTo(QIODevice& device, int maxBytes, const Timeouts& t, qint64* firstByteMs) {
    QElapsedTimer since;
    since.start();
    QElapsedTimer sinceByte;
    QByteArray got;
    const qint64 total = t.readTotalMs(maxBytes);
    if (firstByteMs) *firstByteMs = -1;
    auto take = [&] {
        if (device.bytesAvailable() > 0) {
            if (got.isEmpty() && firstByteMs) *firstByteMs = since.elapsed();
            got += device.read(maxBytes - got.size());
            sinceByte.start();
        }
    };
    take();
    while (got.size() < maxBytes) {
        qint64 wait = msLeft(since, total);
        if (!got.isEmpty() && t.readIntervalMs > 0)
            wait = std::min(wait, msLeft(sinceByte, t.readIntervalMs));
        if (wait == 0 || !waitForBytes(device, wait)) {
            // A time-out may have been cut short by rounding; only a real
            // expiry of one of the two limits ends the read.
            const bool totalOver = msLeft(since, total) == 0;
            const bool gapOver =
                !got.isEmpty() && t.readIntervalMs > 0 && msLeft(sinceByte, t.readIntervalMs) == 0;
            if (totalOver || gapOver || !usable(device)) break;
            continue;
        }
        take();
    }
    if (got.size() == maxBytes) {
        // Anything waiting beyond a full reply means more than one reply is on
        // the line; report it by handing it back.
        if (device.bytesAvailable() > 0 || waitForBytes(device, 0)) got += device.readAll();
    }
    return got;
}

} // namespace portio
