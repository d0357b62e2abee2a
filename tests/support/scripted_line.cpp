/*
 * Bytes wait in m_pending with a due time on m_clock and move to m_arrived once that time has
 * come; reads are served from there. A write is logged as one request and uses up one scripted
 * reply, timed from the moment of the write. Nothing runs in the background: bytes move when
 * bytesAvailable, waitForReadyRead or readData calls deliverDue.
 */
#include "support/scripted_line.h"

#include <algorithm>
#include <chrono>
#include <thread>

ScriptedLine::ScriptedLine() {
    m_clock.start();
}

void ScriptedLine::inject(const QByteArray& bytes, int delayMs) {
    schedule(bytes, m_clock.elapsed() + delayMs, 0);
}

// With startMs 100 and gapMs 5, three bytes fall due at 100, 105 and 110.
void ScriptedLine::schedule(const QByteArray& bytes, qint64 startMs, int gapMs) {
    for (int i = 0; i < bytes.size(); ++i)
        m_pending.push_back({startMs + qint64(i) * gapMs, bytes[i]});
    // Stable, because with gapMs 0 the bytes of a reply share one time and must keep their order.
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [](const Arrival& a, const Arrival& b) { return a.atMs < b.atMs; });
}

qint64 ScriptedLine::bytesPending() const {
    return qint64(m_pending.size()) + m_arrived.size();
}

qint64 ScriptedLine::deliverDue() const {
    const qint64 now = m_clock.elapsed();
    qint64 count = 0;
    while (!m_pending.empty() && m_pending.front().atMs <= now) {
        m_arrived += m_pending.front().byte;
        m_pending.pop_front();
        ++count;
    }
    return count;
}

qint64 ScriptedLine::bytesAvailable() const {
    deliverDue();
    // QIODevice may already have drawn bytes into its own buffer through readData, so its count is
    // added.
    return m_arrived.size() + QIODevice::bytesAvailable();
}

bool ScriptedLine::waitForReadyRead(int msecs) {
    if (!isOpen()) return false;
    // As a port: true only for bytes that came in during this call.
    if (deliverDue() > 0) return true;
    const qint64 now = m_clock.elapsed();
    const qint64 limit = msecs < 0 ? -1 : now + msecs;
    if (!m_pending.empty() && (limit < 0 || m_pending.front().atMs <= limit)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_pending.front().atMs - now));
        deliverDue();
        emit readyRead();
        return true;
    }
    if (limit >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(msecs));
    return false;
}

qint64 ScriptedLine::readData(char* data, qint64 maxSize) {
    deliverDue();
    const qint64 n = std::min<qint64>(maxSize, m_arrived.size());
    std::copy_n(m_arrived.constData(), n, data);
    m_arrived.remove(0, n);
    return n;
}

qint64 ScriptedLine::writeData(const char* data, qint64 size) {
    m_requests << QByteArray(data, size);
    if (!m_script.empty()) {
        const Reply r = m_script.front();
        m_script.pop_front();
        schedule(r.bytes, m_clock.elapsed() + r.delayMs, r.gapMs);
    }
    return size;
}
