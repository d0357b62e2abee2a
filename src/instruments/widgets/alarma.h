#pragma once
// TAlarma: a round signal lamp that can flash. The instrument panel uses four
// of them (15 x 15, LED style): the communication lamp and alarms 2 to 4.
//
// Flashing: once started the lamp keeps its colour for FlashOn ms, then shows
// FlashColor for FlashOff ms and FlashOffColor for FlashOn ms, alternately.
// Stopping brings back the colour it had when flashing started, or the last
// colour set through setForeColor since then.

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>

class QTimer;

enum TAlarmType { taLed, taLamp, taSound };

// Where the LED style paints, for a lamp of the given size and pen width. The
// boxes are corner to corner, both corners inside the drawing.
struct LedGeometry {
    QRect Ring;                  // ring filled with BackColor
    QRect Lamp;                  // lamp filled with ForeColor
    std::array<QPoint, 3> Glint; // glint triangle
    QPoint NumberPos;            // top-left of the tag number
};
LedGeometry ledGeometry(int width, int height, int penWidth);

// p % of v rounded to the nearest integer, halves to even.
int roundedPercent(int p, int v);

class TAlarma : public QWidget {
    Q_OBJECT
public:
    explicit TAlarma(QWidget* parent = nullptr);

    QPen Pen() const { return m_pen; }
    void setPen(const QPen& pen);
    TAlarmType AlarmaType() const { return m_type; }
    void setAlarmaType(TAlarmType type);
    bool Flash() const { return m_flash; }
    void setFlash(bool flash);
    int FlashOn() const { return m_flashOn; }
    void setFlashOn(int ms);
    int FlashOff() const { return m_flashOff; }
    void setFlashOff(int ms);
    QColor ForeColor() const { return m_fore; }
    void setForeColor(const QColor& c);
    QColor BackColor() const { return m_back; }
    void setBackColor(const QColor& c);
    QColor FlashColor() const { return m_flashColor; }
    void setFlashColor(const QColor& c);
    QColor FlashOffColor() const { return m_flashOffColor; }
    void setFlashOffColor(const QColor& c);

    // The owned brush. Changing it repaints the lamp.
    QBrush Brush() const { return m_brush; }
    void setBrush(const QBrush& brush);

    // A tag other than 0 is painted on the LED as a number.
    int Tag() const { return m_tag; }
    void setTag(int tag);

    // The colour flashing returns to, and the colour of the glint.
    QColor savedColor() const { return m_saved; }
    QColor glintColor() const { return m_glint; }

Q_SIGNALS:
    // Painting found that the enabled state changed since the last painting.
    void OnChange();
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Timer1Timer();
    void Timer2Timer();
    void paintLed(QPainter& p);
    void paintLamp(QPainter& p);

    QPen m_pen{Qt::black, 1, Qt::SolidLine};
    QBrush m_brush{Qt::white, Qt::SolidPattern};
    TAlarmType m_type = taLed;
    bool m_flash = false;
    int m_flashOn = 500;
    int m_flashOff = 500;
    QColor m_fore{255, 255, 0};
    QColor m_back{Qt::white};
    QColor m_flashColor{Qt::red};
    QColor m_flashOffColor{128, 128, 128};
    QColor m_saved{255, 255, 0};
    QColor m_glint{Qt::white};
    bool m_enabledSeen = true;
    int m_tag = 0;
    QTimer* m_timer1 = nullptr;
    QTimer* m_timer2 = nullptr;
};
