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

// The button's caption doubles as the switch: BotonAvanzadasClick compares it with this text to
// choose between expanding and collapsing. expand() and collapse() must therefore set exactly
// these two strings, and a caption set anywhere else would send the next click down the wrong
// branch.
const QString ExpandText = QStringLiteral("Avanzadas");
const QString CollapseText = QStringLiteral("Cerrar avanzadas");

// Where the pages sit: between the general area and the bottom bar, which
// moves down by the pages' height when the dialog expands.
constexpr int GeneralHeight = 104;
// 469 - 200 = 269 pixels, exactly what the window gains when it expands.
constexpr int PagesHeight = TFormPropInst::ExpandedHeight - TFormPropInst::CompactHeight;
// 200 - 104 = 96 pixels, so the bar ends at the window's lower edge in both states: 104 + 96 = 200
// compact, 373 + 96 = 469 expanded.
constexpr int BottomBarHeight = TFormPropInst::CompactHeight - GeneralHeight;

} // namespace

// Model and session are held by reference and not owned, so both must outlive the dialog. All the
// widgets exist once the constructor returns; the instrument's records come in later, through
// prepare().
TFormPropInst::TFormPropInst(InstrumentModel& model, AcquisitionSession& session, QWidget* parent)
    : QDialog(parent), m_model(model), m_session(session) {
    FormCreate();
}

// The page's handlers end before the widgets are torn down: the teardown
// moves the focus and empties the lists, which is no edit of the user's.
TFormPropInst::~TFormPropInst() {
    // The child widgets are deleted by the QWidget base destructor, when this class's own members
    // are already gone. A handler still connected at that point would run on a half-destroyed
    // dialog.
    cancelTransfer();
    disconnect(m_leaveWatch);
    for (const CatalogueRow& r : m_catalogue)
        if (r.list) r.list->disconnect(this);
}

// The order matters. The font comes first because child widgets inherit it and the name fields are
// measured with it. The three make functions create the widgets that the later calls dereference:
// setTexts needs all the pages and buttons, and collapse needs PageControl1 and the bottom bar.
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

// The parent owns the returned field. Its range is not set here; the values are checked when the
// fields are read.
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
    // The spin box itself keeps the value within 1 to 65535 seconds (about 18.2 hours), so an
    // interval of zero cannot be entered.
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

// Everything in the bar is positioned relative to the bar, so moving this one widget carries the
// buttons and the status box along when the dialog expands.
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
    // Push buttons in a QDialog are auto-default, and one with the focus would take the Enter key.
    // With that off here, Enter stays with BotonOk.
    BotonAvanzadas->setAutoDefault(false);
    connect(BotonAvanzadas, &QPushButton::clicked, this, &TFormPropInst::BotonAvanzadasClick);
    BotonOk = new QPushButton(m_bottomBar);
    BotonOk->setObjectName(QStringLiteral("BotonOk"));
    BotonOk->setGeometry(370, 54, 89, 30);
    BotonOk->setDefault(true);
    // accept() calls the virtual done(), so this button passes through the same field check as
    // Escape and the close box.
    connect(BotonOk, &QPushButton::clicked, this, &QDialog::accept);
}

// Tabs are found through their page widget, not by a fixed position, so the captions stay right if
// the pages are reordered. The pages must already be in PageControl1.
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
    // Fixes minimum and maximum size at once: the user cannot resize the dialog, and each change
    // of height has to come through here.
    setFixedSize(DialogWidth, height);
}

void TFormPropInst::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // pos() includes the window frame, as move() does, so returning to this value does not shift
    // the window by the height of its title bar.
    m_rememberedTop = pos().y();
}

void TFormPropInst::expand() {
    m_expanded = true;
    PageControl1->show();
    // 104 + 269 = 373, just below the pages.
    m_bottomBar->move(0, GeneralHeight + PagesHeight);
    setDialogHeight(ExpandedHeight);
    BotonAvanzadas->setText(CollapseText);
    // The live values only while they can be read: the line open and the
    // instrument enabled.
    const auto n = static_cast<std::size_t>(NumeroAparato);
    // A negative instrument number becomes a huge value in the cast and fails the size test. That
    // test must stay before the indexing, which relies on it.
    const bool live =
        m_model.EstadoPuerto.Open && n < m_model.Paneles.size() && m_model.Paneles[n].Habilitado;
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), live);
    // A page whose tab is hidden must not stay on show: its tab bar would be
    // drawn with the hidden tab's text cut into it.
    if (!live && PageControl1->currentWidget() == TabSheet3)
        PageControl1->setCurrentWidget(TabSheet1);
    // Expanding needs a fixed top so that the taller window fits. With an available area starting
    // at 30, the dialog goes to 30 + 123 = 153; without a known screen, to 123. The horizontal
    // position is kept.
    if (isVisible()) {
        const QScreen* s = screen();
        const int screenTop = s ? s->availableGeometry().top() : 0;
        move(pos().x(), screenTop + ExpandedTop);
    }
}

// Leaves the window's position alone, because it also runs during construction, before any top has
// been remembered. Callers that collapse a visible dialog move it back themselves.
void TFormPropInst::collapse() {
    m_expanded = false;
    PageControl1->hide();
    m_bottomBar->move(0, GeneralHeight);
    setDialogHeight(CompactHeight);
    BotonAvanzadas->setText(ExpandText);
    // expand() does not bring the status box back; it stays hidden until something shows it again.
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
    // The chooser returns an invalid colour when it is cancelled, and the swatch then keeps its
    // own.
    const QColor chosen = QColorDialog::getColor(swatch->color(), this);
    if (chosen.isValid()) swatch->setColor(chosen);
}

// ---- closing ----

bool TFormPropInst::FormCloseQuery() {
    // Must come before collapsing: a refused field is shown and selected, which needs the pages
    // still open.
    if (!readFields()) return false;
    // Saved first because collapse() clears m_expanded.
    const bool wasExpanded = m_expanded;
    collapse();
    if (wasExpanded && isVisible()) move(pos().x(), m_rememberedTop);
    return true;
}

// There is no cancel: the close box and Escape store like OK.
void TFormPropInst::done(int) {
    // Returning without calling QDialog::done() is what keeps the dialog open. The result passed
    // in is ignored, so a modal caller gets Accepted whichever way the user closed.
    if (!FormCloseQuery()) return;
    // A transfer under way ends after its exchange; its outcome still shows.
    cancelTransfer();
    QDialog::done(QDialog::Accepted);
}

// ---- what the transfer uses ----

QList<QWidget*> TFormPropInst::advancedControls() const {
    // Name fields, swatches and the check boxes that enable a reading or a parameter are not in
    // this list, so applyAccessLevel leaves them usable below the engineering level.
    QList<QWidget*> controls;
    for (const CatalogueRow& r : m_catalogue)
        controls << r.address;
    controls << QList<QWidget*>{VActual,  ValNProg,  ValNSeg,    ValTemp,     SPointRd,
                                Pot,      Val100Pot, Sens,       Sens2,       A1,
                                Val100A1, A2,        ValumbAl2,  A3,          ValumbAl3,
                                A4,       ValumbAl4, FueraRango, FueraRango2, CRC};
    for (const CatalogueRow& r : m_catalogue)
        if (r.decimals) controls << r.decimals;
    return controls;
}

void TFormPropInst::applyAccessLevel(quint8 level) {
    // Hidden for the operator, which closes the only way to the pages; the early return then
    // leaves their controls as an earlier level set them.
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

// Relies on the parameters with a decimals box being the first rows of the catalogue and ST1 and
// ST2 the last; otherwise null pointers would end up in the array. valueFields() depends on the
// same order.
std::array<QCheckBox*, TFormPropInst::ScaledParameterCount> TFormPropInst::decimalBoxes() const {
    std::array<QCheckBox*, ScaledParameterCount> boxes{};
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i] = m_catalogue[i].decimals;
    return boxes;
}

std::array<NumberEdit*, TFormPropInst::ScaledParameterCount> TFormPropInst::valueFields() const {
    std::array<NumberEdit*, ScaledParameterCount> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = m_catalogue[i].value;
    return fields;
}

std::array<QLabel*, TFormPropInst::ParameterCount> TFormPropInst::valueLabels() const {
    std::array<QLabel*, ParameterCount> labels{};
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i] = m_catalogue[i].valueLabel;
    return labels;
}

// The range is tested before the cast, so a negative or too large i gives nullptr, the same answer
// as for a parameter that has no list.
QComboBox* TFormPropInst::valueList(int i) const {
    return i >= 0 && i < ParameterCount ? m_catalogue[static_cast<std::size_t>(i)].list : nullptr;
}

// The cast gives both branches a common type; NumberEdit* and QComboBox* do not convert to each
// other.
QWidget* TFormPropInst::CatalogueRow::valueWidget() const {
    return value ? static_cast<QWidget*>(value) : list;
}

// Row i must describe the same parameter as m_catalogue[i], since bindCatalogueMembers pairs them
// by index alone. A nullptr marks a control the parameter lacks: ST1 and ST2 have no name,
// decimals or value field, the others no list. The live values of AL1 and AL2 are in AL12 and
// AL22.
const std::array<TFormPropInst::CatalogueMembers, TFormPropInst::ParameterCount>&
TFormPropInst::catalogueMembers() {
    using F = TFormPropInst;
    // clang-format off
    static const std::array<CatalogueMembers, ParameterCount> members{{
        {&F::SP1b,  &F::SP1NAME,  &F::SSP1,  &F::CheckSP1,  &F::SP1,  nullptr,  &F::LSP1},
        {&F::sp2b,  &F::SP2NAME,  &F::SSP2,  &F::CheckSP2,  &F::SP2,  nullptr,  &F::LSP2},
        {&F::AL1B,  &F::AL1NAME,  &F::SAL1,  &F::CheckAL1b, &F::AL12, nullptr,  &F::LAL1},
        {&F::AL2B,  &F::AL2NAME,  &F::SAL2,  &F::CheckAL2b, &F::AL22, nullptr,  &F::LAL2},
        {&F::Rs1b,  &F::RS1NAME,  &F::SRS1,  &F::CheckRS1,  &F::RS1,  nullptr,  &F::LRS1},
        {&F::rs2b,  &F::RS2NAME,  &F::SRS2,  &F::CheckRS2,  &F::RS2,  nullptr,  &F::LRS2},
        {&F::IN1B,  &F::IN1NAME,  &F::SIN1,  &F::CheckIN1,  &F::IN1,  nullptr,  &F::LIN1},
        {&F::IN2B,  &F::IN2NAME,  &F::SIN2,  &F::CheckIN2,  &F::IN2,  nullptr,  &F::LIN2},
        {&F::DR1B,  &F::DR1NAME,  &F::SDR1,  &F::CheckDR1,  &F::DR1,  nullptr,  &F::LDR1},
        {&F::DR2B,  &F::DR2NAME,  &F::SDR2,  &F::CheckDR2,  &F::DR2,  nullptr,  &F::LDR2},
        {&F::AB1B,  &F::AB1NAME,  &F::SAB1,  &F::CheckAB1,  &F::AB1,  nullptr,  &F::LAB1},
        {&F::AB2B,  &F::AB2NAME,  &F::SAB2,  &F::CheckAB2,  &F::AB2,  nullptr,  &F::LAB2},
        {&F::ABA1B, &F::ABA1NAME, &F::SABA1, &F::CheckABA1, &F::ABA1, nullptr,  &F::LABA1},
        {&F::ABA2B, &F::ABA2NAME, &F::SABA2, &F::CheckABA2, &F::ABA2, nullptr,  &F::LABA2},
        {&F::ST1B,  nullptr,      nullptr,   &F::CheckST1,  nullptr,  &F::ST1,  &F::LST1},
        {&F::ST2B,  nullptr,      nullptr,   &F::CheckST2,  nullptr,  &F::ST2,  &F::LST2},
    }};
    // clang-format on
    return members;
}

// Needs m_catalogue already filled. The named members become second pointers to the same widgets
// and own nothing. For i = 0, SP1b receives the address field of row 0, SP1 its value field and
// LSP1 its value label.
void TFormPropInst::bindCatalogueMembers() {
    for (std::size_t i = 0; i < m_catalogue.size(); ++i) {
        const CatalogueMembers& m = catalogueMembers()[i];
        const CatalogueRow& r = m_catalogue[i];
        this->*m.address = r.address;
        this->*m.enable = r.enable;
        this->*m.valueLabel = r.valueLabel;
        // Dereferencing a null member pointer is undefined, so each column that may hold nullptr
        // is tested. Address, enable box and value label are filled in for every row and need no
        // test.
        if (m.name) this->*m.name = r.name;
        if (m.decimals) this->*m.decimals = r.decimals;
        if (m.value) this->*m.value = r.value;
        if (m.list) this->*m.list = r.list;
    }
}
