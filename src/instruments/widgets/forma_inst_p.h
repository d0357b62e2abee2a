#pragma once
// TFormaInstP: the panel of one instrument, drawn like the instrument's front
// plate. It shows what the poll reads and lets the operator write the set
// point, the output power and the program of the instrument.
//
// The run-time state the acquisition cycle uses (Direccion, EnFalla,
// Habilitado, Grabar, NombrePartida) lives in model.Paneles[N]; the panel
// shows it. Whoever needs a panel looks it up by number through TInstForm at
// the moment of use and never keeps the pointer across an add or a remove.
//
// Handlers are split: forma_inst_p.cpp builds the plate and applies settings,
// forma_inst_p_handlers.cpp holds the event handlers.

#include "acquisition/instrument_commands.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"
#include "storage/journal_event.h"

#include <QWidget>

class AcquisitionSession;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TAlarma;
class TDisplay;
class TFormPropInst;
class TGauge;
class WindowRegistry;
class Frame;
class QGroupBox;
struct PanelReading;

class TFormaInstP : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 191;
    static constexpr int Height = 207;

    TFormaInstP(InstrumentModel& model, AcquisitionSession& session, int n,
                QWidget* parent = nullptr);

    // The instrument number N (the tag of the panel, Hab, BotonTabla, SetPoint).
    int Tag() const { return m_n; }
    // The instrument's run-time state, model.Paneles[N].
    PanelState& state() { return m_model.Paneles[static_cast<std::size_t>(m_n)]; }
    const PanelState& state() const { return m_model.Paneles[static_cast<std::size_t>(m_n)]; }
    // The instrument's title, as the frame shows it.
    QString title() const;

    // Enables or disables the controls and sets the colours and names.
    void HabilitarModulo(bool enable);
    // Shows or hides the ten display elements by their visibility fields.
    void ShowElements();
    // A controller: no program displays, bars directly under the set point.
    void LayOutController();
    // After the properties dialog: visibility, resets of hidden elements,
    // colours, names, address, and enabling, as the dialog leaves them.
    void ApplyProperties();
    // The table window of this instrument closed: its open mark goes.
    void Activafalse();
    // Where the open table windows are entered.
    void setWindowRegistry(WindowRegistry* windows) { m_windows = windows; }
    // What one poll read. A reading for another instrument is ignored.
    void showReading(const PanelReading& reading);
    // The fault is no longer latched (reset, or the instrument answered a
    // try): ComLed stops flashing and BotonReset goes back behind BotonConfig.
    void showLatchCleared();

    // The properties dialog the Config button opens: created once by the
    // instruments window and shared by its panels. A panel without one makes
    // its own on first use.
    TFormPropInst* PropertiesDialog = nullptr;

    // ---- child controls ----
    Frame* GroupBox4 = nullptr;
    QLabel* Unidad = nullptr;
    TDisplay* valorActual = nullptr;
    TDisplay* SetPoint = nullptr;
    TDisplay* NProg = nullptr;
    TDisplay* NSeg = nullptr;
    TDisplay* Temp = nullptr;
    QLabel* Prog = nullptr;
    QLabel* seg = nullptr;
    QLabel* Label5 = nullptr;
    TAlarma* ComLed = nullptr;
    TAlarma* Alarma2 = nullptr;
    TAlarma* Alarma3 = nullptr;
    TAlarma* Alarma4 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* StaticText2 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* StaticText3 = nullptr;
    QPushButton* Button_auto = nullptr;
    QPushButton* Button_man = nullptr;
    TGauge* Potencia = nullptr;
    QLabel* StaticText1 = nullptr;
    TGauge* Alarma1 = nullptr;
    QLabel* Label4 = nullptr;
    // One-line edit box.
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;
    // Program box.
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    // Button bar.
    QFrame* Panel1 = nullptr;
    QPushButton* Hab = nullptr;
    QPushButton* Adquirir = nullptr;
    QPushButton* BotonTabla = nullptr;
    QPushButton* BotonConfig = nullptr;
    QPushButton* BotonReset = nullptr;

public Q_SLOTS:
    void GroupBox4DblClick();
    void UnidadDblClick();
    void SetPointDblClick();
    void Button_manClick();
    void Button_autoClick();
    void BotonAceptarClick();
    void BotonCancelarClick();
    void Button1Click();
    void Edit2Change(QLineEdit* edit);
    void BitBtn1Click();
    void BitBtn2Click();
    void HabClick();
    void AdquirirClick();
    void BotonTablaClick();
    void BotonConfigClick();
    void BotonResetClick();

signals:
    // The table button: the main window opens (or brings forward) the table
    // window of instrument n, titled after the panel.
    void tableRequested(int n, const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void makePlate();
    void makeLamps();
    void makeBars();
    void makeEditBox();
    void makeProgramBox();
    void makeButtonRow();
    void nameControls();
    void applyColoursAndNames();
    // What the one-line edit box is open for; its Aceptar acts on it.
    enum class EditTarget { None, SetPoint, Power, Unit, Title };
    void openEditBox(EditTarget target, const QString& initial);
    void closeEditBox();
    void writeSetPointValue();
    void writePowerValue();
    void setPointOutcome(SetPointResult result, const QString& text);
    // An operator's change of this instrument, for the journal.
    void note(EventKind kind, const QString& text, const QString& before = {},
              const QString& after = {});
    bool portOpen() const { return m_model.EstadoPuerto.Open; }
    TarrayConfig& config() { return m_model.ArrayConfig[static_cast<std::size_t>(m_n)]; }
    const TAvanzadas1& advanced1() const {
        return m_model.Avanzadas1[static_cast<std::size_t>(m_n)];
    }

    InstrumentModel& m_model;
    AcquisitionSession& m_session;
    const int m_n;
    WindowRegistry* m_windows = nullptr;
    EditTarget m_editing = EditTarget::None;
};
