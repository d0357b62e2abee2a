/*
 * Reads settings text into a flat list of section, key and value entries and looks values up in
 * it. load fetches the bytes and hands them to parse, which decodes them and appends an entry for
 * each key line; value then searches the list. Both load and parse clear the list first, so
 * entries of an earlier file do not linger.
 */
#include "copier/profile_file.h"

#include <QFile>
#include <QStringDecoder>

namespace {

QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // hasError is meaningful only after the decoding above. One invalid byte, such as a lone F1,
    // makes the whole file Latin-1.
    QString result = utf8.hasError() ? QString::fromLatin1(bytes) : text;
    // trimmed() does not drop this mark, so left in place it would hide the "[" of a first line.
    if (result.startsWith(QChar(0xFEFF))) result.remove(0, 1);
    return result;
}

// "value" or 'value' loses its quotes, as the private-profile functions do.
QString unquote(const QString& value) {
    // The size test keeps a lone quote from serving as both ends.
    if (value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

ProfileFile::LoadResult ProfileFile::load(const QString& path, QString* reason) {
    entries_.clear();
    QFile file(path);
    if (!file.exists()) return LoadResult::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason) *reason = file.errorString();
        return LoadResult::Unreadable;
    }
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own, so the file is asked.
    if (file.error() != QFileDevice::NoError) {
        if (reason) *reason = file.errorString();
        return LoadResult::Unreadable;
    }
    parse(bytes);
    return LoadResult::Loaded;
}

void ProfileFile::parse(const QByteArray& bytes) {
    entries_.clear();
    QString section;
    bool inSection = false;
    const QString text = decode(bytes);
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed(); // also drops a CR of a CR LF
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // For "[archivos]" close is 9 and 8 characters are taken; without a "]" the -1 takes
            // the rest of the line.
            section = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = true;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inSection || equals <= 0) continue;
        entries_.push_back(
            {section, line.left(equals).trimmed(), unquote(line.mid(equals + 1).trimmed())});
    }
}

QString ProfileFile::value(const QString& section, const QString& key, const QString& def) const {
    for (const Entry& entry : entries_) {
        if (entry.section.compare(section, Qt::CaseInsensitive) == 0 &&
            entry.key.compare(key, Qt::CaseInsensitive) == 0)
            return entry.value;
    }
    return def;
}
