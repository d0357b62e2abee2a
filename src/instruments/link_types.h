#pragma once
// The serial link's plain types: line settings, the port handle and state, and
// the result of one transaction. They sit with the model, the lowest area,
// because the model keeps the program's port state (EstadoPuerto) that every
// area reads; the link itself (acquisition/serial_link.h) builds on them.

#include <QtGlobal>

class QIODevice;

enum TBaud { br4800, br9600, br19200, br38400, br76800, br115200 };
enum TWord { ws7, ws8 };
enum TPar { spNone, spOdd, spEven };
enum TStop { sb1, sb2 };

// The port handle: the open line, owned by whoever holds the handle between
// OpenPort and ClosePort. OpenPort makes a serial port; the exchanges need only
// a QIODevice, so any device that carries the bytes (an in-memory line) serves.
// nullptr is the invalid handle.
using TPortHandle = QIODevice*;
inline constexpr TPortHandle InvalidPortHandle = nullptr;

struct TPortState {
    bool Open = false;
    TPortHandle Handle = InvalidPortHandle;
};

struct TCommResult {
    bool Ok = false;
    qint32 Value = 0; // signed 16-bit value of the reply; valid only when Ok
};
