#pragma once
// The reads of one poll on the line: which registers a poll reads for an
// instrument's settings, in what order, and when it may stop early. Serial
// failures never throw.

#include "acquisition/poll.h"

// The reads of one poll, each after a 3 ms pause. While every read answers
// they go in their fixed order (display 1, display 2, program, segment, time,
// power, alarms 1 to 4). After a failed read the reads that can still add a
// failure go first, alternating function codes where they can, and the poll
// ends once FailuresToFault failures make the latch certain: the reads not
// made then read as failed ("Err"), as they would most likely have.
LineResults readPoll(TMoviraComm& comm, TPortHandle handle, quint8 address,
                     const TAvanzadas1& settings);

// The failures a poll's answers count: a failed display, program value, bar or
// lamp counts once; a display fails when any of its value, decimals or range
// reads failed.
quint8 failuresOf(const LineResults& r, const TAvanzadas1& a);
