/*
 * Shows the on-screen keyboard as a modal, frameless window and returns the typed text. Execute
 * makes the window when there is none, fills it through start and blocks in exec; the window's
 * constructor has by then laid out the keys from KeyboardLogic::rows. A press runs from addKey's
 * connection through KeyClick to KeyboardLogic::press, whose outcome either refreshes the text box
 * or closes the window. Aceptado carries the answer back to Execute. Positions and sizes are
 * computed from the button size and the font, with no layout manager.
 */
#include "touch/widgets/keyboard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int FrameWidth = 4;

// A key draws its legend itself, centred on the whole key: the style's text
// margins would clip a two-line legend on a small key.
class KeyButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString legend = option.text;
        // With its text emptied, the style draws only the key's frame and background, and the
        // legend is drawn once, below.
        option.text.clear();
        p.drawControl(QStyle::CE_PushButton, option);
        p.setFont(fittingFont(legend));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::ButtonText));
        QRect area = rect();
        if (isDown() || isChecked()) area.translate(1, 1);
        p.drawText(area, Qt::AlignCenter, legend);
    }

private:
    // The keyboard's font, smaller when the legend would not fit on the key
    // (two lines on a small key).
    QFont fittingFont(const QString& legend) const {
        QFont f = font();
        // Tries each size from the font's own down to 5 and stops at the first that fits; if none
        // does, 5 stays. A font sized in pixels has point size -1, skips the loop and is used as
        // it is.
        for (int size = f.pointSize(); size > 4; --size) {
            f.setPointSize(size);
            const QSize needed = QFontMetrics(f).size(0, legend);
            if (needed.width() <= width() - 2 && needed.height() <= height()) break;
        }
        return f;
    }
};

// A font set in pixels reports a point size of -1. Its pixel size then stands in, at least 1, so
// that widths and heights computed from it stay above zero.
int pointSizeOf(const QFont& font) {
    if (font.pointSize() > 0) return font.pointSize();
    return std::max(1, font.pixelSize());
}

} // namespace

// ---------------------------------------------------------------- TKeyboard

TKeyboard::TKeyboard(QObject* parent) : QObject(parent), Font(defaultFont()) {}

TKeyboard::~TKeyboard() {
    delete m_window.data();
}

QFont TKeyboard::defaultFont() {
    return QFont(QStringLiteral("Terminal"), 10);
}

// Key type, size and font are read only when the window is made, so set them before the first
// call. Resultado is both input and output: the box starts with its text, and a cancelled run
// leaves it unchanged.
bool TKeyboard::Execute() {
    if (!m_window)
        m_window = new KeyboardWindow(KbrType, ButtonSize, Font, QApplication::activeWindow());
    m_window->start(TextoActual, Resultado);
    m_window->exec();
    // The window is tested again because its parent may have been destroyed, and the window with
    // it, while exec ran.
    if (m_window && m_window->Aceptado) {
        Resultado = m_window->result();
        return true;
    }
    return false;
}

// ----------------------------------------------------------- KeyboardWindow

KeyboardWindow::KeyboardWindow(TKbrType type, int buttonSize, const QFont& font, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_logic(type),
      m_bs(std::max(buttonSize, 1)), m_font(font),
      m_mark(KeyboardLogic::cursorMark(font.family())) {
    setObjectName(QStringLiteral("KeyboardWindow"));
    setModal(true);
    setFont(m_font);
    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    if (type == kbNumeric)
        buildNumeric();
    else
        buildFull();
}

QPushButton* KeyboardWindow::addKey(const KeyboardKey& key, int left, int top, int width) {
    auto* button = new KeyButton(key.legend(), Panel);
    button->setFont(m_font);
    button->setGeometry(left, top, width, m_bs);
    // Keys never take the focus, so the Return key of a real keyboard presses nothing by chance.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->installEventFilter(this);
    // The key and its button take the same index in m_keys and m_buttons. The click handler and
    // the mouse preview find the key by that index, so the two lists must grow together and keep
    // their order.
    const int index = static_cast<int>(m_keys.size());
    m_keys.append(key);
    m_buttons.append(button);
    if (key.Type == KeyboardKey::Kind::Caps) {
        button->setCheckable(true);
        m_capsKey = button;
    }
    connect(button, &QPushButton::clicked, this, [this, index] { KeyClick(index); });
    return button;
}

int KeyboardWindow::commandKeyWidth(const KeyboardKey& key) const {
    // As many font sizes as the legend has characters, and a little more.
    return static_cast<int>(key.legend().size()) * pointSizeOf(m_font) * 105 / 100;
}

// Needs the panel's final width, so both builders set its geometry first. The font is twice the
// key font: at 10 points the height is 2.5 * 20 = 50 pixels, the same as the builders'
// previewHeight, and the two formulas must stay equal.
void KeyboardWindow::addPreviewPanel(int top) {
    QFont big = m_font;
    big.setPointSize(pointSizeOf(m_font) * 2);
    PanelTecla = new QLabel(Panel);
    PanelTecla->setObjectName(QStringLiteral("PanelTecla"));
    PanelTecla->setFont(big);
    PanelTecla->setAlignment(Qt::AlignCenter);
    PanelTecla->setFrameShape(QFrame::Panel);
    PanelTecla->setFrameShadow(QFrame::Sunken);
    const int height = static_cast<int>(std::lround(2.5 * pointSizeOf(big)));
    PanelTecla->setGeometry(0, top, Panel->width(), height);
}

void KeyboardWindow::buildNumeric() {
    const QFontMetrics fm(m_font);
    const int labelHeight = fm.height();
    const int editHeight = fm.height() + 8;
    const int left = 10;

    auto* current = new QLabel(QStringLiteral("Valor actual:"), Panel);
    current->setGeometry(left, 5, 3 * m_bs + 10, labelHeight);
    EditActual = new QLineEdit(Panel);
    EditActual->setGeometry(left, current->geometry().bottom() + 2, 3 * m_bs, editHeight);
    auto* typed = new QLabel(QStringLiteral("Valor:"), Panel);
    typed->setGeometry(left, EditActual->geometry().bottom() + 4,
                       std::max(3 * m_bs, typed->sizeHint().width()), labelHeight);
    EditNuevo = new QLineEdit(Panel);
    EditNuevo->setGeometry(left, typed->geometry().bottom() + 2, 3 * m_bs, editHeight);

    int top = EditNuevo->geometry().bottom() + 1 + 5;
    for (const QList<KeyboardKey>& row : KeyboardLogic::rows(kbNumeric)) {
        // A row of one key, such as Enter, takes the width of three.
        if (row.size() == 1) {
            addKey(row.first(), left, top, 3 * m_bs);
        } else {
            for (int i = 0; i < row.size(); ++i)
                addKey(row[i], left + i * m_bs, top, m_bs);
        }
        top += m_bs;
    }

    const int previewHeight = static_cast<int>(std::lround(2.5 * 2 * pointSizeOf(m_font)));
    // Wide enough for its labels too, which a large font would otherwise cut.
    const int width = std::max((3 * m_bs + 20) * 110 / 100,
                               left + current->sizeHint().width() + 2 * FrameWidth + 2);
    current->resize(current->sizeHint().width(), labelHeight);
    // With 25-pixel keys, a 10-point font and a line height of 12, editHeight is 20 and this gives
    // (20 + 200 + 50) * 120 / 100 = 324. The keys then end at 254 and need 254 + 50 + 8 = 312, so
    // 324 is used.
    const int formulaHeight = (editHeight + 8 * m_bs + previewHeight) * 120 / 100;
    // Large fonts on small keys would push the preview under the edge; never cut it off.
    const int height = std::max(formulaHeight, top + previewHeight + 2 * FrameWidth);
    resize(width, height);
    Panel->setGeometry(FrameWidth, FrameWidth, width - 2 * FrameWidth, height - 2 * FrameWidth);
    addPreviewPanel(Panel->height() - previewHeight);
}

void KeyboardWindow::buildFull() {
    const QFontMetrics fm(m_font);
    const int editHeight = fm.height() + 8;
    const QString currentText = QStringLiteral("Texto actual:");
    const QString typedText = QStringLiteral("       Texto:");
    const int labelWidth =
        std::max(fm.horizontalAdvance(currentText), fm.horizontalAdvance(typedText)) + 4;

    // The labels are right-aligned to one width so both boxes start at the same place
    // whatever the font; the blanks of "Texto:" did that in a fixed-width font.
    auto* current = new QLabel(currentText, Panel);
    current->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    current->setGeometry(5, 5, labelWidth, editHeight);
    EditActual = new QLineEdit(Panel);
    EditActual->setGeometry(5 + labelWidth + 4, 5, 13 * m_bs, editHeight);
    auto* typed = new QLabel(typedText, Panel);
    typed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    typed->setGeometry(5, EditActual->geometry().bottom() + 4, labelWidth, editHeight);
    EditNuevo = new QLineEdit(Panel);
    EditNuevo->setGeometry(EditActual->x(), typed->y(), 13 * m_bs, editHeight);

    int top = EditNuevo->geometry().bottom() + 1 + 5;
    int rightEdge = 0;
    const QList<QList<KeyboardKey>> rows = KeyboardLogic::rows(kbAlfaNumeric);
    for (int r = 0; r < rows.size(); ++r) {
        // Each row starts half a key further right than the one above it.
        int left = m_bs + r * m_bs / 2;
        for (const KeyboardKey& key : rows[r]) {
            int width = m_bs;
            if (key.Type == KeyboardKey::Kind::Space)
                width = 6 * m_bs;
            else if (key.Type != KeyboardKey::Kind::Character)
                width = commandKeyWidth(key);
            QPushButton* button = addKey(key, left, top, width);
            // Back ends the first row: 25 + 13 * 25 + 63 = 413 with 25-pixel keys at 10 points,
            // which makes the window 454 wide unless the text boxes need more.
            if (key.Type == KeyboardKey::Kind::Back) rightEdge = button->geometry().right() + 1;
            left += width;
        }
        top += m_bs;
    }

    const int previewHeight = static_cast<int>(std::lround(2.5 * 2 * pointSizeOf(m_font)));
    const int boxesRight = EditActual->geometry().right() + 1 + 5;
    const int width = std::max(rightEdge * 110 / 100, boxesRight + 2 * FrameWidth);
    const int formulaHeight = (editHeight + 6 * m_bs + previewHeight) * 110 / 100;
    const int height = std::max(formulaHeight, top + previewHeight + 2 * FrameWidth);
    resize(width, height);
    Panel->setGeometry(FrameWidth, FrameWidth, width - 2 * FrameWidth, height - 2 * FrameWidth);
    addPreviewPanel(Panel->height() - previewHeight);
}

void KeyboardWindow::start(const QString& current, const QString& typed) {
    // Execute reads this flag, not the dialog's result code, so each way of cancelling has to set
    // it to false.
    Aceptado = true;
    EditActual->setReadOnly(true);
    QPalette aqua = EditActual->palette();
    aqua.setColor(QPalette::Base, QColor(0, 255, 255));
    aqua.setColor(QPalette::Text, Qt::black);
    EditActual->setPalette(aqua);
    EditActual->setText(current);
    // The typed text changes only through the keys.
    EditNuevo->setReadOnly(true);
    m_logic.setTyped(typed);
    refreshTyped();
    PanelTecla->clear();
    // Always in the middle of the screen the program is on.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    if (screen) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

// Looks a key up by its whole legend: "Q" for the letter, "!" and "1" with a line break between
// them for a two-line key. Returns null when no key has it.
QPushButton* KeyboardWindow::key(const QString& legend) const {
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_keys[i].legend() == legend) return m_buttons[i];
    return nullptr;
}

void KeyboardWindow::refreshTyped() {
    EditNuevo->setText(m_logic.shown(m_mark));
}

void KeyboardWindow::KeyClick(int index) {
    if (index < 0 || index >= m_keys.size()) return;
    // clicked comes after a checkable button has toggled, so this is already the new Caps state.
    // The keypad has no Caps key, hence the null test.
    const bool capsDown = m_capsKey && m_capsKey->isChecked();
    switch (m_logic.press(m_keys[index], capsDown)) {
    case KeyboardLogic::Outcome::Accepted:
        Aceptado = true;
        accept();
        return;
    case KeyboardLogic::Outcome::Cancelled:
        Aceptado = false;
        done(QDialog::Rejected);
        return;
    case KeyboardLogic::Outcome::Silent:
        // The missing beep tells the user that minus was refused, and the refresh takes the cursor
        // mark away.
        refreshTyped();
        return;
    case KeyboardLogic::Outcome::Continue:
        QApplication::beep();
        refreshTyped();
        return;
    }
}

bool KeyboardWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // The cast serves only the comparison with the stored buttons; any other watched object
        // gives -1.
        const int index = static_cast<int>(m_buttons.indexOf(static_cast<QPushButton*>(watched)));
        // The filters are installed before addPreviewPanel makes the label, so PanelTecla can
        // still be null.
        if (index >= 0 && PanelTecla) {
            PanelTecla->setText(event->type() == QEvent::Enter ? m_logic.preview(m_keys[index])
                                                               : QString());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void KeyboardWindow::closeEvent(QCloseEvent* event) {
    // Closed by the window system (close box, key combination): as "Cancelar".
    Aceptado = false;
    QDialog::closeEvent(event);
}

void KeyboardWindow::reject() {
    // Escape on a real keyboard: as "Cancelar".
    Aceptado = false;
    QDialog::reject();
}

void KeyboardWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 255));
    const QRect r = rect();
    // Panel is inset by FrameWidth on each side, so these strips stay uncovered; change the inset
    // and the strips together.
    p.drawRect(0, 0, r.width(), FrameWidth);
    p.drawRect(0, r.height() - FrameWidth, r.width(), FrameWidth);
    p.drawRect(0, 0, FrameWidth, r.height());
    p.drawRect(r.width() - FrameWidth, 0, FrameWidth, r.height());
}
