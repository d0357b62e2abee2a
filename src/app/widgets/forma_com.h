#pragma once
// TFormaCom: the communication parameters dialog ("Configurar Adquisición").
// It edits the link and recording settings of Config: port, speed, the steady
// state of the RTS and DTR lines, the scan time and the synchronised interval.
// Every showing loads it from the settings again, so a cancelled edit never
// shows up later; OK stores them. The acquisition session reads the port,
// speed and lines when a run starts, so a running acquisition keeps its port.
//
// Besides COM1..COM8 (mapped to devices as the link maps them), "Otro:" takes
// any device present on the machine, listed from the device folder, or a path
// typed by hand; Config.Puerto then holds the device path.

#include <QDialog>
#include <QString>

#include <array>

class InstrumentModel;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class TFormaCom : public QDialog {
    Q_OBJECT
public:
    // programDir: where MVdatos/Movira.ini maps COM names to devices (may be empty).
    TFormaCom(InstrumentModel& model, const QString& programDir, QWidget* parent = nullptr);

    // Where the device list is read ("/dev"); tests point it at a folder of their own.
    void setDeviceRoot(const QString& root) { m_deviceRoot = root; }

    // The port that OK would store: "COM1".."COM8", or the "Otro:" device.
    QString chosenPort() const;

    // ---- controls ----
    QTabWidget* pageControl = nullptr;
    QWidget* TabSheet2 = nullptr; // "Datos"
    QGroupBox* GroupBox5 = nullptr;
    QCheckBox* Sincronismo = nullptr;
    QLabel* Label34 = nullptr;
    QSpinBox* TiempoSinc1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label10 = nullptr;
    QSpinBox* Barrido = nullptr;

    QWidget* TabSheet1 = nullptr; // "Puerto PC"; disabled for "Avanzado"
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* COM1 = nullptr;
    QRadioButton* COM2 = nullptr;
    QRadioButton* COM3 = nullptr;
    QRadioButton* COM4 = nullptr;
    QRadioButton* COM5 = nullptr;
    QRadioButton* COM6 = nullptr;
    QRadioButton* COM7 = nullptr;
    QRadioButton* COM8 = nullptr;
    QRadioButton* OtherPort = nullptr;   // "Otro:"
    QComboBox* OtherDevice = nullptr;    // editable; the devices found, path as edit text
    QPushButton* RefreshPorts = nullptr; // reads the device folder again
    QGroupBox* GroupBox6 = nullptr;
    QComboBox* BaudRate = nullptr;
    QGroupBox* RadioGroup2 = nullptr;         // "RTS": Config.RTS
    QButtonGroup* RadioGroup2Items = nullptr; // ids 0 "Borrar", 1 "Enviar"
    QGroupBox* RadioGroup1 = nullptr;         // "DTR": Config.DTR
    QButtonGroup* RadioGroup1Items = nullptr;

    QPushButton* BitBtn1 = nullptr; // "&Aceptar"
    QPushButton* BitBtn2 = nullptr; // "&Cancelar"

    // COM1..COM8 in order.
    std::array<QRadioButton*, 8> comButtons() const;
    // The device shown beside COMn (n 1..8), as the link would open it.
    QString comDeviceText(int n) const;

public Q_SLOTS:
    void FormActivate(); // load from the settings
    void SincronismoClick();
    void BitBtn1Click(); // store and close, or refuse a port that is not there
    void BitBtn2Click(); // close, nothing changed
    void RefreshPortsClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildDataPage();
    QWidget* buildPortPage();
    QGroupBox* buildLineGroup(const QString& title, const QString& hint, QButtonGroup*& items);
    void setOtherDevice(const QString& path);

    InstrumentModel& m_model;
    QString m_programDir;
    QString m_deviceRoot;
    QButtonGroup* m_ports = nullptr; // COM1..COM8 and "Otro:", one checked
    std::array<QLabel*, 8> m_comDevices{};
    std::array<QString, 8> m_comDevicePaths; // as the link opens COM1..COM8
};
