/*
 * Keeps an INI file in memory as sections of raw lines, with hash indexes from folded names to
 * positions. Loading decodes the bytes, splits them into lines and files each one through addLine;
 * the readers look values up through findLine, and the typed writers end in writeString, which
 * edits or appends one line. toBytes then joins the raw lines again, so comments, unknown keys and
 * order survive a load and save. The indexes hold positions, which stay valid because lines and
 * sections are only added at the end or cleared together.
 */
#include "config/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cmath>
#include <optional>

IniWriteError::IniWriteError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

// Both indexes are keyed by this form, so each insert and lookup has to go through it: " Puerto "
// and "PUERTO" both become "puerto".
QString fold(const QString& name) {
    return name.trimmed().toCaseFolded();
}

bool isBlank(const QString& line) {
    return line.trimmed().isEmpty();
}

// "[name]" gives name; any other line gives nothing.
std::optional<QString> headerName(const QString& line) {
    // Text after the bracket is ignored: "[MQTT] ; x" gives "MQTT". A line with no closing bracket
    // is no header and is handled as an ordinary line.
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

bool isComment(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Latin-1 gives a character to each byte value, so this second attempt cannot fail.
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    // A byte order mark left in place would hide the "[" of a header on the first line, as
    // trimmed() does not remove it.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

// A value is one line of text: line breaks would start new keys or sections.
QString oneLine(QString value) {
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

QString saveErrorMessage(const QString& path) {
    const QFileInfo info(path);
    QString why;
    if (!QFileInfo(info.absolutePath()).isDir())
        why = QStringLiteral("la carpeta \"%1\" no existe.")
                  .arg(QDir::toNativeSeparators(info.absolutePath()));
    else
        why = QStringLiteral("compruebe los permisos de la carpeta y el espacio libre en disco.");
    return QStringLiteral("No se pudo guardar la configuración en el archivo \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), why);
}

} // namespace

IniFile::IniFile(const QString& path) {
    load(path);
}

void IniFile::clear() {
    sections_.clear();
    sectionIndex_.clear();
    crlf_ = false;
}

IniFile::LoadResult IniFile::load(const QString& path) {
    clear();
    // The path is kept even when the load fails, so a later save() can create a file that was
    // missing.
    path_ = path;
    QFile file(path);
    if (!file.exists()) return LoadResult::Missing;
    if (!file.open(QIODevice::ReadOnly)) return LoadResult::Unreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return LoadResult::Unreadable;
    loadBytes(bytes);
    return LoadResult::Loaded;
}

void IniFile::loadBytes(const QByteArray& bytes) {
    clear();
    // One CRLF anywhere sets the style for the whole file: a file with mixed line ends is written
    // back with CRLF throughout.
    crlf_ = bytes.contains("\r\n");
    const QString text = decode(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast(); // the final line end
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        addLine(line);
    }
}

void IniFile::addLine(const QString& raw) {
    // Blank lines are only counted until another line of the same section follows. Those still
    // pending at the end of a section stay outside lines, so a key appended later lands above
    // them, next to the other keys.
    if (isBlank(raw)) {
        if (sections_.empty()) sections_.push_back({});
        ++sections_.back().trailingBlanks;
        return;
    }
    if (const auto header = headerName(raw)) {
        Section s;
        s.name = *header;
        s.hasHeader = true;
        // The header line has an empty key, so no lookup can return it.
        s.lines.push_back({raw, {}, {}});
        // When a name appears twice, the first section is the one read and written.
        if (!sectionIndex_.contains(fold(*header)))
            sectionIndex_.insert(fold(*header), static_cast<int>(sections_.size()));
        sections_.push_back(std::move(s));
        return;
    }
    if (sections_.empty()) sections_.push_back({});
    Section& s = sections_.back();
    // Blank lines inside a section stay where they were.
    for (; s.trailingBlanks > 0; --s.trailingBlanks)
        s.lines.push_back({});
    Line line{raw, {}, {}};
    const qsizetype eq = raw.indexOf(QLatin1Char('='));
    // A line starting with "=" has no key, and a comment such as ";Puerto=3" must not act as a
    // setting. Both are still kept as raw text.
    if (eq > 0 && !isComment(raw)) {
        line.key = raw.left(eq).trimmed();
        line.value = raw.mid(eq + 1).trimmed();
    }
    // The first of several equal keys is the one read and changed; later ones stay in the file
    // without effect.
    if (!line.key.isEmpty() && !s.keys.contains(fold(line.key)))
        s.keys.insert(fold(line.key), static_cast<int>(s.lines.size()));
    s.lines.push_back(std::move(line));
}

// The pointer leads into the section vectors, so it must not be held across a write or a load,
// which may move or drop the lines.
const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const {
    const auto s = sectionIndex_.constFind(fold(section));
    if (s == sectionIndex_.constEnd()) return nullptr;
    const Section& sec = sections_[static_cast<std::size_t>(*s)];
    const auto k = sec.keys.constFind(fold(key));
    if (k == sec.keys.constEnd()) return nullptr;
    return &sec.lines[static_cast<std::size_t>(*k)];
}

bool IniFile::hasSection(const QString& section) const {
    return sectionIndex_.contains(fold(section));
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    return findLine(section, key) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Line* line = findLine(section, key);
    // A key that is present with nothing after "=" gives an empty string, not def; only a missing
    // key gives def.
    return line ? line->value.left(MaxValueLength) : def;
}

qint32 IniFile::readInteger(const QString& section, const QString& key, qint32 def) const {
    const Line* line = findLine(section, key);
    qint32 value = 0;
    return line && parseInteger(line->value, value) ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    const Line* line = findLine(section, key);
    qint32 value = 0;
    // Any non-zero integer is true, so "-1" and "0x1" are too. Words such as "true" do not parse
    // and give def.
    return line && parseInteger(line->value, value) ? value != 0 : def;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const {
    const Line* line = findLine(section, key);
    double value = 0;
    return line && parseFloat(line->value, value) ? value : def;
}

// Finds the section or creates it. The reference is good only until the next section is added,
// since that may move the vector's contents.
IniFile::Section& IniFile::sectionFor(const QString& section) {
    const auto found = sectionIndex_.constFind(fold(section));
    if (found != sectionIndex_.constEnd()) return sections_[static_cast<std::size_t>(*found)];
    // A new section goes at the end, set off from the previous one by a blank line.
    if (!sections_.empty() && sections_.back().trailingBlanks == 0)
        sections_.back().trailingBlanks = 1;
    Section s;
    s.name = section.trimmed();
    s.hasHeader = true;
    s.lines.push_back({QLatin1Char('[') + s.name + QLatin1Char(']'), {}, {}});
    sectionIndex_.insert(fold(section), static_cast<int>(sections_.size()));
    sections_.push_back(std::move(s));
    return sections_.back();
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Section& s = sectionFor(section);
    const QString v = oneLine(value);
    const auto found = s.keys.constFind(fold(key));
    if (found != s.keys.constEnd()) {
        // Keep the key as the file spells it; only the value changes.
        Line& line = s.lines[static_cast<std::size_t>(*found)];
        // The line is rebuilt from key and value, so "Puerto = 3" becomes "Puerto=4". Anything
        // after the old value, such as a note on the same line, was part of the value and goes
        // with it.
        line.raw = line.key + QLatin1Char('=') + v;
        line.value = v.trimmed();
        return;
    }
    const QString k = key.trimmed();
    // The index is taken before the push, when size() is still the position the new line will get.
    s.keys.insert(fold(k), static_cast<int>(s.lines.size()));
    s.lines.push_back({k + QLatin1Char('=') + v, k, v.trimmed()});
}

void IniFile::writeInteger(const QString& section, const QString& key, qint64 value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value) {
    writeString(section, key, formatFloat(value));
}

// Untouched lines go out as they were read, apart from the line end, and the last line gets one
// too. The result is UTF-8 even when the file was read as Latin-1.
QByteArray IniFile::toBytes() const {
    const QString nl = crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString out;
    for (const Section& s : sections_) {
        for (const Line& line : s.lines)
            out += line.raw + nl;
        for (int i = 0; i < s.trailingBlanks; ++i)
            out += nl;
    }
    return out.toUtf8();
}

void IniFile::save() const {
    QSaveFile file(path_);
    const QByteArray bytes = toBytes();
    // The checks run left to right, so commit() is reached only after every byte was accepted.
    // Without a commit, QSaveFile drops its temporary file and the old one remains.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw IniWriteError(saveErrorMessage(path_));
}

bool IniFile::parseInteger(const QString& text, qint32& out) {
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Up to eight hex digits; values above 0x7FFFFFFF wrap as 32-bit words do.
        const QString digits = t.mid(2);
        // Eight digits fill exactly 32 bits, so the sum below cannot overflow: "0xFFFFFFFF" ends
        // as -1 and "0x10" as 16. Nine digits are refused, not cut.
        if (digits.isEmpty() || digits.size() > 8) return false;
        quint32 v = 0;
        for (const QChar c : digits) {
            const int d = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
            if (d < 0) return false;
            v = v * 16 + static_cast<quint32>(d);
        }
        out = static_cast<qint32>(v);
        return true;
    }
    bool ok = false;
    // toInt refuses trailing text and values beyond 32 bits, such as "2147483648". out is then
    // left unchanged and the readers return their default.
    const int v = t.toInt(&ok, 10);
    if (ok) out = v;
    return ok;
}

bool IniFile::parseFloat(const QString& text, double& out) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Infinities and NaN are no usable setting; treat them as not a number.
    if (!ok || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Fifteen significant digits keep 0.1 as "0.1", where seventeen would show its binary rounding. A
// value such as 1/3 can therefore read back with a tiny difference.
QString IniFile::formatFloat(double value) {
    // QString::number always uses the C locale: a point, whatever the system says.
    return QString::number(value, 'g', 15);
}
