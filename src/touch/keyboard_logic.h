#pragma once
// What a key of the on-screen keyboard does to the typed text, with no window:
// the keyboard window hands every press here and shows the outcome. The same
// rules give the preview of a key under the mouse.

#include <QChar>
#include <QList>
#include <QString>

// Full keyboard or numeric keypad.
enum TKbrType { kbAlfaNumeric = 0, kbNumeric = 1 };

// One key: what it types with Caps off (Lower) and on (Upper). Letters hold
// both cases; a two-line key holds its two characters; command keys hold none.
struct KeyboardKey {
    enum class Kind { Character, Enter, Cancel, Caps, Space, Clear, Back };
    Kind Type = Kind::Character;
    QString Upper;
    QString Lower;

    // The text on the key: the command's name, a single character, or the
    // upper character above the lower one.
    QString legend() const;

    static KeyboardKey character(QChar upper, QChar lower);
    static KeyboardKey command(Kind kind);
};

class KeyboardLogic {
public:
    // What the window does after a press.
    enum class Outcome {
        Continue,  // beep and show the typed text with the cursor mark
        Silent,    // the minus key met no number: no beep, no cursor mark until the next key
        Accepted,  // close; result() holds the accepted text
        Cancelled, // close without taking the text
    };

    explicit KeyboardLogic(TKbrType type, QChar decimalSeparator = QLatin1Char('.'));

    // The keys row by row, top row first.
    static QList<QList<KeyboardKey>> rows(TKbrType type, QChar decimalSeparator = QLatin1Char('.'));

    // The back key's legend: the left arrow of the keyboard's own font, then "Atras".
    static QString backLegend();

    // The cursor mark shown after the typed text: a shaded block in the
    // "Terminal" font, "_" in any other.
    static QString cursorMark(const QString& fontFamily);

    TKbrType type() const { return m_type; }
    void setTyped(const QString& text) { m_typed = text; }
    const QString& typed() const { return m_typed; }
    bool caps() const { return m_caps; }
    bool separatorUsed() const { return m_separatorUsed; }
    // False only after a minus key that found no number, until the next key.
    bool markShown() const { return m_markShown; }
    const QString& result() const { return m_result; }

    // Handles one key. capsDown: the Caps key's state after the press (the
    // window's toggle key decides it).
    Outcome press(const KeyboardKey& key, bool capsDown = false);

    // What a press of the key would type now, or the key's legend for a
    // command key and for every key of the numeric keypad.
    QString preview(const KeyboardKey& key) const;

    // The typed text as the window shows it, with the cursor mark.
    QString shown(const QString& mark) const;

private:
    QString charFor(const KeyboardKey& key) const;
    Outcome pressNumeric(const KeyboardKey& key);

    TKbrType m_type;
    QChar m_separator;
    QString m_typed;
    QString m_result;
    bool m_caps = false;
    bool m_separatorUsed = false;
    bool m_markShown = true;
};

// True when text is a number in the program's notation (see parseDecimalNumber).
bool isNumberText(const QString& text);
