#pragma once
// TGauge: a horizontal bar gauge without text, as the panel shows the output
// power and alarm 1. The bar fills Progress / MaxValue of the inner width.

#include <QColor>
#include <QWidget>

class TGauge : public QWidget {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return m_progress; }
    void setProgress(int v);
    int MaxValue() const { return m_max; }
    void setMaxValue(int v);
    QColor ForeColor() const { return m_fore; }
    void setForeColor(const QColor& c);
    QColor BackColor() const { return m_back; }
    void setBackColor(const QColor& c);

    // Width in pixels of the filled part inside a border of one pixel; a
    // progress outside 0..MaxValue is drawn clamped, a MaxValue of 0 or less
    // draws nothing.
    static int barWidth(int progress, int maximum, int innerWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_progress = 0;
    int m_max = 255;
    QColor m_fore{255, 255, 0};
    QColor m_back{128, 128, 128};
};
