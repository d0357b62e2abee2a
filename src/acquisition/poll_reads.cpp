#include "acquisition/poll_reads.h"

#include "acquisition/serial_link.h"

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr TCommResult NotOk{false, 0};
constexpr TCommResult OkZero{true, 0};

using Clock = std::chrono::steady_clock;

// Pause before every read of a poll.
constexpr auto ReadPause = std::chrono::milliseconds(3);

// The instrument's line wants a quiet gap before each request.
void precisePause() {
    std::this_thread::sleep_until(Clock::now() + ReadPause);
}

// Reads of one instrument, each after its pause.
class Reader {
public:
    Reader(TMoviraComm& comm, TPortHandle h, quint8 address, bool crc)
        : m_comm(comm), m_h(h), m_address(address), m_crc(crc) {}
    TCommResult fn3(qint32 reg) {
        precisePause();
        return m_comm.ReadFn3(m_h, m_address, low16(reg), 0, m_crc);
    }
    TCommResult fn1(qint32 reg) {
        precisePause();
        return m_comm.ReadFn1(m_h, m_address, low16(reg), 0, m_crc);
    }

private:
    static quint16 low16(qint32 reg) { return static_cast<quint16>(reg & 0xFFFF); }
    TMoviraComm& m_comm;
    TPortHandle m_h;
    quint8 m_address;
    bool m_crc;
};

bool failed(const TCommResult& r) {
    return !r.Ok;
}

} // namespace

quint8 failuresOf(const LineResults& r, const TAvanzadas1& a) {
    int n = 0;
    if (a.PCheckVA && (failed(r.VA) || failed(r.SENS) || failed(r.FR))) ++n;
    if (a.PCheckSPRd && (failed(r.SP) || failed(r.SENS2) || failed(r.FR2))) ++n;
    for (const auto& [on, result] :
         {std::pair{a.PCheckNProg, r.NP}, std::pair{a.PCheckNSeg, r.NS},
          std::pair{a.PCheckTemp, r.TM}, std::pair{a.PCheckPOT, r.PW}, std::pair{a.PCheckAl1, r.A1},
          std::pair{a.PCheckAl2, r.A2}, std::pair{a.PCheckAl3, r.A3}, std::pair{a.PCheckAl4, r.A4}})
        if (on && failed(result)) ++n;
    return static_cast<quint8>(n);
}

namespace {

// One read of a poll: where its answer goes, and how it is made.
struct PlannedRead {
    TCommResult LineResults::*slot;
    bool coil; // function 1, else 3
    qint32 reg;
    // A display's decimals or range: it fails the display as its value read
    // does, but a display value read keeps a function 3 read for later.
    bool secondary = false;
};

// The reads a poll makes, in their fixed order, and the answers of the reads it
// does not make: a display or bar that is off reads as failed, a program value
// that is off as 0, and so does the range of a display without one.
std::vector<PlannedRead> plannedReads(const TAvanzadas1& a, LineResults& r) {
    std::vector<PlannedRead> reads;
    if (a.PCheckVA) {
        reads.push_back({&LineResults::VA, false, a.VActual});
        reads.push_back({&LineResults::SENS, true, a.Sensor, true});
        reads.push_back({&LineResults::FR, true, a.FueraRango, true});
    } else {
        r.VA = r.SENS = NotOk;
        r.FR = OkZero;
    }
    if (a.PCheckSPRd) {
        reads.push_back({&LineResults::SP, false, a.SetPointL});
        if (a.FueraRango2 != 0) {
            reads.push_back({&LineResults::SENS2, true, a.Sensor2, true});
            reads.push_back({&LineResults::FR2, true, a.FueraRango2, true});
        } else {
            r.FR2 = OkZero;
        }
    } else {
        r.SP = r.SENS2 = r.FR2 = NotOk;
    }
    const auto programValue = [&](bool on, TCommResult LineResults::*slot, bool coil, qint32 reg) {
        if (on)
            reads.push_back({slot, coil, reg});
        else
            r.*slot = OkZero;
    };
    programValue(a.PCheckNProg, &LineResults::NP, true, a.NProg);
    programValue(a.PCheckNSeg, &LineResults::NS, true, a.NSeg);
    programValue(a.PCheckTemp, &LineResults::TM, false, a.Temp);
    const auto barOrLamp = [&](bool on, TCommResult LineResults::*slot, qint32 reg) {
        if (on)
            reads.push_back({slot, true, reg});
        else
            r.*slot = NotOk;
    };
    barOrLamp(a.PCheckPOT, &LineResults::PW, a.Potencia);
    barOrLamp(a.PCheckAl1, &LineResults::A1, a.Alarma1);
    barOrLamp(a.PCheckAl2, &LineResults::A2, a.Alarma2);
    barOrLamp(a.PCheckAl3, &LineResults::A3, a.Alarma3);
    barOrLamp(a.PCheckAl4, &LineResults::A4, a.Alarma4);
    return reads;
}

// Display 2 without its own range register borrows display 1's decimals.
void borrowDecimals(LineResults& r, const TAvanzadas1& a) {
    if (a.PCheckSPRd && a.FueraRango2 == 0) r.SENS2 = r.SENS;
}

// The failures the poll counts, the reads not yet made taken as answered.
quint8 failuresSoFar(LineResults r, const TAvanzadas1& a) {
    borrowDecimals(r, a);
    return failuresOf(r, a);
}

// The reads of one poll. While every read answers they go in their fixed
// order. After a failure the instrument may be off: the reads that can still
// add a failure go first (nextInDoubt), and once five failures make the latch
// certain the poll ends, the reads left failed. An instrument that answers all
// but a few reads gets them all, only in another order.
class PollReads {
public:
    PollReads(Reader& reader, const TAvanzadas1& a) : m_reader(reader), m_a(a) {
        m_reads = plannedReads(a, m_r);
        for (const PlannedRead& p : m_reads)
            m_r.*p.slot = OkZero;
        m_done.assign(m_reads.size(), false);
    }

    LineResults run() {
        while (failuresSoFar(m_r, m_a) < FailuresToFault) {
            const std::optional<std::size_t> next = m_failed ? nextInDoubt() : nextInOrder();
            if (!next) break;
            read(*next);
        }
        for (std::size_t i = 0; i < m_reads.size(); ++i)
            if (!m_done[i]) m_r.*m_reads[i].slot = NotOk;
        borrowDecimals(m_r, m_a);
        return m_r;
    }

private:
    std::optional<std::size_t> nextInOrder() const {
        for (std::size_t i = 0; i < m_reads.size(); ++i)
            if (!m_done[i]) return i;
        return std::nullopt;
    }
    // Whether a failure of read i would count one more.
    bool mayCount(std::size_t i) const {
        LineResults r = m_r;
        r.*m_reads[i].slot = NotOk;
        return failuresSoFar(r, m_a) > failuresSoFar(m_r, m_a);
    }
    // The next read once one failed: one that can add a failure, best with
    // another function code than the last failed read (it owes that read's
    // late reply no wait), a display's value before its decimals and range.
    std::optional<std::size_t> nextInDoubt() const {
        std::optional<std::size_t> best;
        int bestRank = 4;
        for (std::size_t i = 0; i < m_reads.size(); ++i) {
            if (m_done[i] || !mayCount(i)) continue;
            const int rank = (m_reads[i].secondary ? 2 : 0) +
                             (m_reads[i].coil == m_lastFailedCoil ? 1 : 0);
            if (rank < bestRank) {
                best = i;
                bestRank = rank;
            }
        }
        return best ? best : nextInOrder();
    }
    void read(std::size_t i) {
        const PlannedRead& p = m_reads[i];
        const TCommResult result = p.coil ? m_reader.fn1(p.reg) : m_reader.fn3(p.reg);
        m_r.*p.slot = result;
        m_done[i] = true;
        if (!result.Ok) {
            m_failed = true;
            m_lastFailedCoil = p.coil;
        }
    }

    Reader& m_reader;
    const TAvanzadas1& m_a;
    LineResults m_r;
    std::vector<PlannedRead> m_reads;
    std::vector<bool> m_done;
    bool m_failed = false;
    bool m_lastFailedCoil = false;
};

} // namespace

LineResults readPoll(TMoviraComm& comm, TPortHandle handle, quint8 address,
                     const TAvanzadas1& settings) {
    Reader reader(comm, handle, address, settings.CRC);
    return PollReads(reader, settings).run();
}
