/*
 * Holds the on-screen keyboard's rules without any window. rows gives the keys to lay out, and
 * press takes one of them, changes the typed text or the Caps state and returns an Outcome telling
 * the window whether to go on, accept or cancel. The typed text, Caps and the separator flag live
 * in one KeyboardLogic from press to press. Keypad characters take their own path through
 * pressNumeric.
 */
#include "touch/keyboard_logic.h"

#include "instruments/setpoint_value.h"

namespace {

// The full keyboard sizes its command keys, Space apart, by the length of these texts, so a longer
// word widens its key.
const QString EnterLegend = QStringLiteral("Enter");
const QString CancelLegend = QStringLiteral("Cancelar");
const QString CapsLegend = QStringLiteral("Caps");
const QString SpaceLegend = QStringLiteral("Espacio");
const QString ClearLegend = QStringLiteral("Borrar");

// Pairs the strings by position: "QW" and "qw" give Q/q and W/w. Only uppers is tested for its
// end, so lowers must be at least as long.
QList<KeyboardKey> characters(const char* uppers, const char* lowers) {
    QList<KeyboardKey> keys;
    for (int i = 0; uppers[i] != '\0'; ++i)
        keys.append(KeyboardKey::character(QLatin1Char(uppers[i]), QLatin1Char(lowers[i])));
    return keys;
}

} // namespace

KeyboardKey KeyboardKey::character(QChar upper, QChar lower) {
    return KeyboardKey{Kind::Character, QString(upper), QString(lower)};
}

KeyboardKey KeyboardKey::command(Kind kind) {
    return KeyboardKey{kind, {}, {}};
}

QString KeyboardKey::legend() const {
    switch (Type) {
    case Kind::Enter:
        return EnterLegend;
    case Kind::Cancel:
        return CancelLegend;
    case Kind::Caps:
        return CapsLegend;
    case Kind::Space:
        return SpaceLegend;
    case Kind::Clear:
        return ClearLegend;
    case Kind::Back:
        return KeyboardLogic::backLegend();
    case Kind::Character:
        break;
    }
    // A letter shows its capital only; a two-line key its upper over its lower character.
    if (Upper == Lower || Upper == Lower.toUpper()) return Upper;
    return Upper + QLatin1Char('\n') + Lower;
}

KeyboardLogic::KeyboardLogic(TKbrType type, QChar decimalSeparator)
    : m_type(type), m_separator(decimalSeparator) {}

QString KeyboardLogic::backLegend() {
    // The old bitmap font drew character 27 as a left arrow; Unicode has the arrow itself.
    return QString(QChar(0x2190)) + QStringLiteral("Atras");
}

QString KeyboardLogic::cursorMark(const QString& fontFamily) {
    // Character 0xB2 of the OEM code page, the dark shade block.
    if (fontFamily.compare(QStringLiteral("Terminal"), Qt::CaseInsensitive) == 0)
        return QString(QChar(0x2593));
    return QStringLiteral("_");
}

// Pass the separator given to the constructor here as well: pressNumeric knows the separator key
// only by comparing its character, and would append a different one like a digit.
QList<QList<KeyboardKey>> KeyboardLogic::rows(TKbrType type, QChar decimalSeparator) {
    using K = KeyboardKey::Kind;
    if (type == kbNumeric) {
        return {
            characters("789", "789"),
            characters("456", "456"),
            characters("123", "123"),
            {KeyboardKey::character(QLatin1Char('0'), QLatin1Char('0')),
             KeyboardKey::character(decimalSeparator, decimalSeparator),
             KeyboardKey::character(QLatin1Char('-'), QLatin1Char('-'))},
            {KeyboardKey::command(K::Enter)},
            {KeyboardKey::command(K::Cancel)},
            {KeyboardKey::command(K::Clear)},
        };
    }
    QList<KeyboardKey> row1 = characters("~!@#$%^&*()_+", "`1234567890-=");
    row1.append(KeyboardKey::command(K::Back));
    QList<KeyboardKey> row2 = characters("QWERTYUIOP[]", "qwertyuiop{}");
    row2.append(KeyboardKey::command(K::Caps));
    QList<KeyboardKey> row3 = characters("ASDFGHJKL", "asdfghjkl");
    // characters() reads a literal byte by byte, and Ñ takes two bytes in UTF-8, so this key is
    // made from code points.
    row3.append(KeyboardKey::character(QChar(0x00D1), QChar(0x00F1))); // Ñ over ñ
    row3.append(characters(";\"", ":'"));
    row3.append(KeyboardKey::command(K::Enter));
    QList<KeyboardKey> row4 = characters("ZXCVBNM<>?|", "zxcvbnm,./\\");
    QList<KeyboardKey> row5 = {KeyboardKey::command(K::Space), KeyboardKey::command(K::Cancel),
                               KeyboardKey::command(K::Clear)};
    return {row1, row2, row3, row4, row5};
}

QString KeyboardLogic::charFor(const KeyboardKey& key) const {
    return m_caps ? key.Upper : key.Lower;
}

QString KeyboardLogic::preview(const KeyboardKey& key) const {
    if (m_type == kbNumeric || key.Type != KeyboardKey::Kind::Character) return key.legend();
    return charFor(key);
}

QString KeyboardLogic::shown(const QString& mark) const {
    // The mark joins a copy for display only, so the accepted text does not carry it.
    return m_markShown ? m_typed + mark : m_typed;
}

KeyboardLogic::Outcome KeyboardLogic::press(const KeyboardKey& key, bool capsDown) {
    using K = KeyboardKey::Kind;
    m_markShown = true;
    switch (key.Type) {
    case K::Enter:
        // Enter on an empty keypad gives "0", so the keypad never accepts empty text; the full
        // keyboard does.
        m_result = (m_type == kbNumeric && m_typed.isEmpty()) ? QStringLiteral("0") : m_typed;
        return Outcome::Accepted;
    case K::Cancel:
        return Outcome::Cancelled;
    case K::Caps:
        m_caps = capsDown;
        return Outcome::Continue;
    case K::Space:
        m_typed.append(QLatin1Char(' '));
        return Outcome::Continue;
    case K::Clear:
        m_typed.clear();
        // Cleared with the text, or the next number could not take a separator.
        m_separatorUsed = false;
        return Outcome::Continue;
    case K::Back:
        m_typed.chop(1);
        return Outcome::Continue;
    case K::Character:
        break;
    }
    if (m_type == kbNumeric) return pressNumeric(key);
    m_typed.append(charFor(key));
    return Outcome::Continue;
}

KeyboardLogic::Outcome KeyboardLogic::pressNumeric(const KeyboardKey& key) {
    const QString c = key.Lower;
    // Minus flips the sign of the whole number instead of adding a character: "12.5" becomes
    // "-12.5", and the next press gives "12.5" again. Empty text is no number, so it stays and the
    // outcome is Silent.
    if (c == QStringLiteral("-")) {
        QString plain = m_typed;
        plain.replace(m_separator, QLatin1Char('.'));
        // The text the keypad builds is digits, one separator and a leading sign only.
        bool ok = isNumberText(plain) && !plain.contains(QLatin1Char('e'), Qt::CaseInsensitive);
        const double value = ok ? plain.toDouble(&ok) : 0.0;
        if (!ok) {
            m_markShown = false;
            return Outcome::Silent;
        }
        // The shortest general form with 15 significant digits; never "-0".
        QString negated = value == 0.0 ? QStringLiteral("0") : QString::number(-value, 'g', 15);
        negated.replace(QLatin1Char('.'), m_separator);
        m_typed = negated;
    } else if (c == QString(m_separator)) {
        if (!m_separatorUsed) m_typed.append(m_separator);
        m_separatorUsed = true;
    } else {
        m_typed.append(c);
    }
    // A separator typed first turns "." into "0.", and a 5 after it gives "0.5".
    if (m_typed.startsWith(m_separator)) m_typed.prepend(QLatin1Char('0'));
    return Outcome::Continue;
}

// The keypad's minus and TEditKbr's check share this test, so both agree on what a number is.
bool isNumberText(const QString& text) {
    return parseDecimalNumber(text).has_value();
}
