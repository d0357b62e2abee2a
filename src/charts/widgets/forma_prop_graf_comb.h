#pragma once
// TFormaPropGrafComb: the properties of the combined chart. Instrument by
// instrument it edits which values the chart plots, their colours and their
// vertical axis (Gcombinada), and for the whole chart the axis limits, line
// width and point markers (fields of Config), with the crosshair and the
// legend of the chart window.
//
// The instruments' choices are edited in a working copy (CopiaGcombinada)
// made at each activation; only "Aceptar" copies it back and rebuilds the
// chart. The line width is kept on closing whichever way, as the operators
// know it: a width tried and cancelled is the one the next load uses.

#include "instruments/instrument_model.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QSpinBox;
class ChartWindow;
class tsh1;
struct AppContext;

// The sample of the line width: a blue line of that width.
class LineWidthSample : public QWidget {
    Q_OBJECT
public:
    explicit LineWidthSample(QWidget* parent = nullptr);
    int lineWidth() const { return m_width; }
    void setLineWidth(int width);
    QSize sizeHint() const override { return {90, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_width = 1;
};

class TFormaPropGrafComb : public QDialog {
    Q_OBJECT
public:
    // The chart's look outside the configuration, handed in and out by edit().
    struct WindowOptions {
        bool points = true;     // "Ver puntos"
        bool crosshair = false; // "Ver cruz grande"
        bool legend = true;     // "Ver referencias"
    };

    explicit TFormaPropGrafComb(InstrumentModel& model, QWidget* parent = nullptr);
    ~TFormaPropGrafComb() override;

    // Shows the dialog for the combined chart; on accept stores every setting
    // (Gcombinada, Config fields) and rebuilds the chart
    // (chart.BotonActualizarClick()). Returns true when accepted.
    static bool edit(ChartWindow& chart, const AppContext& ctx);

    // What the chart's "Propiedades" does before showing: one line per
    // instrument (its title, as its panel shows it) and ListaGrafComb.
    void fillList();
    // The working copy, the first line selected, the Config fields, and the
    // window's own boxes from options.
    void load(const WindowOptions& options);
    // The window's own boxes as they stand.
    WindowOptions windowOptions() const;
    // Copies the working copy and the limits and markers into the model and
    // runs the rebuild (set by edit()); the dialog then closes with OK.
    void store();

    // Run by store() to rebuild the chart from the new settings.
    std::function<void()> rebuild;

    // ---- handlers ----
    void FormCreate();
    void FormActivate();
    void ListBox1DblClick();
    void VM1Click();
    void SP1Click();
    void POT1Click();
    void AL11Click();
    void AL12Click();
    void AL13Click();
    void AL14Click();
    void CLVM1Click(tsh1* swatch);
    void RadioGroup1Click();
    void EspesorVActualChange();
    void FormCloseQuery();
    void BitBtn1Click();

    // The instruments 1 to N; element 0 is not used.
    std::vector<TGcombinada> CopiaGcombinada;
    // The instrument of each line of ListBox1.
    std::vector<quint8> ListaGrafComb;

    // ---- controls ----
    QListWidget* ListBox1;
    QGroupBox* GroupBox5;
    QGroupBox* RadioGroup1;
    QRadioButton *EjeIzquierdo, *EjeDerecho;
    QCheckBox *VM1, *SP1, *POT1, *AL11, *AL12, *AL13, *AL14;
    tsh1 *CLVM1, *CLSP1, *CLPOT1, *CLAL11, *CLAL12, *CLAL13, *CLAL14;
    QGroupBox* GroupBox7;
    QSpinBox *Maximo, *Minimo;
    QGroupBox* GroupBox8;
    QSpinBox *Maximoder, *Minimoder;
    QGroupBox* GroupBox22;
    QSpinBox* EspesorVActual;
    LineWidthSample* PaintBox1;
    QCheckBox *VPuntos, *CheckCruz, *CheckBox1;
    QPushButton *BitBtn1, *BitBtn2;

    std::array<QCheckBox*, 7> valueBoxes() const;
    std::array<tsh1*, 7> swatches() const;
    // The instrument the box shows (0: none).
    int selectedInstrument() const;

protected:
    void done(int result) override;

private:
    QGroupBox* createInstrumentBox();
    QWidget* createChartBox();
    void flagClick(int value);
    TGcombinada* selected();

    InstrumentModel& m_model;
    bool m_showing = false; // ListBox1DblClick filling the boxes
};
