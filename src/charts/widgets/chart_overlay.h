#pragma once
// ChartOverlay: a transparent layer over the chart for the aids that exist
// only on screen, the crosshair and the readout's arrow. It is repainted on
// its own, so moving the crosshair never redraws the plot, and nothing of it
// reaches a printout, which renders the plot alone.

#include <QLine>
#include <QRect>
#include <QWidget>

class ChartOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ChartOverlay(QWidget* chart);

    // The crosshair at point, spanning plotRect; an empty plotRect hides it.
    void setCrosshair(const QPoint& point, const QRect& plotRect);
    void hideCrosshair() { setCrosshair({}, {}); }
    bool crosshairShown() const { return !m_plot.isNull(); }

    // The readout's arrow; a null line hides it.
    void setArrow(const QLine& line);
    QLine arrow() const { return m_arrow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateCrosshairArea();

    QPoint m_point;
    QRect m_plot;
    QLine m_arrow;
};
