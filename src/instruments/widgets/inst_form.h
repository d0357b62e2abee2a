#pragma once
// TInstForm: the "Instrumentos" window, holding nothing but the instrument
// panels, tiled left to right in rows under a vertical scroll bar.
//
// Panels are looked up by number at the moment of use (panel(n)); nobody keeps
// a panel pointer across an add or a remove. Adding and removing run on the
// GUI thread, as does every poll, so they never overlap one; the worker itself
// touches no array and no panel (see acquisition/acquisition.h).

#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"

#include <QPoint>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <vector>

class AcquisitionSession;
class TFormaInstP;
class TFormPropInst;
class WindowRegistry;

class TInstForm : public QScrollArea {
    Q_OBJECT
public:
    TInstForm(InstrumentModel& model, AcquisitionSession& session, QWidget* parent = nullptr);

    // Builds the panels of instruments 1 to CantidadAparatos - 1 and clears
    // CargandoConfig. Call once, after the window has its size.
    void FormCreate();
    // Adds instrument number CantidadAparatos of the given type and its panel.
    // Does nothing when 20 instruments exist.
    void AparatoCreate(int type);
    // Removes the last instrument and destroys its panel; returns its number,
    // or 0 when there is none. Its recorded rows are not touched here.
    int RemoveLast();
    // After removing instrument M: asks whether its recorded values are to be
    // deleted and, on Yes, deletes them through DeleteValues (when set) and
    // closes its open table window. An error of the delete propagates.
    void AskToDelete(int m);

    // The panel of instrument n, or nullptr when there is none.
    TFormaInstP* panel(int n) const;
    // HabilitarModulo of panel n, when it exists.
    void HabilitarModulo(int n, bool enable);

    // Width the tiling fills: the window's inner width, leaving room for the
    // vertical scroll bar so that it never covers a panel.
    int usableWidth() const;
    // The tiling cursor: where the next panel goes (ProximaX, ProximaY), and
    // where the last full row ended (FinFila).
    QPoint nextPanelAt() const { return {ProximaX, ProximaY}; }
    int rowEnd() const { return FinFila; }

    // Deletes every recorded row of instrument n. Set by the main window while
    // a database is open; empty otherwise.
    std::function<void(int)> DeleteValues;
    // Where the open table windows are found (the panels' too); none: no
    // table window is ever closed from here.
    void setWindowRegistry(WindowRegistry* windows);

signals:
    // A panel's table button: open the table window of instrument n.
    void tableRequested(int n, const QString& title);

private:
    TFormaInstP* makePanel(int n);
    void closeTableWindow(int m);
    void fitContents();
    // Closes the row when the next panel would not fit.
    void closeRowIfFull();

    InstrumentModel& m_model;
    AcquisitionSession& m_session;
    QWidget* m_contents = nullptr;
    // The properties dialog, created with the window and reused by every panel.
    TFormPropInst* m_properties = nullptr;
    std::vector<QPointer<TFormaInstP>> m_panels; // index = instrument number
    WindowRegistry* m_windows = nullptr;
    // The tiling cursor: where the next panel goes, and where the last full
    // row ended (removing a panel at a row's start goes back to it).
    qint32 ProximaX = 0, ProximaY = 0;
    qint32 FinFila = 0;
};
