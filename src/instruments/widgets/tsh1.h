#pragma once
// tsh1: a clickable colour swatch, a small rounded rectangle filled with the
// colour it stands for. It only reports clicks; whoever owns it opens the
// colour chooser and sets the new colour.

#include <QColor>
#include <QWidget>

class tsh1 : public QWidget {
    Q_OBJECT
public:
    explicit tsh1(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // The colour as the model stores it (24 bits, red in the low byte).
    qint32 storedColor() const;
    void setStoredColor(qint32 color);

    QSize sizeHint() const override { return {20, 20}; }

Q_SIGNALS:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor m_color{Qt::white};
};
