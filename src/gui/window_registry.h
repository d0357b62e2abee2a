#pragma once
// The data windows that are open, for the commands that must find one again
// (a panel's table button raises the open table instead of making a second,
// removing an instrument closes its table). A window enters itself when it
// has opened and leaves when it closes; a destroyed window leaves by itself.
// GUI thread only. Windows that follow the recording do not need this: they
// connect to the acquisition session's signals themselves.

#include "instruments/settings_records.h"

#include <QPointer>
#include <QWidget>

#include <array>

class WindowRegistry {
public:
    // The open table window of instrument n (TableWindows[n]), or null.
    QWidget* tableWindow(int n) const { return valid(n) ? TableWindows[idx(n)].data() : nullptr; }
    // Enters (or, with null, clears: the panel's Activafalse step) the table window of n.
    void setTableWindow(int n, QWidget* window) {
        if (valid(n)) TableWindows[idx(n)] = window;
    }

    // The open chart window of instrument n (ChartOpen[n] when not null).
    QWidget* chartWindow(int n) const { return valid(n) ? m_charts[idx(n)].data() : nullptr; }
    bool ChartOpen(int n) const { return chartWindow(n) != nullptr; }
    void setChartWindow(int n, QWidget* window) {
        if (valid(n)) m_charts[idx(n)] = window;
    }

    // The combined table window and the combined chart window.
    QPointer<QWidget> VentanaTablaComb;
    QPointer<QWidget> VentanaGrafComb;

private:
    static bool valid(int n) { return n >= 1 && n <= MaxInstruments; }
    static std::size_t idx(int n) { return static_cast<std::size_t>(n); }
    std::array<QPointer<QWidget>, MaxInstruments + 1> TableWindows;
    std::array<QPointer<QWidget>, MaxInstruments + 1> m_charts;
};
