#pragma once
// TKeyboard: the on-screen keyboard for touch screens. It has no window until
// Execute shows one, modal and centred on the screen: a numeric keypad or a
// full keyboard of large keys that type a new value with a finger or the mouse.

#include "touch/keyboard_logic.h"

#include <QDialog>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class KeyboardWindow;

class TKeyboard : public QObject {
    Q_OBJECT
    Q_PROPERTY(int KbrType READ kbrTypeValue WRITE setKbrTypeValue)
    Q_PROPERTY(int ButtonSize MEMBER ButtonSize)
    Q_PROPERTY(QFont Font MEMBER Font)
    Q_PROPERTY(QString Resultado MEMBER Resultado)
    Q_PROPERTY(int Top MEMBER Top)
    Q_PROPERTY(int Left MEMBER Left)
public:
    explicit TKeyboard(QObject* parent = nullptr);
    ~TKeyboard() override;

    TKbrType KbrType = kbAlfaNumeric;
    int ButtonSize = 25;
    QFont Font;        // "Terminal" unless set
    QString Resultado; // in: the text to start from; out: the accepted text
    int Top = 0;       // kept with the component; the window is always centred
    int Left = 0;
    QString TextoActual; // the current value, shown read-only above the typed text

    // Shows the keyboard modally; true when it was closed with "Enter", and
    // then Resultado holds the accepted text.
    bool Execute();

    // The window of the last Execute (built on the first one), for tests.
    KeyboardWindow* window() const { return m_window; }

    // The keyboard's default font.
    static QFont defaultFont();

private:
    int kbrTypeValue() const { return KbrType; }
    void setKbrTypeValue(int v) { KbrType = v == kbNumeric ? kbNumeric : kbAlfaNumeric; }

    QPointer<KeyboardWindow> m_window;
};

// The keyboard's window: a frameless blue-edged box with the current value,
// the typed text, the keys and the key preview along the bottom.
class KeyboardWindow : public QDialog {
    Q_OBJECT
public:
    KeyboardWindow(TKbrType type, int buttonSize, const QFont& font, QWidget* parent = nullptr);

    // Starts a showing: the current value, the text to start from, Caps off,
    // no separator typed.
    void start(const QString& current, const QString& typed);

    bool Aceptado = true;
    QString result() const { return m_logic.result(); }
    TKbrType type() const { return m_logic.type(); }

    // ---- parts ----
    QLineEdit* EditActual = nullptr;
    QLineEdit* EditNuevo = nullptr;
    QLabel* PanelTecla = nullptr;
    QWidget* Panel = nullptr;

    // The key with this legend, or null.
    QPushButton* key(const QString& legend) const;
    QList<QPushButton*> keys() const { return m_buttons; }

    // Every key runs this handler.
    void KeyClick(int index);
    // Escape on a real keyboard: as "Cancelar".
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildNumeric();
    void buildFull();
    QPushButton* addKey(const KeyboardKey& key, int left, int top, int width);
    int commandKeyWidth(const KeyboardKey& key) const;
    void addPreviewPanel(int top);
    void refreshTyped();

    KeyboardLogic m_logic;
    QList<KeyboardKey> m_keys;
    QList<QPushButton*> m_buttons;
    QPushButton* m_capsKey = nullptr;
    int m_bs;
    QFont m_font;
    QString m_mark;
};
