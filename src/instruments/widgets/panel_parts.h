#pragma once
// Building blocks of the instrument panel's front plate: the sunken digit
// display, the titled frame, the fonts and the pictures of the buttons.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QString>

// A sunken, fixed-size display with a dark grey background and bright digits
// in the bold display font. Text that would not fit is drawn in a smaller size
// rather than cut off.
class TDisplay : public QFrame {
    Q_OBJECT
public:
    explicit TDisplay(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor color() const { return m_color; }
    void setColor(const QColor& c);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a);

    static QColor background() { return QColor(63, 63, 63); }

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString m_text;
    QColor m_color{Qt::green};
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The panel's title frame: an etched frame on a silver face with the title in
// its own colour, painted here so that it looks the same under every style.
class Frame : public QGroupBox {
    Q_OBJECT
public:
    explicit Frame(QWidget* parent = nullptr);
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor& c);

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QColor m_titleColor;
};

// The bold monospace digit font standing in for the instrument display font.
QFont displayFont(int pixelSize);
// A font of the given family list (empty: a sans serif), size in pixels, bold or not.
QFont pixelFont(const QStringList& families, int pixelSize, bool bold);
// The system's active-caption colour, as the title of an enabled panel shows.
QColor activeTitleColor();

// Pictures of the table, properties and fault-reset buttons.
QIcon tableIcon();
QIcon configIcon();
QIcon resetIcon();
