/*
 * Edits the communication settings held in the model's Config: port, speed, modem lines, scan time
 * and synchronised recording. The constructor builds two tabs once; each showing then runs
 * FormActivate, which searches for serial devices again and copies Config into the controls.
 * Nothing is written back until BitBtn1Click, which tests the port first and then stores the
 * values together, so leaving by another way keeps Config as it was. The port choice lives in one
 * button group, whose ids 1 to 8 stand for COM1 to COM8 and 0 for the device typed or picked
 * beside "Otro:".
 */
#include "app/widgets/forma_com.h"

#include "acquisition/port_names.h"
#include "acquisition/serial_devices.h"
#include "gui/message_box.h"
#include "instruments/instrument_model.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>

namespace {

// Touch screens: every control a finger presses is at least this tall, and
// the buttons as wide as the rest of the program's.
constexpr int ControlHeight = 36;
constexpr int ButtonWidth = 96;
// Room for "/dev/ttyUSB10" beside a COM name; longer paths are shortened.
constexpr int DeviceLabelWidth = 160;

// The speeds of the list, item by item.
constexpr std::array<int, 3> Speeds = {4800, 9600, 19200};

// Hands back the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template <typename W> W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// The range also limits what the program sets: QSpinBox moves a value outside it to the nearer
// end.
QSpinBox* spinEdit(const QString& name, int minimum, int maximum) {
    auto* spin = named(new QSpinBox, name);
    spin->setRange(minimum, maximum);
    spin->setMinimumSize(110, ControlHeight);
    spin->setAlignment(Qt::AlignRight);
    return spin;
}

// The style is passed in because a free function has no widget of its own to ask for the standard
// icons.
QPushButton* button(const QString& name, const QString& text, QStyle::StandardPixmap icon,
                    const QStyle* style) {
    auto* b = named(new QPushButton(style->standardIcon(icon), text), name);
    b->setMinimumSize(ButtonWidth, ControlHeight);
    return b;
}

} // namespace

// The window has a close button, unlike one with only a title; closing by it rejects the dialog
// like Cancelar and stores nothing.
TFormaCom::TFormaCom(InstrumentModel& model, const QString& programDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_model(model), m_programDir(programDir), m_deviceRoot(defaultDeviceRoot()) {
    setObjectName(QStringLiteral("FormaCom"));
    setModal(true);
    build();
}

void TFormaCom::build() {
    setWindowTitle(QStringLiteral("Parámetros de Comunicaciones"));

    // The pages come first because they create Sincronismo, RefreshPorts and OtherDevice, which
    // the connections at the end need.
    pageControl = named(new QTabWidget, QStringLiteral("PageControl"));
    pageControl->setTabPosition(QTabWidget::South);
    pageControl->addTab(buildDataPage(), QStringLiteral("Datos"));
    pageControl->addTab(buildPortPage(), QStringLiteral("Puerto PC"));

    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("&Aceptar"),
                     QStyle::SP_DialogOkButton, style());
    BitBtn1->setDefault(true);
    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("&Cancelar"),
                     QStyle::SP_DialogCancelButton, style());
    auto* panel = named(new QWidget, QStringLiteral("Panel1"));
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageControl);
    layout->addWidget(panel);
    layout->setSizeConstraint(QLayout::SetFixedSize); // dialog border, sized to its contents

    connect(Sincronismo, &QCheckBox::clicked, this, &TFormaCom::SincronismoClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormaCom::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormaCom::BitBtn2Click);
    connect(RefreshPorts, &QPushButton::clicked, this, &TFormaCom::RefreshPortsClick);
    // Picking or typing a device chooses "Otro:"; the edit keeps only the
    // path, which is what the setting stores.
    connect(OtherDevice, &QComboBox::activated, this, [this](int index) {
        // The list shows labels but carries the path as item data. The signal comes only from a
        // user's pick, so the setCurrentIndex calls in this class do not run this handler.
        OtherDevice->setEditText(OtherDevice->itemData(index).toString());
        OtherPort->setChecked(true);
    });
    // textEdited fires for typing but not for setEditText, so a refresh or a load can fill the box
    // without switching the choice to "Otro:".
    connect(OtherDevice->lineEdit(), &QLineEdit::textEdited, this,
            [this] { OtherPort->setChecked(true); });
}

QWidget* TFormaCom::buildDataPage() {
    TabSheet2 = named(new QWidget, QStringLiteral("TabSheet2"));

    GroupBox5 = named(new QGroupBox(QStringLiteral("Toma de datos en las tablas:")),
                      QStringLiteral("GroupBox5"));
    Sincronismo =
        named(new QCheckBox(QStringLiteral("Sincronizados")), QStringLiteral("Sincronismo"));
    Sincronismo->setMinimumHeight(ControlHeight);
    // The full int range lets any stored interval show unchanged. With a narrower one a value
    // could be clamped on loading, and OK would then see a difference and restart the counter.
    TiempoSinc1 = spinEdit(QStringLiteral("TiempoSinc1"), std::numeric_limits<int>::min(),
                           std::numeric_limits<int>::max());
    Label34 = named(new QLabel(QStringLiteral("Segundos")), QStringLiteral("Label34"));
    auto* sync = new QHBoxLayout(GroupBox5);
    sync->addWidget(Sincronismo);
    sync->addSpacing(16);
    sync->addWidget(TiempoSinc1);
    sync->addWidget(Label34);
    sync->addStretch(1);

    GroupBox3 =
        named(new QGroupBox(QStringLiteral(" Tiempo de barrido: ")), QStringLiteral("GroupBox3"));
    // A stored scan time outside 1 to 65536 is shown at the nearer limit, and OK stores what is
    // shown: 0 would come back as 1.
    Barrido = spinEdit(QStringLiteral("Barrido"), 1, 65536);
    Label10 = named(new QLabel(QStringLiteral("Segundos")), QStringLiteral("Label10"));
    auto* scan = new QHBoxLayout(GroupBox3);
    scan->addWidget(Barrido);
    scan->addWidget(Label10);
    scan->addStretch(1);

    auto* page = new QVBoxLayout(TabSheet2);
    page->addWidget(GroupBox5);
    page->addWidget(GroupBox3);
    page->addStretch(1);
    return TabSheet2;
}

QWidget* TFormaCom::buildPortPage() {
    TabSheet1 = named(new QWidget, QStringLiteral("TabSheet1"));

    GroupBox1 = named(new QGroupBox(QStringLiteral("Puerto de comunicaciones")),
                      QStringLiteral("GroupBox1"));
    m_ports = new QButtonGroup(this);
    auto* grid = new QGridLayout(GroupBox1);
    grid->setHorizontalSpacing(14);
    // Addresses of the member pointers, so that the loop can fill COM1 to COM8 by index.
    std::array<QRadioButton**, 8> members = {&COM1, &COM2, &COM3, &COM4,
                                             &COM5, &COM6, &COM7, &COM8};
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("COM%1").arg(i + 1);
        auto* radio = named(new QRadioButton(name), name);
        radio->setMinimumHeight(ControlHeight - 4);
        *members[static_cast<std::size_t>(i)] = radio;
        // The id is the port's number, from which chosenPort rebuilds the name.
        m_ports->addButton(radio, i + 1);
        // The device the link opens for this name, so that a person sees
        // which connector "COM3" is on this machine.
        auto* device = named(new QLabel, name + QStringLiteral("Device"));
        device->setFixedWidth(DeviceLabelWidth);
        m_comDevices[static_cast<std::size_t>(i)] = device;
        // Two blocks of four rows, each a radio column and a device column: COM6 has i = 5, so it
        // goes to row 1, column 2, and its label to column 3.
        const int row = i % 4;
        const int column = (i / 4) * 2;
        grid->addWidget(radio, row, column);
        grid->addWidget(device, row, column + 1);
    }
    COM2->setChecked(true); // until a setting says otherwise

    OtherPort = named(new QRadioButton(QStringLiteral("Otro:")), QStringLiteral("OtherPort"));
    OtherPort->setMinimumHeight(ControlHeight - 4);
    OtherPort->setToolTip(QStringLiteral("Otro dispositivo serie de este equipo"));
    // Id 0 stays clear of the COM numbers and of -1, which a button group returns when nothing is
    // checked.
    m_ports->addButton(OtherPort, 0);
    OtherDevice = named(new QComboBox, QStringLiteral("OtherDevice"));
    OtherDevice->setEditable(true);
    // Pressing Enter on a typed path must not add it to the list, which holds only the devices
    // found.
    OtherDevice->setInsertPolicy(QComboBox::NoInsert);
    OtherDevice->setMinimumContentsLength(26);
    OtherDevice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    OtherDevice->setMinimumHeight(ControlHeight);
    OtherDevice->view()->setTextElideMode(Qt::ElideMiddle);
    OtherDevice->setToolTip(QStringLiteral("Dispositivos serie encontrados en este equipo"));
    RefreshPorts = button(QStringLiteral("RefreshPorts"), QStringLiteral("Actualizar"),
                          QStyle::SP_BrowserReload, style());
    RefreshPorts->setToolTip(QStringLiteral("Volver a buscar los dispositivos serie"));
    auto* other = new QHBoxLayout;
    other->addWidget(OtherPort);
    other->addWidget(OtherDevice, 1);
    other->addWidget(RefreshPorts);
    // Row 4 lies below the four COM rows and spans their four columns.
    grid->addLayout(other, 4, 0, 1, 4);

    GroupBox6 = named(new QGroupBox(QStringLiteral("Velocidad")), QStringLiteral("GroupBox6"));
    BaudRate = named(new QComboBox, QStringLiteral("BaudRate"));
    // The order must match Speeds, since loading and storing translate by index: item 1 is 9600 in
    // both.
    BaudRate->addItems({QStringLiteral("4800 baudios"), QStringLiteral("9600 baudios"),
                        QStringLiteral("19200 baudios")});
    BaudRate->setCurrentIndex(-1); // nothing chosen until a setting is loaded
    BaudRate->setMinimumSize(140, ControlHeight);
    auto* speed = new QVBoxLayout(GroupBox6);
    speed->addWidget(BaudRate);
    speed->addStretch(1);

    RadioGroup2 = buildLineGroup(QStringLiteral("RTS"),
                                 QStringLiteral("Señal RTS (Request-To-Send)"), RadioGroup2Items);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup1 = buildLineGroup(
        QStringLiteral("DTR"), QStringLiteral("Señal DTR (Data-Terminal-ready)"), RadioGroup1Items);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));

    auto* lower = new QHBoxLayout;
    lower->addWidget(GroupBox6, 2);
    lower->addWidget(RadioGroup2, 1);
    lower->addWidget(RadioGroup1, 1);

    auto* page = new QVBoxLayout(TabSheet1);
    page->addWidget(GroupBox1);
    page->addLayout(lower);
    page->addStretch(1);
    return TabSheet1;
}

// A radio group of the two states of a modem line; the item index is the
// setting's value.
QGroupBox* TFormaCom::buildLineGroup(const QString& title, const QString& hint,
                                     QButtonGroup*& items) {
    auto* group = new QGroupBox(title);
    group->setToolTip(hint);
    // The caller's member is filled through the reference. The group box owns the button group,
    // and the ids 0 and 1 are the values later stored in RTS or DTR.
    items = new QButtonGroup(group);
    auto* layout = new QVBoxLayout(group);
    const std::array<QString, 2> texts = {QStringLiteral("Borrar"), QStringLiteral("Enviar")};
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(texts[static_cast<std::size_t>(i)]);
        // The title makes the names unique between the two groups, as in RTSBorrar and DTRBorrar.
        radio->setObjectName(title + texts[static_cast<std::size_t>(i)]);
        radio->setMinimumHeight(ControlHeight - 4);
        items->addButton(radio, i);
        layout->addWidget(radio);
    }
    // With one button checked from the start, checkedId gives 0 or 1 instead of -1.
    items->button(0)->setChecked(true);
    return group;
}

// Ordered by port number. FormActivate compares the buttons' texts with the stored port name.
std::array<QRadioButton*, 8> TFormaCom::comButtons() const {
    return {COM1, COM2, COM3, COM4, COM5, COM6, COM7, COM8};
}

// Takes n from 1 to 8. It returns the whole path found by the last refresh, not the shortened text
// of the label.
QString TFormaCom::comDeviceText(int n) const {
    return m_comDevicePaths.at(static_cast<std::size_t>(n - 1));
}

// The result has the form Config.Puerto stores: a name such as COM3, or the device path without
// outer blanks. It is empty when "Otro:" is chosen with no text or when nothing is checked.
QString TFormaCom::chosenPort() const {
    if (OtherPort->isChecked()) return OtherDevice->currentText().trimmed();
    const int id = m_ports->checkedId();
    return id >= 1 ? QStringLiteral("COM%1").arg(id) : QString();
}

void TFormaCom::setOtherDevice(const QString& path) {
    const int index = OtherDevice->findData(path);
    // Selecting an item puts its label in the edit, so the path has to be written afterwards. A
    // path that is not in the list is simply shown as text.
    if (index >= 0) OtherDevice->setCurrentIndex(index);
    OtherDevice->setEditText(path);
}

void TFormaCom::showEvent(QShowEvent* event) {
    // Loading comes first because it fills the device labels and the list; the size and the
    // centred position are worked out after that.
    FormActivate();
    // Centred on the screen, at the size the loaded contents need.
    adjustSize();
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}

void TFormaCom::FormActivate() {
    const Tconfig& c = m_model.Config;
    // Must come before the port is loaded, since setOtherDevice looks the path up in the list
    // filled here.
    RefreshPortsClick(); // devices plugged in or pulled since the last showing

    // A port outside the known set leaves the choice as it was.
    bool known = false;
    for (QRadioButton* com : comButtons())
        if (com->text() == c.Puerto) {
            com->setChecked(true);
            OtherDevice->setEditText(QString()); // no device typed in a cancelled showing
            known = true;
        }
    // Reached for a name other than COM1 to COM8; only one that isDevicePortName accepts selects
    // "Otro:".
    if (!known && isDevicePortName(c.Puerto)) {
        OtherPort->setChecked(true);
        setOtherDevice(c.Puerto.trimmed());
    }

    // A stored speed that is not in the list matches nothing and leaves the combo as it is.
    for (int i = 0; i < static_cast<int>(Speeds.size()); ++i)
        if (c.BaudRate == Speeds[static_cast<std::size_t>(i)]) BaudRate->setCurrentIndex(i);

    Sincronismo->setChecked(c.Sincronismo);
    // setChecked does not emit clicked, so SincronismoClick does not run on loading and the
    // interval box has to be enabled or disabled here.
    TiempoSinc1->setEnabled(c.Sincronismo);
    TiempoSinc1->setValue(c.TiempoSinc);
    Barrido->setValue(c.TiempoScan);

    // The session sets a line for any value but 0, so the group shows it so.
    RadioGroup2Items->button(c.RTS != 0 ? 1 : 0)->setChecked(true);
    RadioGroup1Items->button(c.DTR != 0 ? 1 : 0)->setChecked(true);
}

void TFormaCom::SincronismoClick() {
    TiempoSinc1->setEnabled(Sincronismo->isChecked());
}

void TFormaCom::BitBtn1Click() {
    Tconfig& c = m_model.Config;
    const QString port = chosenPort();
    // A new port that is not on this machine would only fail at the next
    // start; say so now and let the person choose again. When the page is
    // locked for the level, nobody here chose the port.
    if (TabSheet1->isEnabled() && port != c.Puerto && !serialPortExists(port, m_programDir)) {
        showMessage(this, QMessageBox::Critical, QuestionTitle, portOpenFailureText(port));
        // Brings the port page forward, as OK may have been pressed on the other one. Returning
        // here, before the first assignment, leaves Config untouched.
        pageControl->setCurrentWidget(TabSheet1);
        return;
    }
    c.Puerto = port;
    // Index -1 means no speed was ever chosen, and the stored one is then kept.
    if (const int i = BaudRate->currentIndex(); i >= 0)
        c.BaudRate = Speeds.at(static_cast<std::size_t>(i));
    c.Sincronismo = Sincronismo->isChecked();
    // A new interval starts counting from zero; an unchanged one runs on.
    if (TiempoSinc1->value() != c.TiempoSinc) {
        // Compared with the old interval, so this has to come before TiempoSinc is overwritten.
        // Pressing OK without touching the interval does not disturb a count in progress.
        m_model.ContadorSinc = 0;
        c.TiempoSinc = TiempoSinc1->value();
    }
    c.TiempoScan = Barrido->value();
    // The id is stored as the value, so a setting of 2, shown as "Enviar", becomes 1 after OK.
    if (const int rts = RadioGroup2Items->checkedId(); rts >= 0) c.RTS = rts;
    if (const int dtr = RadioGroup1Items->checkedId(); dtr >= 0) c.DTR = dtr;
    accept();
}

void TFormaCom::BitBtn2Click() {
    // Config needs no restoring, because edits stay in the controls until OK; the next showing
    // loads from it again.
    reject();
}

void TFormaCom::RefreshPortsClick() {
    // Saved first because clear empties the edit as well, and the text may be a path the user is
    // still typing.
    const QString typed = OtherDevice->currentText();
    const QList<SerialDevice> devices = listSerialDevices(m_programDir, m_deviceRoot);
    OtherDevice->clear();
    for (const SerialDevice& d : devices)
        OtherDevice->addItem(d.label(), d.path);
    // Adding to an empty combo makes the first item current and shows its label. The selection is
    // therefore removed before the typed text is put back.
    OtherDevice->setCurrentIndex(-1);
    OtherDevice->setEditText(typed);

    for (int n = 1; n <= 8; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        const QString device = portDevicePath(QStringLiteral("COM%1").arg(n), m_programDir);
        // The full path is kept for comDeviceText, since the label below may hold only a shortened
        // form.
        m_comDevicePaths[i] = device;
        QLabel* label = m_comDevices[i];
        // A long path (a by-id link) is shortened in the middle; the hint has it whole.
        label->setText(label->fontMetrics().elidedText(device, Qt::ElideMiddle, DeviceLabelWidth));
        // Tests the resolved device and not the COM name. A missing one is only greyed: its radio
        // button can still be chosen, and BitBtn1Click decides whether to take it.
        const bool there = serialDeviceExists(device);
        label->setEnabled(there); // greyed when the device is not on this machine
        label->setToolTip(
            there ? device : device + QStringLiteral("\nEl dispositivo no está en este equipo"));
    }
}
