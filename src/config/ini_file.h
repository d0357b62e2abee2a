#pragma once
// A small INI reader and writer with the rules the configuration file needs:
// section and key names match without regard to case, integers may be written
// in 0x hexadecimal, Booleans are integers, floats always use a point, texts
// are cut at 2047 characters when read. The whole file is kept in memory;
// writing a key changes its value in place (or appends it at the end of its
// section), nothing is ever deleted, and save() replaces the file in one go.

#include <QHash>
#include <QString>

#include <stdexcept>
#include <vector>

// Raised when the file cannot be read back for an update or cannot be
// written; the message is in Spanish and names the file.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString& message);
};

class IniFile {
public:
    enum class LoadResult { Loaded, Missing, Unreadable };

    static constexpr int MaxValueLength = 2047;

    IniFile() = default;
    // Reads the file at path; a missing or unreadable file leaves it empty.
    explicit IniFile(const QString& path);

    LoadResult load(const QString& path);
    // Parses bytes as the file's content: UTF-8, or Latin-1 when they are not
    // valid UTF-8 (files written by older versions).
    void loadBytes(const QByteArray& bytes);
    const QString& path() const { return path_; }
    void setPath(const QString& path) { path_ = path; }

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;

    // Readers: a missing key or a value that does not convert gives def.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    qint32 readInteger(const QString& section, const QString& key, qint32 def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;
    double readFloat(const QString& section, const QString& key, double def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, qint64 value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value);

    // Writes the whole content to path() through a temporary file in the same
    // folder, so a failed save leaves the old file as it was. Throws
    // IniWriteError.
    void save() const;

    // The file's content as it would be written, in UTF-8.
    QByteArray toBytes() const;

    // The conversions of the readers and writers, for single values.
    static bool parseInteger(const QString& text, qint32& out);
    static bool parseFloat(const QString& text, double& out);
    static QString formatFloat(double value);

private:
    struct Line {
        QString raw;   // the line as it stands in the file
        QString key;   // empty when the line is not key=value
        QString value; // trimmed value of a key line
    };
    struct Section {
        QString name;             // empty for the lines before the first header
        bool hasHeader = false;   // false only for the lines before the first header
        std::vector<Line> lines;  // lines[0] is the header line, if any
        int trailingBlanks = 0;   // blank lines after the last line of the section
        QHash<QString, int> keys; // folded key -> first line holding it
    };

    const Line* findLine(const QString& section, const QString& key) const;
    Section& sectionFor(const QString& section);
    void addLine(const QString& raw);
    void clear();

    QString path_;
    bool crlf_ = false; // keep the line ends the file came with
    std::vector<Section> sections_;
    QHash<QString, int> sectionIndex_; // folded name -> first section of that name
};
