#pragma once
// TFormPropInst: the dialog in which every setting of one instrument is
// edited. Compact, it shows the recording interval and the bus address;
// expanded ("Avanzadas"), also what the poll reads and how the panel shows it
// ("Avanzadas1"), the parameter catalogue ("Avanzadas2") and the live values of
// those parameters ("Parámetros adicionales").
//
// Created once and reused: the panel's Config button calls prepare(N), shows
// it modally and calls store() after it closed. Every way of closing stores;
// a number field that holds no number in range keeps the dialog open with a
// message naming it, and nothing is stored.
//
// The files: form_prop_inst.cpp builds the window and expands and collapses
// it, form_prop_inst_pages.cpp builds the three pages, form_prop_inst_store.cpp
// loads and stores, form_prop_inst_transfer.cpp reads and writes the
// parameters on the instrument.

#include "acquisition/parameter_transfer.h"
#include "instruments/instrument_model.h"
#include "instruments/parameter_catalog.h"
#include "touch/widgets/edit_kbr.h"

#include <QDialog>
#include <QList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AcquisitionSession;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class tsh1;
struct InstrumentSettings;

// The number fields: on-screen keyboard edit boxes, keyboard off in this dialog.
using NumberEdit = TEditKbr;

class TFormPropInst : public QDialog {
    Q_OBJECT
public:
    static constexpr int DialogWidth = 467;
    static constexpr int CompactHeight = 200;
    static constexpr int ExpandedHeight = 469;
    static constexpr int ExpandedTop = 123;
    // Parameters of the catalogue, and those of them with an "S" flag.
    static constexpr int ParameterCount = ParameterCatalog::Count;
    static constexpr int ScaledParameterCount = ParameterCatalog::ScaledCount;

    TFormPropInst(InstrumentModel& model, AcquisitionSession& session, QWidget* parent = nullptr);
    ~TFormPropInst() override;

    // What the Config button does before showing: instrument number, caption
    // and hint, address, interval, the rows of "Avanzadas1" for the type; then
    // the loading of every control from the records of instrument n.
    void prepare(int n);
    // Loads the dialog from the records of instrument NumeroAparato.
    void FormActivate();
    // What the access level lets the user reach: "Avanzadas" only above
    // Operador; writing to the instrument, the advanced number fields and
    // check boxes only for Ingenieria. Operador leaves the rest as it was,
    // since it never reaches the expanded part.
    void applyAccessLevel(quint8 level);
    // The advanced number fields and check boxes the level enables.
    QList<QWidget*> advancedControls() const;
    // Stores the dialog into instrument NumeroAparato's records. False (and
    // nothing stored) when a number field is refused; the dialog's own close
    // has already told the user.
    bool store();

    InstrumentModel& model() { return m_model; }
    AcquisitionSession& session() { return m_session; }
    bool expanded() const { return m_expanded; }

    // Lays out "Parámetros adicionales": the enabled parameters, label and
    // value field, in columns.
    void LayOutTransferPage();

    // The controls of the catalogue in its order SP1 .. ST2, for the transfer.
    std::array<QCheckBox*, ParameterCount> enableBoxes() const;        // CheckSP1 .. CheckST2
    std::array<QCheckBox*, ScaledParameterCount> decimalBoxes() const; // SSP1 .. SABA2
    std::array<NumberEdit*, ScaledParameterCount> valueFields() const; // SP1 .. ABA2
    std::array<QLabel*, ParameterCount> valueLabels() const;           // LSP1 .. LST2
    // The list of parameter i (ST1, ST2); nullptr for the others.
    QComboBox* valueList(int i) const;

    // The instrument being edited.
    int NumeroAparato = 0;

    // ---- general area ----
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QSpinBox* Intervalo = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* LabelID = nullptr;
    NumberEdit* ID = nullptr;

    // ---- bottom bar ----
    QPushButton* BotonOk = nullptr;
    QPushButton* BotonAvanzadas = nullptr;
    QGroupBox* Estado = nullptr;
    QLabel* Label3 = nullptr;

    // ---- pages ----
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr; // "Avanzadas1"
    QWidget* TabSheet2 = nullptr; // "Avanzadas2"
    QWidget* TabSheet3 = nullptr; // "Parámetros adicionales"
    QScrollArea* ScrollBox1 = nullptr;

    // ---- "Avanzadas1": one row per panel element ----
    tsh1 *VaColor = nullptr, *SpColor = nullptr, *ProgColor = nullptr, *SegColor = nullptr,
         *TempColor = nullptr, *PotColor = nullptr, *A1Color = nullptr;
    tsh1 *A2ColorOff = nullptr, *A2ColorOn = nullptr, *A3ColorOff = nullptr, *A3ColorOn = nullptr,
         *A4ColorOff = nullptr, *A4ColorOn = nullptr;
    QLineEdit *NombreVA = nullptr, *NombreSP = nullptr, *NombreProg = nullptr, *NombreSeg = nullptr,
              *NombreTemp = nullptr, *NombrePot = nullptr, *NombreAl1 = nullptr,
              *NombreAL2 = nullptr, *NombreAl3 = nullptr, *NombreAl4 = nullptr;
    NumberEdit *VActual = nullptr, *SPointRd = nullptr, *ValNProg = nullptr, *ValNSeg = nullptr,
               *ValTemp = nullptr, *Pot = nullptr, *A1 = nullptr, *A2 = nullptr, *A3 = nullptr,
               *A4 = nullptr;
    NumberEdit *Sens = nullptr, *Sens2 = nullptr, *Val100Pot = nullptr, *Val100A1 = nullptr,
               *ValumbAl2 = nullptr, *ValumbAl3 = nullptr, *ValumbAl4 = nullptr;
    NumberEdit *FueraRango = nullptr, *FueraRango2 = nullptr;
    QCheckBox *CheckVA = nullptr, *CheckSPRd = nullptr, *CheckNProg = nullptr, *CheckNSeg = nullptr,
              *CheckTemp = nullptr, *CheckPOT = nullptr, *CheckAL1 = nullptr, *CheckAL2 = nullptr,
              *CheckAL3 = nullptr, *CheckAL4 = nullptr;
    QCheckBox* CRC = nullptr;

    // ---- "Avanzadas2": the parameter catalogue ----
    NumberEdit *SP1b = nullptr, *sp2b = nullptr, *AL1B = nullptr, *AL2B = nullptr, *Rs1b = nullptr,
               *rs2b = nullptr, *IN1B = nullptr, *IN2B = nullptr, *DR1B = nullptr, *DR2B = nullptr,
               *AB1B = nullptr, *AB2B = nullptr, *ABA1B = nullptr, *ABA2B = nullptr,
               *ST1B = nullptr, *ST2B = nullptr;
    QLineEdit *SP1NAME = nullptr, *SP2NAME = nullptr, *AL1NAME = nullptr, *AL2NAME = nullptr,
              *RS1NAME = nullptr, *RS2NAME = nullptr, *IN1NAME = nullptr, *IN2NAME = nullptr,
              *DR1NAME = nullptr, *DR2NAME = nullptr, *AB1NAME = nullptr, *AB2NAME = nullptr,
              *ABA1NAME = nullptr, *ABA2NAME = nullptr;
    QCheckBox *SSP1 = nullptr, *SSP2 = nullptr, *SAL1 = nullptr, *SAL2 = nullptr, *SRS1 = nullptr,
              *SRS2 = nullptr, *SIN1 = nullptr, *SIN2 = nullptr, *SDR1 = nullptr, *SDR2 = nullptr,
              *SAB1 = nullptr, *SAB2 = nullptr, *SABA1 = nullptr, *SABA2 = nullptr;
    QCheckBox *CheckSP1 = nullptr, *CheckSP2 = nullptr, *CheckAL1b = nullptr, *CheckAL2b = nullptr,
              *CheckRS1 = nullptr, *CheckRS2 = nullptr, *CheckIN1 = nullptr, *CheckIN2 = nullptr,
              *CheckDR1 = nullptr, *CheckDR2 = nullptr, *CheckAB1 = nullptr, *CheckAB2 = nullptr,
              *CheckABA1 = nullptr, *CheckABA2 = nullptr, *CheckST1 = nullptr, *CheckST2 = nullptr;

    // ---- "Parámetros adicionales": the live values ----
    NumberEdit *SP1 = nullptr, *SP2 = nullptr, *AL12 = nullptr, *AL22 = nullptr, *RS1 = nullptr,
               *RS2 = nullptr, *IN1 = nullptr, *IN2 = nullptr, *DR1 = nullptr, *DR2 = nullptr,
               *AB1 = nullptr, *AB2 = nullptr, *ABA1 = nullptr, *ABA2 = nullptr;
    QComboBox *ST1 = nullptr, *ST2 = nullptr;
    QLabel *LSP1 = nullptr, *LSP2 = nullptr, *LAL1 = nullptr, *LAL2 = nullptr, *LRS1 = nullptr,
           *LRS2 = nullptr, *LIN1 = nullptr, *LIN2 = nullptr, *LDR1 = nullptr, *LDR2 = nullptr,
           *LAB1 = nullptr, *LAB2 = nullptr, *LABA1 = nullptr, *LABA2 = nullptr, *LST1 = nullptr,
           *LST2 = nullptr;
    QPushButton* BotonRefrescar = nullptr;
    QPushButton* BotonActualizar = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label1 = nullptr;
    // Beside the bar while a transfer runs: the parameter tried, those that
    // did not answer, and the button that stops the transfer after the
    // exchange under way.
    QLabel* TransferStatus = nullptr;
    QPushButton* CancelTransfer = nullptr;

    // What a name field of "Avanzadas1" needs beside its text's advance to
    // show it whole: frame, margins and cursor.
    static int nameFieldMargins(const QLineEdit& field);

public Q_SLOTS:
    // Expands ("Avanzadas") and collapses ("Cerrar avanzadas").
    void BotonAvanzadasClick();
    // A click on a colour swatch: the colour chooser, and the swatch takes
    // the chosen colour. Stored only when the dialog closes.
    void VaColorClick(tsh1* swatch);
    void BotonRefrescarClick();  // defined in form_prop_inst_transfer.cpp
    void BotonActualizarClick(); // defined in form_prop_inst_transfer.cpp
    // A change typed into a value of "Parámetros adicionales" (SP1 .. ABA2
    // but IN1, IN2; the lists): the values are marked modified and may be
    // written.
    void SP1Change();
    // A change of IN1 or IN2, or the focus leaving IN1, IN2, DR1 or DR2: the
    // field must hold an integer from 0 to 3000, or it is refused (focused,
    // selected, a message) and the write button is disabled.
    void IN1Change(NumberEdit* field);

protected:
    // Every way of closing (OK, the close box, Escape) comes here.
    void done(int result) override;
    // Collapses and says whether the dialog may close: only when every number
    // field holds a number in range.
    bool FormCloseQuery();
    // Remembers the top the dialog returns to when it collapses.
    void showEvent(QShowEvent* event) override;

private:
    struct Avanzadas1Row {
        QLabel* label = nullptr;
        tsh1* offSwatch = nullptr; // lamps only: the colour when off
        tsh1* swatch = nullptr;
        QLineEdit* name = nullptr;
        NumberEdit* reg = nullptr;
        NumberEdit* third = nullptr;
        NumberEdit* fourth = nullptr;
        QCheckBox* read = nullptr;
        QList<QWidget*> widgets() const;
    };
    // One parameter's controls: its row of "Avanzadas2" and its value on
    // "Parámetros adicionales".
    struct CatalogueRow {
        QString parameter; // "SP1" .. "ST2"
        QLabel* label = nullptr;
        NumberEdit* address = nullptr;
        QLineEdit* name = nullptr;     // none for ST1, ST2
        QLabel* fixedName = nullptr;   // "ST1:", "ST2:" in place of the name field
        QCheckBox* decimals = nullptr; // none for ST1, ST2
        QCheckBox* enable = nullptr;
        NumberEdit* value = nullptr; // none for ST1, ST2
        QComboBox* list = nullptr;   // ST1, ST2 only
        QLabel* valueLabel = nullptr;
        QWidget* valueWidget() const;
    };
    // The named members that hold each parameter's controls, in catalogue order.
    struct CatalogueMembers {
        NumberEdit* TFormPropInst::*address;
        QLineEdit* TFormPropInst::*name;
        QCheckBox* TFormPropInst::*decimals;
        QCheckBox* TFormPropInst::*enable;
        NumberEdit* TFormPropInst::*value;
        QComboBox* TFormPropInst::*list;
        QLabel* TFormPropInst::*valueLabel;
    };
    static const std::array<CatalogueMembers, ParameterCount>& catalogueMembers();
    // Points the named members at the controls of m_catalogue.
    void bindCatalogueMembers();

    void FormCreate();
    // A number field: numeric, its keyboard switched off.
    static NumberEdit* makeNumberEdit(QWidget* parent, const QString& name);
    void makeGeneralArea();
    void makeBottomBar();
    void makePages();
    QWidget* makeAvanzadas1Page();
    QWidget* makeAvanzadas2Page();
    QWidget* makeTransferPage();
    void setTexts();
    void setHints();
    // The rows of "Avanzadas1" for a controller or a programmer.
    void arrangeRows(int type);
    // The width of a name field of "Avanzadas1" that shows the default names
    // whole, in the page's font.
    static int nameFieldWidth(const QWidget& page);
    void expand();
    void collapse();
    void setDialogHeight(int height);
    // The page "Parámetros adicionales": binds the change handlers of its
    // fields and lists, and the check made when the focus leaves IN1 .. DR2.
    void connectValueHandlers();
    // Runs fill with the page's change handlers quiet: what the program puts
    // into the fields (the clearing on loading, the values read) is no change
    // of the user's.
    void fillValues(const std::function<void()>& fill);
    // The write button follows the last check of the values, and is off
    // while a transfer runs.
    void allowWrite(bool allowed);
    // Starts a transfer: the buttons off, "Cancelar" on, a new stop flag
    // that the transfer's thread reads.
    std::shared_ptr<std::atomic<bool>> beginTransfer();
    void endTransfer();
    void cancelTransfer();
    void refuseValue(NumberEdit* field, const QString& message);
    // Reads every field; on a refusal tells the user, shows and selects the
    // field, and gives nothing.
    std::optional<InstrumentSettings> readFields();
    void showField(QWidget* field);
    // Each parameter a write sent, into the journal: old and new value and
    // whether the instrument answered.
    void journalWrite(const ParameterTransfer::WriteResult& result,
                      const ParameterTransfer::Values& values);

    InstrumentModel& m_model;
    AcquisitionSession& m_session;
    QWidget* m_bottomBar = nullptr;
    std::array<Avanzadas1Row, 10> m_rows{};
    std::array<CatalogueRow, ParameterCount> m_catalogue{};
    bool m_expanded = false;
    int m_nameWidth = 0; // of the name fields of "Avanzadas1"
    int m_rememberedTop = 0;
    bool m_fillingValues = false;
    bool m_writeAllowed = true;
    bool m_transferRunning = false;
    // The values last read from the instrument, for the journal's "before".
    std::array<QString, ParameterTransfer::Count> m_readValues{};
    std::shared_ptr<std::atomic<bool>> m_cancelTransfer; // of the transfer under way
    // A refusal is moving the focus back to its field: that move is no leaving.
    bool m_refusingValue = false;
    // The watch on the focus leaving IN1 .. DR2; ended first on destruction,
    // when the widgets' teardown moves the focus about.
    QMetaObject::Connection m_leaveWatch;
};
