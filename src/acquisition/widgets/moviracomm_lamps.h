#pragma once
// TMoviraCommLamps: the painted face of the serial-link component ModComm1 —
// a 96 x 36 plate with the Tx, Rx and Al lamps. It repaints synchronously on
// every lampsChanged() (repaint(), not update()), so the lamps change while the
// GUI thread is blocked in a transaction; it shows or hides itself as the
// component's Visible property says. It also shows the component's port
// warnings (OpenPort) in a warning box captioned "Atención"; nobody else needs
// to connect portWarning for that.

#include "acquisition/serial_link.h"

#include <QPointer>
#include <QWidget>

class QPainter;

class TMoviraCommLamps : public QWidget {
    Q_OBJECT
public:
    explicit TMoviraCommLamps(TMoviraComm* comm, QWidget* parent = nullptr);

    TMoviraComm* comm() const { return m_comm; }

    // Draws the plate with the given lamp states, with the painter's origin at
    // the control's top-left corner (the widget, or an image in tests).
    static void Paint(QPainter& painter, bool tx, bool rx, bool al);

    static constexpr int Width = 96;
    static constexpr int Height = 36;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void lampsChanged();
    void portWarning(const QString& text);

    QPointer<TMoviraComm> m_comm;
};
