/*
 * Decides which latched instrument gets the next single read, and builds that read from the
 * instrument's poll settings. The caller collects the latched instruments, passes them to next(),
 * makes the read described by probeJobFor() and reports the outcome through tried(). Asking does
 * not use up a turn: an instrument stays due until its try is reported. The waiting entries hold
 * the time of the latch or last try, and due times are worked out from them on demand.
 */
#include "acquisition/reprobe_schedule.h"

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Instruments count from 1 and the upper bound is exclusive: a CantidadAparatos of 5 admits 1 to
// 4. The size checks keep the indexing of both arrays in range.
bool configured(const InstrumentModel& m, int n) {
    const auto i = static_cast<std::size_t>(n);
    return n >= 1 && n < m.CantidadAparatos.load() && i < m.Paneles.size() &&
           i < m.Avanzadas1.size();
}

// The reads of a poll in its order: the flag that makes it, its function and register.
struct PollRead {
    bool on;
    quint8 function;
    qint32 reg;
};

// The order matters, since the first entry switched on becomes the probe: with PCheckVA and
// PCheckSPRd off and PCheckNProg on, it is function 1 at register NProg.
std::array<PollRead, 10> pollReads(const TAvanzadas1& a) {
    return {{{a.PCheckVA, 3, a.VActual},
             {a.PCheckSPRd, 3, a.SetPointL},
             {a.PCheckNProg, 1, a.NProg},
             {a.PCheckNSeg, 1, a.NSeg},
             {a.PCheckTemp, 3, a.Temp},
             {a.PCheckPOT, 1, a.Potencia},
             {a.PCheckAl1, 1, a.Alarma1},
             {a.PCheckAl2, 1, a.Alarma2},
             {a.PCheckAl3, 1, a.Alarma3},
             {a.PCheckAl4, 1, a.Alarma4}}};
}

qint64 steadyMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

std::optional<ProbeJob> probeJobFor(const InstrumentModel& model, int n) {
    if (!configured(model, n)) return std::nullopt;
    const auto i = static_cast<std::size_t>(n);
    const TAvanzadas1& a = model.Avanzadas1[i];
    ProbeJob job{n, model.Paneles[i].Direccion, 3, static_cast<quint16>(a.VActual & 0xFFFF), a.CRC};
    // An instrument that reads nothing still answers for its measured value.
    const auto reads = pollReads(a);
    const auto first =
        std::find_if(reads.begin(), reads.end(), [](const PollRead& r) { return r.on; });
    if (first != reads.end()) {
        job.Function = first->function;
        job.Register = static_cast<quint16>(first->reg & 0xFFFF);
    }
    return job;
}

std::vector<int> latchedInstruments(const InstrumentModel& model) {
    std::vector<int> latched;
    for (int n = 1; n < model.CantidadAparatos.load(); ++n) {
        // The check fails for all higher numbers too, so the loop can end here.
        if (!configured(model, n)) break;
        const PanelState& p = model.Paneles[static_cast<std::size_t>(n)];
        if (p.EnFalla && p.Habilitado) latched.push_back(n);
    }
    return latched;
}

ReprobeSchedule::ReprobeSchedule(Clock clock) : m_clock(clock ? std::move(clock) : steadyMs) {}

void ReprobeSchedule::setInterval(int seconds) {
    m_seconds = std::max(0, seconds);
}

std::optional<int> ReprobeSchedule::next(const std::vector<int>& latched) {
    const qint64 now = m_clock();
    // Dropping reset instruments first means that one latching again later starts a full interval
    // anew.
    std::erase_if(m_waiting, [&](const auto& entry) {
        return std::find(latched.begin(), latched.end(), entry.first) == latched.end();
    });
    for (int n : latched)
        m_waiting.try_emplace(n, Waiting{now, {}});
    if (!enabled()) return std::nullopt;
    std::optional<int> due;
    qint64 earliest = 0;
    for (const auto& [n, w] : m_waiting) {
        const qint64 at = dueAt(w);
        // At equal due times the lower number wins, because the map is walked in ascending order
        // and only an earlier time replaces the choice.
        if (at > now || (due && at >= earliest)) continue;
        due = n;
        earliest = at;
    }
    return due;
}

void ReprobeSchedule::tried(int n, bool answered, const QDateTime& when) {
    if (answered) {
        m_waiting.erase(n);
        return;
    }
    m_waiting[n] = Waiting{m_clock(), when};
}

QDateTime ReprobeSchedule::lastTry(int n) const {
    const auto found = m_waiting.find(n);
    return found == m_waiting.end() ? QDateTime() : found->second.lastTry;
}

std::optional<qint64> ReprobeSchedule::untilNext(int n) const {
    const auto found = m_waiting.find(n);
    if (!enabled() || found == m_waiting.end()) return std::nullopt;
    return std::max<qint64>(0, dueAt(found->second) - m_clock());
}
