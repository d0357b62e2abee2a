#pragma once
// TEditKbr: a one-line edit box that opens the on-screen keyboard (TKeyboard)
// when it is clicked, or double-clicked, and takes the typed value over. A
// numeric box also checks that its text is a number.
//
// A form that wants its own change handler instead of the number check sets
// it with setChangeHandler; connecting to textChanged alone keeps the check.

#include <QFont>
#include <QLineEdit>
#include <QString>

#include <functional>

class TEditKbr : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool Numeric READ Numeric WRITE setNumeric)
    Q_PROPERTY(bool ShowKbr READ ShowKbr WRITE setShowKbr)
    Q_PROPERTY(bool AllowDblClick READ AllowDblClick WRITE setAllowDblClick)
    Q_PROPERTY(int KbrButtonSize READ KbrButtonSize WRITE setKbrButtonSize)
    Q_PROPERTY(QFont KbrFont READ KbrFont WRITE setKbrFont)
    Q_PROPERTY(int RowTag READ RowTag WRITE setRowTag)
    Q_PROPERTY(int ColTag READ ColTag WRITE setColTag)
public:
    explicit TEditKbr(QWidget* parent = nullptr);
    explicit TEditKbr(const QString& text, QWidget* parent = nullptr);

    // Numeric keypad and number check (false: full keyboard, no check).
    bool Numeric() const { return m_numeric; }
    void setNumeric(bool on);
    // Whether the box opens the keyboard at all (default true).
    bool ShowKbr() const { return m_showKbr; }
    void setShowKbr(bool on) { m_showKbr = on; }
    // Opens on a double click (true) or on a single click (false, the default).
    bool AllowDblClick() const { return m_allowDblClick; }
    void setAllowDblClick(bool on) { m_allowDblClick = on; }
    // Key size and font of the keyboard it opens (25 pixels, "Terminal").
    int KbrButtonSize() const { return m_buttonSize; }
    void setKbrButtonSize(int size);
    QFont KbrFont() const { return m_font; }
    void setKbrFont(const QFont& font) { m_font = font; }
    // Two free integers for the owner; the box does not use them.
    int RowTag() const { return m_rowTag; }
    void setRowTag(int tag);
    int ColTag() const { return m_colTag; }
    void setColTag(int tag);

    // Replaces the box's own change handler (the number check) with the form's.
    // An empty function brings the number check back.
    void setChangeHandler(std::function<void()> handler);

    // Opens the keyboard as a click would: a new keyboard with this box's text as
    // the current value and nothing typed; on "Enter" the box takes the typed
    // text. False when the box is read-only, ShowKbr is off or the keyboard
    // was cancelled.
    bool openKeyboard();

    // The number check: true when the box is not numeric, empty or holds a
    // number. Otherwise beeps, takes the focus and selects the whole text,
    // which stays as it is.
    bool checkNumber();

Q_SIGNALS:
    // A click or a double click on the box.
    void clicked();
    void doubleClicked();
    // The number check refused the text.
    void numberRejected();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void onTextChanged();

    bool m_numeric = false;
    bool m_showKbr = true;
    bool m_allowDblClick = false;
    int m_buttonSize = 25;
    QFont m_font;
    int m_rowTag = 0;
    int m_colTag = 0;
    std::function<void()> m_changeHandler;
};
