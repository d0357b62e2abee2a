#pragma once
// How an address misbehaves on request, for tests of the serial link.

#include <QString>

struct SimFault {
    enum class Mode {
        None,      // answers normally
        Silent,    // never answers
        BadCrc,    // answers with a damaged CRC
        BadFunc,   // answers with another function code (and a valid CRC)
        BadAddr,   // answers with another address (and a valid CRC)
        Exception, // answers with the function code's high bit set
        Short,     // answers with only the first 5 bytes
        Double,    // answers twice in a row (as a line that echoes would)
    };
    Mode mode = Mode::None;
    int delayMs = 0; // the reply (if any) leaves this long after the request
    // When above 0: a request to the address sets the line chattering, one stray
    // byte every babbleMs, until no address has this fault any more.
    int babbleMs = 0;
    // When 0 or above: the fault shows only in the replies to this register;
    // the address answers every other one normally.
    int onlyRegister = -1;

    // Parses "none", "silent", "badcrc", "badfunc", "badaddr", "exception",
    // "short", "double", "delay=MS", "babble=MS", "reg=R", or several of them joined by
    // commas ("short,delay=20", "silent,reg=16440"). False with a message on a bad text.
    static bool parse(const QString& text, SimFault& out, QString* error);
    QString modeName() const;
};
