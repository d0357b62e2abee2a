#include "tables/csv_buffer.h"

#include <QIODevice>
#include <QString>

#include <cstring>
#include <stdexcept>

namespace {

// Large writes: one system call for every few thousand rows.
constexpr qsizetype BufferSize = 1 << 18;

} // namespace

CsvBuffer::CsvBuffer(QIODevice& out, char separator)
    : m_out(out), m_separator(separator), m_bytes(BufferSize, Qt::Uninitialized) {}

bool CsvBuffer::needsQuotes(QByteArrayView utf8, char separator) {
    if (utf8.isEmpty()) return false;
    if (utf8.front() == ' ' || utf8.back() == ' ') return true;
    for (const char c : utf8) {
        if (c == separator || c == '"' || c == '\n' || c == '\r') return true;
    }
    return false;
}

char* CsvBuffer::room(qsizetype n) {
    if (m_used + n > m_bytes.size()) {
        flush();
        if (n > m_bytes.size()) m_bytes.resize(n);
    }
    return m_bytes.data() + m_used;
}

void CsvBuffer::plain(QByteArrayView bytes) {
    // An empty text may come with no storage at all (SQLite gives a null
    // pointer for a zero-length value), which memcpy must never see.
    if (bytes.isEmpty()) return;
    std::memcpy(room(bytes.size()), bytes.data(), static_cast<std::size_t>(bytes.size()));
    m_used += bytes.size();
}

void CsvBuffer::field(QByteArrayView utf8) {
    if (!needsQuotes(utf8, m_separator)) {
        plain(utf8);
        return;
    }
    // At most every byte a quote, doubled, and the two around.
    char* out = room(2 * utf8.size() + 2);
    char* at = out;
    *at++ = '"';
    for (const char c : utf8) {
        if (c == '"') *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    m_used += at - out;
}

void CsvBuffer::endRow() {
    char* out = room(2);
    out[0] = '\r';
    out[1] = '\n';
    m_used += 2;
}

void CsvBuffer::flush() {
    if (m_used == 0) return;
    const qsizetype used = m_used;
    m_used = 0;
    if (m_out.write(m_bytes.constData(), used) != used)
        throw std::runtime_error(
            ("No se pudo escribir el archivo: " + m_out.errorString()).toStdString());
}
