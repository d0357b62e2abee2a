#pragma once
// TGrafForm: the chart of one instrument's recorded readings against time,
// cut into pages of a user-chosen length, with a live append of every new
// reading, zoom, a value readout, a crosshair and point markers.

#include <QWidget>

class QCloseEvent;
class QMdiArea;
struct AppContext;
struct StoredReading;

class TGrafForm : public QWidget {
    Q_OBJECT
public:
    TGrafForm(const AppContext& ctx, int n, QWidget* parent = nullptr);
    ~TGrafForm() override;

    // The opening sequence for instrument n, from its table window's
    // "Graficar": shows the window as an MDI child of area (top-level when
    // area is null), captions from tableCaption, starts the full load and
    // sets ChartOpen[n].
    static TGrafForm* open(const AppContext& ctx, int n, const QString& tableCaption,
                           QMdiArea* area);

    int Tag() const { return m_n; }
    // Full load of the instrument's table; runs in steps and returns at once.
    void BotonActualizarClick();
    // Live append of a reading just stored for this instrument.
    void ActualizarGrafico(const StoredReading& r);
    // Ends a running full load now, silently.
    void stopLoading();
    bool loading() const;
    // Closes the window the way its close box does.
    void closeChart();

signals:
    // Once, when the window closes; ChartOpen[n] is already cleared.
    void closed(int n);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const AppContext& m_ctx;
    int m_n = 0;
    bool m_closedSent = false;
};
