#pragma once
// Blocking byte transport on an open QIODevice with the time-out rules of the
// instrument line: a total read time-out (per byte plus a constant) and an
// interval time-out between two bytes, and a total write time-out. Nothing
// here knows about frames. The device must block in waitForReadyRead as a
// serial port does; what only a serial port needs (its error state, its driver
// queues) is settled by acquisition/serial_port.h.

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class QElapsedTimer;
class QIODevice;

namespace portio {

// The port's time-outs derived from the base time-out T (milliseconds) with
// T/10 an integer division: read interval T/10; read and write totals T/10 per
// byte plus T. A zero interval means "no interval limit"; the total always holds.
struct Timeouts {
    int readIntervalMs = 0;
    int readPerByteMs = 0;
    int readConstantMs = 0;
    int writePerByteMs = 0;
    int writeConstantMs = 0;

    int readTotalMs(int bytes) const { return readPerByteMs * bytes + readConstantMs; }
    int writeTotalMs(int bytes) const { return writePerByteMs * bytes + writeConstantMs; }
};
Timeouts timeoutsFor(qint32 baseMs);

// Drops every byte received and not yet read (driver and Qt buffers) and
// returns them.
QByteArray discardInput(QIODevice& device);

// Receives the bytes a wait drops, as they are dropped.
using DroppedBytes = std::function<void(const QByteArray&)>;

// Waits until no byte has arrived for quietMs, counted from quietSince, and at
// least atLeastMs in all; drops every byte that arrives meanwhile (handing it to
// dropped), restarting quietSince at each. Bytes already waiting count as just
// arrived, since when they came is unknown. Gives up after limitMs of waiting (a
// line that never falls quiet), and when the device closes or fails. Returns
// the number of bytes dropped.
qint64 waitForQuiet(QIODevice& device, QElapsedTimer& quietSince, qint64 quietMs, qint64 limitMs,
                    const DroppedBytes& dropped = {}, qint64 atLeastMs = 0);

// Writes all bytes, waiting at most the write total. False when not all went out.
bool writeAll(QIODevice& device, const QByteArray& bytes, const Timeouts& t);

// Reads up to maxBytes. Ends when maxBytes have arrived, when the total
// time-out from the start of the read expires, or when readIntervalMs pass
// after a byte without a further one. When maxBytes arrived, bytes already
// waiting beyond them are read too and returned, so the caller can see that
// the line is out of step. firstByteMs, when given, gets the time from the start
// of the read to the first byte (0 when it was already waiting; -1 for none).
QByteArray readUpTo(QIODevice& device, int maxBytes, const Timeouts& t,
                    qint64* firstByteMs = nullptr);

} // namespace portio
