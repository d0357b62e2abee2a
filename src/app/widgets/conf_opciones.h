#pragma once
// TConf_Opciones: the "Opciones" dialog, options of the whole program:
// asking for a batch name when an instrument's recording is switched on,
// keeping the access level across restarts, and trying instruments whose
// fault latched again every N seconds (off unless the plant turns it on).
// Created once at start-up and reused; each showing starts from the options
// in force.

#include "instruments/instrument_model.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

class TConf_Opciones : public QDialog {
    Q_OBJECT
public:
    explicit TConf_Opciones(InstrumentModel& model, QWidget* parent = nullptr);

    // ---- controls ----
    QCheckBox* CheckBox1 = nullptr; // "Pedir nombre de partida"
    QCheckBox* CheckBox2 = nullptr; // "Mantener nivel de acceso"
    QCheckBox* CheckBox3 = nullptr; // "Reintentar instrumentos en falla cada"
    QSpinBox* SpinEdit1 = nullptr;  // ... N s (enabled while CheckBox3 is checked)
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // cancel

public Q_SLOTS:
    // OK: takes the options and switches the recording of every instrument
    // off (the main window then sets the panels' buttons back to "Adquirir").
    // While any instrument records it asks first; No changes nothing.
    void BitBtn1Click();

protected:
    // The boxes show the options in force each time the dialog opens.
    void showEvent(QShowEvent* event) override;

private:
    bool anyRecording() const;

    InstrumentModel& m_model;
};
