#pragma once
// TFormaEleccInst: "Instrumentos para la tabla combinada", where the user
// picks, per instrument, which of its seven values become columns of the
// combined table. The boxes edit a working copy (SeleccionTemporal); "&Ver
// Tabla" copies it back into the instruments' flags, "&Cancelar" leaves them
// as they were. Created once and reused; the working copy and the instrument
// shown last persist between openings.

#include "tables/combined_columns.h"

#include <QDialog>

#include <array>
#include <vector>

class InstrumentModel;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;

class TFormaEleccInst : public QDialog {
    Q_OBJECT
public:
    explicit TFormaEleccInst(InstrumentModel& model, QWidget* parent = nullptr);

    // The list of instrument titles, in instrument order (TablaMultipleExecute).
    void setTitles(const QStringList& titles);

    void ListBox1Click(int item);
    // Stores the shown boxes into the working copy of the shown instrument.
    void actualizar();
    void BotonVerClick();

    QListWidget* ListBox1 = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    // VM1, SP1, POT1, AL11 .. AL14, in value-kind order.
    std::array<QCheckBox*, CombinedColumns::ValueKinds> Boxes{};
    QPushButton* BotonVer = nullptr;
    QPushButton* BitBtn2 = nullptr;

    std::vector<std::array<bool, CombinedColumns::ValueKinds>> SeleccionTemporal;
    int InstrumentoMostrado = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    void showInstrument(int item);

    InstrumentModel& m_model;
};
