#pragma once
// CsvBuffer: the bytes of a CSV file gathered in a large buffer and handed to
// the device in big writes. A field arrives as UTF-8 and is quoted as RFC 4180
// says: in quotes, with its quotes doubled, when it holds the separator, a
// quote or a line break, or starts or ends with a space (" oF " stays
// whole in a spreadsheet that trims fields).

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

class CsvBuffer {
public:
    // separator: an ASCII character (',' or ';').
    CsvBuffer(QIODevice& out, char separator);

    // One field from its UTF-8 bytes, quoted when it must be.
    void field(QByteArrayView utf8);
    // Bytes that never need quotes (a number), as they are.
    void plain(QByteArrayView bytes);
    void separator() { put(m_separator); }
    void endRow();
    // Hands what is gathered to the device. Throws std::runtime_error when
    // the device refuses a write.
    void flush();

    static bool needsQuotes(QByteArrayView utf8, char separator);

private:
    // Room for n more bytes, flushing first when they would not fit.
    char* room(qsizetype n);
    void put(char c) {
        *room(1) = c;
        ++m_used;
    }

    QIODevice& m_out;
    const char m_separator;
    QByteArray m_bytes;
    qsizetype m_used = 0;
};
