#pragma once
// The serial-port part of the link: what only a real port has. Opening it
// exclusively with the line settings, its modem lines, and its error state and
// driver queues, which the byte transport (port_io) settles through the steps
// below. On any other QIODevice (an in-memory line) those steps do nothing, so
// the exchanges run on a plain QIODevice.

#include "instruments/link_types.h"

#include <QString>

#include <memory>

class QIODevice;
class QSerialPort;

namespace serialport {

struct LineSettings {
    TBaud baud = br9600;
    TWord wordSize = ws8;
    TPar parity = spNone;
    TStop stopBits = sb1;
};

qint32 baudRate(TBaud baud);

// Opens device for reading and writing, exclusively (QSerialPort's lock file
// and TIOCEXCL). nullptr when it does not open.
std::unique_ptr<QSerialPort> openExclusive(const QString& device);
// Speed, data bits, parity and stop bits of s, no flow control. False when the
// port refused one of them.
bool configure(QSerialPort& port, const LineSettings& s);
// DTR/RTS on an open port. A pseudo-terminal refuses these; that is not an error.
void setModemLines(TPortHandle h, bool dtr, bool rts);

// ---- steps of the byte transport; nothing on a device that is no serial port ----
// A wait that timed out leaves a time-out error on a port; it works on, so
// the error is cleared.
void clearTimeoutError(QIODevice& device);
// After a wait for bytes gave up: clears a time-out; logs any other error and
// drops a port whose device went away (dropAfterFailure).
void settleAfterWait(QIODevice& device);
// True while the port holds an error.
bool hasError(const QIODevice& device);
// Empties the driver's receive queue and the port's buffer; clears an error.
void flushInput(QIODevice& device);
// After a failed write or read: queued output is dropped, a port whose device
// went away (adapter pulled, pseudo-terminal closed) is closed, so that later
// exchanges fail at once instead of spinning on a dead descriptor.
void dropAfterFailure(QIODevice& device);

} // namespace serialport
