// The properties dialog's window: the general area, the bottom bar, the page
// control, expanding and collapsing, the colour swatches and closing.
#include "instruments/widgets/form_prop_inst.h"

#include "instruments/instrument_settings.h"
#include "instruments/widgets/tsh1.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>

namespace {

const QString ExpandText = QStringLiteral("Avanzadas");
const QString CollapseText = QStringLiteral("Cerrar avanzadas");

// Where the pages sit: between the general area and the bottom bar, which
// moves down by the pages' height when the dialog expands.
constexpr int GeneralHeight = 104;
constexpr int PagesHeight = TFormPropInst::ExpandedHeight - TFormPropInst::CompactHeight;
constexpr int BottomBarHeight = TFormPropInst::CompactHeight - GeneralHeight;

} // namespace

TFormPropInst::TFormPropInst(InstrumentModel& model, AcquisitionSession& session, QWidget* parent)
    : QDialog(parent), m_model(model), m_session(session) {
    FormCreate();
}

// The page's handlers end before the widgets are torn down: the teardown
// moves the focus and empties the lists, which is no edit of the user's.
TFormPropInst::~TFormPropInst() {
    disconnect(m_leaveWatch);
    for (QComboBox* list : {ST1, ST2})
        list->disconnect(this);
}

void TFormPropInst::FormCreate() {
    setObjectName(QStringLiteral("FormPropInst"));
    // A dialog border with only a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    // The dialog is laid out in pixels for the program's small dialog font.
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    makeGeneralArea();
    makePages();
    makeBottomBar();
    connectValueHandlers();
    setTexts();
    setHints();
    collapse();
    arrangeRows(ProgrammerType);
}

NumberEdit* TFormPropInst::makeNumberEdit(QWidget* parent, const QString& name) {
    auto* edit = new NumberEdit(parent);
    edit->setObjectName(name);
    edit->setNumeric(true);
    edit->setShowKbr(false);
    return edit;
}

void TFormPropInst::makeGeneralArea() {
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 6, 222, 94);
    GroupBox2 = new QGroupBox(GroupBox1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(10, 22, 202, 62);
    Intervalo = new QSpinBox(GroupBox2);
    Intervalo->setObjectName(QStringLiteral("Intervalo"));
    Intervalo->setRange(1, 65535);
    Intervalo->setGeometry(14, 24, 110, 24);

    GroupBox3 = new QGroupBox(this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(238, 6, 221, 94);
    LabelID = new QLabel(QStringLiteral("ID:"), GroupBox3);
    LabelID->setObjectName(QStringLiteral("LabelID"));
    LabelID->setGeometry(14, 46, 24, 24);
    LabelID->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ID = makeNumberEdit(GroupBox3, QStringLiteral("ID"));
    ID->setGeometry(42, 46, 80, 24);
    LabelID->setBuddy(ID);
}

void TFormPropInst::makeBottomBar() {
    m_bottomBar = new QWidget(this);
    m_bottomBar->setObjectName(QStringLiteral("BottomBar"));
    m_bottomBar->setGeometry(0, GeneralHeight, DialogWidth, BottomBarHeight);
    Estado = new QGroupBox(m_bottomBar);
    Estado->setObjectName(QStringLiteral("Estado"));
    Estado->setGeometry(8, 2, 222, 86);
    Label3 = new QLabel(Estado);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(10, 22, 202, 52);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label3->setWordWrap(true);
    Estado->hide();

    BotonAvanzadas = new QPushButton(m_bottomBar);
    BotonAvanzadas->setObjectName(QStringLiteral("BotonAvanzadas"));
    BotonAvanzadas->setGeometry(238, 54, 124, 30);
    BotonAvanzadas->setAutoDefault(false);
    connect(BotonAvanzadas, &QPushButton::clicked, this, &TFormPropInst::BotonAvanzadasClick);
    BotonOk = new QPushButton(m_bottomBar);
    BotonOk->setObjectName(QStringLiteral("BotonOk"));
    BotonOk->setGeometry(370, 54, 89, 30);
    BotonOk->setDefault(true);
    connect(BotonOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormPropInst::setTexts() {
    setWindowTitle(QStringLiteral("Propiedades del intrumento"));
    GroupBox1->setTitle(QStringLiteral("Salvar datos en tabla"));
    GroupBox2->setTitle(QStringLiteral("Intervalo en segundos"));
    GroupBox3->setTitle(QStringLiteral("Dirección del instrumento"));
    BotonRefrescar->setText(QStringLiteral("Refrescar"));
    BotonActualizar->setText(QStringLiteral("Actualizar al equipo"));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet3),
                             QStringLiteral("Parámetros adicionales"));
    CRC->setText(QStringLiteral("Control CRC"));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), QStringLiteral("Avanzadas1"));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2), QStringLiteral("Avanzadas2"));
    BotonAvanzadas->setText(ExpandText);
    Estado->setTitle(QStringLiteral("Estado"));
    BotonOk->setText(QStringLiteral("&Aceptar"));
    Label1->setText(QStringLiteral("Actualizando valores"));
}

// ---- expanding and collapsing ----

void TFormPropInst::setDialogHeight(int height) {
    setFixedSize(DialogWidth, height);
}

void TFormPropInst::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_rememberedTop = pos().y();
}

void TFormPropInst::expand() {
    m_expanded = true;
    PageControl1->show();
    m_bottomBar->move(0, GeneralHeight + PagesHeight);
    setDialogHeight(ExpandedHeight);
    BotonAvanzadas->setText(CollapseText);
    // The live values only while they can be read: the line open and the
    // instrument enabled.
    const auto n = static_cast<std::size_t>(NumeroAparato);
    const bool live =
        m_model.EstadoPuerto.Open && n < m_model.Paneles.size() && m_model.Paneles[n].Habilitado;
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), live);
    // A page whose tab is hidden must not stay on show: its tab bar would be
    // drawn with the hidden tab's text cut into it.
    if (!live && PageControl1->currentWidget() == TabSheet3)
        PageControl1->setCurrentWidget(TabSheet1);
    if (isVisible()) {
        const QScreen* s = screen();
        const int screenTop = s ? s->availableGeometry().top() : 0;
        move(pos().x(), screenTop + ExpandedTop);
    }
}

void TFormPropInst::collapse() {
    m_expanded = false;
    PageControl1->hide();
    m_bottomBar->move(0, GeneralHeight);
    setDialogHeight(CompactHeight);
    BotonAvanzadas->setText(ExpandText);
    Estado->hide();
}

void TFormPropInst::BotonAvanzadasClick() {
    if (BotonAvanzadas->text() == ExpandText) {
        expand();
    } else {
        collapse();
        if (isVisible()) move(pos().x(), m_rememberedTop);
    }
}

// ---- colour swatches ----

void TFormPropInst::VaColorClick(tsh1* swatch) {
    const QColor chosen = QColorDialog::getColor(swatch->color(), this);
    if (chosen.isValid()) swatch->setColor(chosen);
}

// ---- closing ----

bool TFormPropInst::FormCloseQuery() {
    if (!readFields()) return false;
    const bool wasExpanded = m_expanded;
    collapse();
    if (wasExpanded && isVisible()) move(pos().x(), m_rememberedTop);
    return true;
}

// There is no cancel: the close box and Escape store like OK.
void TFormPropInst::done(int) {
    if (!FormCloseQuery()) return;
    QDialog::done(QDialog::Accepted);
}

// ---- what the transfer uses ----

QList<QWidget*> TFormPropInst::advancedControls() const {
    return {SP1b,      sp2b,       AL1B,        AL2B,    Rs1b,      rs2b,  IN1B,      IN2B,
            DR1B,      DR2B,       AB1B,        AB2B,    ABA1B,     ABA2B, ST1B,      ST2B,
            VActual,   ValNProg,   ValNSeg,     ValTemp, SPointRd,  Pot,   Val100Pot, Sens,
            Sens2,     A1,         Val100A1,    A2,      ValumbAl2, A3,    ValumbAl3, A4,
            ValumbAl4, FueraRango, FueraRango2, CRC,     SSP1,      SSP2,  SAL1,      SAL2,
            SRS1,      SRS2,       SIN1,        SIN2,    SDR1,      SDR2,  SAB1,      SAB2,
            SABA1,     SABA2};
}

void TFormPropInst::applyAccessLevel(quint8 level) {
    BotonAvanzadas->setVisible(level != OperatorLevel);
    if (level == OperatorLevel) return;
    const bool engineering = level == EngineeringLevel;
    BotonActualizar->setVisible(engineering);
    for (QWidget* control : advancedControls())
        control->setEnabled(engineering);
}

std::array<QCheckBox*, TFormPropInst::ParameterCount> TFormPropInst::enableBoxes() const {
    std::array<QCheckBox*, ParameterCount> boxes{};
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i] = m_catalogue[i].enable;
    return boxes;
}

std::array<QCheckBox*, TFormPropInst::ScaledParameterCount> TFormPropInst::decimalBoxes() const {
    std::array<QCheckBox*, ScaledParameterCount> boxes{};
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i] = m_catalogue[i].decimals;
    return boxes;
}

std::array<NumberEdit*, TFormPropInst::ScaledParameterCount> TFormPropInst::valueFields() const {
    return {SP1, SP2, AL12, AL22, RS1, RS2, IN1, IN2, DR1, DR2, AB1, AB2, ABA1, ABA2};
}

std::array<QLabel*, TFormPropInst::ParameterCount> TFormPropInst::valueLabels() const {
    return {LSP1, LSP2, LAL1, LAL2, LRS1,  LRS2,  LIN1, LIN2,
            LDR1, LDR2, LAB1, LAB2, LABA1, LABA2, LST1, LST2};
}
