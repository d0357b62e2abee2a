#pragma once
// TFormaPropGraf: the properties of one instrument chart. It edits two kinds
// of settings: the look of that chart window (page bar, title, grid, legend,
// background), which lives as long as the window does, and the instrument's
// chart settings in Gindividual[N] (colours, shown series, alarm levels, axis
// limits, line width, automatic update), which the configuration keeps.
//
// The chart window's "Propiedades" (and a double-click on the chart) calls
// edit(): the dialog is made for that opening, loads the window and the
// settings, and on "Aceptar" checks every number field first, then applies
// everything and reloads the chart. A refused field keeps the dialog open
// with a message naming it, and nothing is applied.

#include "touch/widgets/edit_kbr.h"

#include <QDialog>
#include <QString>

#include <array>
#include <optional>

class InstrumentModel;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class ChartWindow;
class tsh1;
struct AppContext;

class TFormaPropGraf : public QDialog {
    Q_OBJECT
public:
    // The largest line width offered; wider lines hide the readings beside them.
    static constexpr int MaxLineWidth = 10;
    // The axis limits a field may hold, either sign.
    static constexpr double MaxAxisLimit = 1e9;

    TFormaPropGraf(InstrumentModel& model, QWidget* parent = nullptr);
    ~TFormaPropGraf() override;

    // What the chart's "Propiedades" does: prepares the dialog for chart, the
    // chart of instrument n, and shows it modally. True when it was accepted
    // (everything applied and the chart reloading).
    static bool edit(ChartWindow& chart, int n, const AppContext& ctx);

    // Caption "Propiedades. " + the chart's caption, the seven value labels
    // from the instrument's names, Tag := n; then the loading of every
    // control (FormActivate).
    void prepare(ChartWindow& chart, int n);
    // The chart window and its instrument's settings into the controls.
    void FormActivate();

    // ---- handlers ----
    // Checks the number fields, applies everything and closes with OK; a
    // refused field shows its message and the dialog stays open.
    void BotonAceptarClick();
    void BotonCancelarClick();
    void BotonFuenteClick();
    void BotonColorFondoClick();
    void BotonGradiente1Click();
    void BotonGradiente2Click();
    void ColoresClick(tsh1* swatch);
    void CheckColorFondoClick();
    void EspesorLineaChange();
    void MaximoTempChange(TEditKbr* field);

    // The instrument number N.
    int Tag = 0;
    // The chart window being edited (null before prepare()).
    ChartWindow* chart() const { return m_chart; }

    // ---- controls ----
    QGroupBox* GroupBox1;
    QCheckBox *CheckPaginas, *CheckGrilla, *CheckLegend, *CheckActualizar;
    TEditKbr* EspesorLinea;
    QLabel* Label1;
    QGroupBox* GroupBox3;
    tsh1 *SValorMedido, *SSetPoint, *SPotencia, *SAlarma1, *SAlarma2, *SAlarma3, *SAlarma4;
    QLabel *Label2, *Label3, *Label13, *Label4, *Label5, *Label6, *Label7;
    QCheckBox *CheckValorM, *CheckSetP, *CheckPot, *CheckAl1, *CheckAl2, *CheckAl3, *CheckAl4;
    QLabel* Label14;
    QSpinBox *PosAl1, *PosAl2, *PosAl3, *PosAl4;
    QGroupBox* GroupBox2;
    QPlainTextEdit* Edit1;
    QPushButton* BotonFuente;
    QCheckBox* CheckTitulo;
    QGroupBox* GroupBox4;
    QCheckBox* CheckGradiente;
    tsh1* SColorSup;
    QPushButton* BotonGradiente1;
    tsh1* SColorInf;
    QPushButton* BotonGradiente2;
    QCheckBox* CheckColorFondo;
    tsh1* SColorFondo;
    QPushButton* BotonColorFondo;
    QGroupBox* GroupBox5;
    QLabel *Label9, *Label11;
    TEditKbr *MaximoTemp, *maximoAl;
    QGroupBox* GroupBox6;
    QLabel *Label10, *Label12;
    TEditKbr *Minimotemp, *MinimoAl;
    QPushButton *BotonAceptar, *BotonCancelar;

    // The seven series rows in series order (measured value .. alarm 4).
    std::array<tsh1*, 7> seriesSwatches() const;
    std::array<QCheckBox*, 7> seriesBoxes() const;
    std::array<QLabel*, 7> seriesLabels() const;
    std::array<QSpinBox*, 4> alarmLevels() const;

private:
    void FormCreate();
    QGroupBox* createOptions();
    QGroupBox* createSeries();
    QGroupBox* createTitle();
    QGroupBox* createBackground();
    void createLimits();
    // Opens the colour dialog from swatch's colour; on OK the swatch takes it.
    void chooseColor(tsh1* swatch);
    // The number fields read and checked; the first refused one is shown
    // with its message and nothing is returned.
    struct Numbers {
        int lineWidth = 1;
        double maximoTemp = 0, minimoTemp = 0, maximoAl = 0, minimoAl = 0;
    };
    std::optional<Numbers> readNumbers();
    void refuse(TEditKbr* field, const QString& message);

    InstrumentModel& m_model;
    ChartWindow* m_chart = nullptr;
};

// A limit text as the dialog shows it: "." decimals, up to 15 significant
// digits, no trailing zeros (500, 12.5).
QString chartLimitText(double value);
