#pragma once
// The reads of one poll on the line: which registers a poll reads for an
// instrument's settings, in what order, and when it may stop early. Serial
// failures never throw.

#include "instruments/link_types.h"
#include "instruments/settings_records.h"

class TMoviraComm;

// Failures in one poll from which the instrument's fault latches.
constexpr quint8 FailuresToFault = 5;

// What the line answered to one poll: one result per read; a read not made
// holds its preset. LineLost: the port went away during the poll (the device
// disappeared), so the results say nothing about the instrument.
struct LineResults {
    TCommResult VA, SENS, FR, SP, SENS2, FR2, NP, NS, TM, PW, A1, A2, A3, A4;
    bool LineLost = false;
    double Seconds = 0; // how long the reads took
};

// The reads of one poll, each after a 3 ms pause. While every read answers
// they go in their fixed order (display 1, display 2, program, segment, time,
// power, alarms 1 to 4). After a failed read the reads that can still add a
// failure go first, alternating function codes where they can, and the poll
// ends once FailuresToFault failures make the latch certain: the reads not
// made then read as failed ("Err") and count as failures.
LineResults readPoll(TMoviraComm& comm, TPortHandle handle, quint8 address,
                     const TAvanzadas1& settings);

// The failures a poll's answers count: a failed display, program value, bar or
// lamp counts once; a display fails when any of its value, decimals or range
// reads failed.
quint8 failuresOf(const LineResults& r, const TAvanzadas1& a);
