#pragma once
// A read-only settings file in the private-profile manner: "[section]" lines
// and "key=value" lines, names matched without regard to letter case, the
// first key of a name in a section of that name winning, blanks around names and
// values dropped and one pair of enclosing quotes taken off a value. Lines
// starting with ";" are comments. The copier keeps this small reader of its
// own: it shares no code with the main program.

#include <QString>

#include <vector>

class ProfileFile {
public:
    enum class LoadResult { Loaded, Missing, Unreadable };

    // Reads the file; a missing or unreadable one leaves no entries, and
    // *reason says why it could not be read.
    LoadResult load(const QString& path, QString* reason = nullptr);
    // Parses the bytes as a file's content: UTF-8, or Latin-1 when they are
    // not valid UTF-8 (a file written by an older single-byte editor).
    void parse(const QByteArray& bytes);

    // The value of key in section; def when there is no such key.
    QString value(const QString& section, const QString& key, const QString& def = {}) const;

private:
    struct Entry {
        QString section; // as written; compared without regard to case
        QString key;
        QString value;
    };
    std::vector<Entry> entries_;
};
