/*
 * Builds the dialog's controls in code and moves settings between the model, a working copy and
 * those controls. fillList() has to run before load(), because loading selects the first line and
 * looks its instrument up in the table made there. After that, changing line shows that
 * instrument's record, and each tick, colour or axis choice goes straight into the copy. Accepting
 * writes the copy and the chart fields to the model, closes the dialog and then runs the rebuild
 * callback; cancelling leaves the copy unwritten but still stores the line width.
 */
#include "charts/widgets/forma_prop_graf_comb.h"

#include "instruments/widgets/tsh1.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

const QString SwatchHint = QStringLiteral("Click para cambiar el color");

// The seven values in their order: measured value, set point, output power,
// alarm 1 to alarm 4.
constexpr std::array<bool TGcombinada::*, 7> ChartFlags{
    &TGcombinada::ValorMedidoG, &TGcombinada::SetPointG, &TGcombinada::PotenciaG,
    &TGcombinada::Alarma1G,     &TGcombinada::Alarma2G,  &TGcombinada::Alarma3G,
    &TGcombinada::Alarma4G};
// Parallel to ChartFlags, valueBoxes() and swatches(): one index means the same value in all four.
// Index 3, for example, is Alarma1G, CLAL1, the box AL11 and the swatch CLAL11, so a change of
// order in one has to be made in the others.
constexpr std::array<qint32 TGcombinada::*, 7> Colours{
    &TGcombinada::CLVM,  &TGcombinada::CLSP,  &TGcombinada::CLPOT, &TGcombinada::CLAL1,
    &TGcombinada::CLAL2, &TGcombinada::CLAL3, &TGcombinada::CLAL4};

// An axis limit: whole numbers, no limits of its own.
QSpinBox* limitBox(QWidget* parent) {
    auto* b = new QSpinBox(parent);
    // A QSpinBox defaults to 0 to 99 and clamps what it is given, so without the full range a
    // stored limit of 500 or -20 would be altered just by loading it.
    b->setRange(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    b->setFixedWidth(100);
    b->setAlignment(Qt::AlignRight);
    return b;
}

// Hands the two new boxes back through the reference parameters, so one function serves both the
// left and the right axis. The group owns them as their Qt parent.
QGroupBox* limitGroup(QWidget* parent, const QString& title, QSpinBox*& maximum,
                      QSpinBox*& minimum) {
    auto* g = new QGroupBox(title, parent);
    maximum = limitBox(g);
    minimum = limitBox(g);
    auto* grid = new QGridLayout(g);
    grid->addWidget(new QLabel(QStringLiteral("Máximo:"), g), 0, 0);
    grid->addWidget(maximum, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Mínimo:"), g), 1, 0);
    grid->addWidget(minimum, 1, 1);
    grid->setColumnStretch(2, 1);
    return g;
}

} // namespace

// ---- the width sample ----

LineWidthSample::LineWidthSample(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
}

void LineWidthSample::setLineWidth(int width) {
    // An unchanged width returns early and causes no repaint; otherwise update() only schedules
    // one.
    if (width == m_width) return;
    m_width = width;
    update();
}

void LineWidthSample::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The flat cap ends the line exactly at its end points, so a thicker sample grows in height
    // but not in length.
    p.setPen(QPen(Qt::blue, m_width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(5, 6, 80, 6);
}

// ---- the dialog ----

TFormaPropGrafComb::TFormaPropGrafComb(InstrumentModel& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    // The control pointers have no initial values, so they can be used only once this has run. It
    // loads no settings; that is left to fillList() and load().
    FormCreate();
}

TFormaPropGrafComb::~TFormaPropGrafComb() = default;

void TFormaPropGrafComb::FormCreate() {
    setWindowTitle(QStringLiteral("Propiedades del gráfico"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    ListBox1 = new QListWidget(this);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setFixedWidth(170);

    // The two boxes are created before the connections further down, which dereference the
    // controls made in them. The ticks set during creation therefore reach no handler.
    auto* columns = new QHBoxLayout;
    columns->addWidget(ListBox1);
    columns->addWidget(createInstrumentBox());
    columns->addWidget(createChartBox());

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("&Aceptar"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("&Cancelar"), this);
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setMinimumWidth(100);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    // Sized to its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Runs on every change of the current row, by mouse or keyboard, not on a double-click.
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TFormaPropGrafComb::ListBox1DblClick);
    connect(VM1, &QCheckBox::toggled, this, &TFormaPropGrafComb::VM1Click);
    connect(SP1, &QCheckBox::toggled, this, &TFormaPropGrafComb::SP1Click);
    connect(POT1, &QCheckBox::toggled, this, &TFormaPropGrafComb::POT1Click);
    connect(AL11, &QCheckBox::toggled, this, &TFormaPropGrafComb::AL11Click);
    connect(AL12, &QCheckBox::toggled, this, &TFormaPropGrafComb::AL12Click);
    connect(AL13, &QCheckBox::toggled, this, &TFormaPropGrafComb::AL13Click);
    connect(AL14, &QCheckBox::toggled, this, &TFormaPropGrafComb::AL14Click);
    // Each lambda keeps its own swatch pointer, which is how the one shared handler knows which
    // colour was clicked.
    for (tsh1* s : swatches())
        connect(s, &tsh1::clicked, this, [this, s] { CLVM1Click(s); });
    // One connection covers both radio buttons: they exclude each other under the same parent, so
    // choosing either one toggles EjeIzquierdo.
    connect(EjeIzquierdo, &QRadioButton::toggled, this, &TFormaPropGrafComb::RadioGroup1Click);
    connect(EspesorVActual, &QSpinBox::valueChanged, this,
            &TFormaPropGrafComb::EspesorVActualChange);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormaPropGrafComb::BitBtn1Click);
    // reject() ends in the overridden done(), as do Escape and the close box, so the line width is
    // stored on these paths too.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

QGroupBox* TFormaPropGrafComb::createInstrumentBox() {
    GroupBox5 = new QGroupBox(QStringLiteral("Instrumento "), this);
    RadioGroup1 = new QGroupBox(QStringLiteral("Escala"), GroupBox5);
    EjeIzquierdo = new QRadioButton(QStringLiteral("Eje izquierdo"), RadioGroup1);
    EjeDerecho = new QRadioButton(QStringLiteral("Eje derecho"), RadioGroup1);
    EjeIzquierdo->setChecked(true);
    auto* radios = new QVBoxLayout(RadioGroup1);
    radios->addWidget(EjeIzquierdo);
    radios->addWidget(EjeDerecho);

    // Creates one box and swatch pair and assigns them to the member pointers passed by reference.
    const auto value = [this](const QString& text, QCheckBox*& box, tsh1*& swatch) {
        box = new QCheckBox(text, GroupBox5);
        swatch = new tsh1(GroupBox5);
        swatch->setFixedSize(16, 16);
        swatch->setToolTip(SwatchHint);
    };
    value(QStringLiteral("Valor medido"), VM1, CLVM1);
    value(QStringLiteral("Set point"), SP1, CLSP1);
    value(QStringLiteral("Potencia"), POT1, CLPOT1);
    value(QStringLiteral("Alarma 1"), AL11, CLAL11);
    value(QStringLiteral("Alarma 2"), AL12, CLAL12);
    value(QStringLiteral("Alarma 3"), AL13, CLAL13);
    value(QStringLiteral("Alarma 4"), AL14, CLAL14);

    auto* grid = new QGridLayout(GroupBox5);
    grid->setVerticalSpacing(4);
    grid->addWidget(RadioGroup1, 0, 0, 1, 2);
    const auto boxes = valueBoxes();
    const auto shapes = swatches();
    // Row 0 holds the axis choice, so value k goes in row k + 1: Valor medido in row 1, Alarma 4
    // (k = 6) in row 7. Row 8 stays empty and takes the spare height.
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        grid->addWidget(boxes[k], int(k) + 1, 0);
        grid->addWidget(shapes[k], int(k) + 1, 1);
    }
    grid->setColumnMinimumWidth(0, 130);
    grid->setRowStretch(8, 1);
    return GroupBox5;
}

QWidget* TFormaPropGrafComb::createChartBox() {
    auto* box = new QWidget(this);
    GroupBox7 = limitGroup(box, QStringLiteral("Máximo y mínimo eje Y(izquierdo)"), Maximo, Minimo);
    GroupBox8 =
        limitGroup(box, QStringLiteral("Máximo y mínimo eje Y(derecho)"), Maximoder, Minimoder);

    GroupBox22 = new QGroupBox(QStringLiteral("Espesor de linea"), box);
    EspesorVActual = new QSpinBox(GroupBox22);
    // setValue() clamps to this range, so a stored width of 0 shows as 1 and one of 9 as 5, and
    // the clamped value is what closing stores.
    EspesorVActual->setRange(1, 5);
    EspesorVActual->setFixedWidth(50);
    PaintBox1 = new LineWidthSample(GroupBox22);
    auto* width = new QHBoxLayout(GroupBox22);
    width->addWidget(EspesorVActual);
    width->addWidget(PaintBox1);
    width->addStretch(1);

    VPuntos = new QCheckBox(QStringLiteral("Ver puntos"), box);
    CheckCruz = new QCheckBox(QStringLiteral("Ver cruz grande"), box);
    CheckBox1 = new QCheckBox(QStringLiteral("Ver referencias"), box);
    CheckBox1->setChecked(true);

    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GroupBox7);
    layout->addWidget(GroupBox8);
    layout->addWidget(GroupBox22);
    layout->addWidget(VPuntos);
    layout->addWidget(CheckCruz);
    layout->addWidget(CheckBox1);
    layout->addStretch(1);
    return box;
}

std::array<QCheckBox*, 7> TFormaPropGrafComb::valueBoxes() const {
    return {VM1, SP1, POT1, AL11, AL12, AL13, AL14};
}

std::array<tsh1*, 7> TFormaPropGrafComb::swatches() const {
    return {CLVM1, CLSP1, CLPOT1, CLAL11, CLAL12, CLAL13, CLAL14};
}

// ---- loading ----

void TFormaPropGrafComb::fillList() {
    const int count = m_model.instrumentCount();
    // Starts with every entry at 0, which selectedInstrument() reads as no instrument.
    ListaGrafComb.assign(std::size_t(m_model.CantidadAparatos.load()), 0);
    // Clearing and refilling would otherwise report row changes and run ListBox1DblClick() on a
    // half-built list. The instrument box is brought up to date later by FormActivate().
    const QSignalBlocker block(ListBox1);
    ListBox1->clear();
    for (int i = 1; i <= count; ++i) {
        // Rows count from 0 and instruments from 1, so row 0 stands for instrument 1.
        ListaGrafComb[std::size_t(i - 1)] = quint8(i);
        // An instrument without a configuration entry still gets a blank line, which keeps the
        // rows in step with ListaGrafComb.
        ListBox1->addItem(i < int(m_model.ArrayConfig.size())
                              ? m_model.ArrayConfig[std::size_t(i)].Titulo
                              : QString());
    }
}

void TFormaPropGrafComb::load(const WindowOptions& options) {
    // These three boxes come from the caller's options, not from Config, and have no handlers
    // connected. FormActivate() fills everything else.
    VPuntos->setChecked(options.points);
    CheckCruz->setChecked(options.crosshair);
    CheckBox1->setChecked(options.legend);
    FormActivate();
}

TFormaPropGrafComb::WindowOptions TFormaPropGrafComb::windowOptions() const {
    // The order has to match the member order of WindowOptions: points, crosshair, legend.
    return {VPuntos->isChecked(), CheckCruz->isChecked(), CheckBox1->isChecked()};
}

void TFormaPropGrafComb::FormActivate() {
    // The working copy: the chart's part of every instrument's choice.
    const std::size_t size = m_model.CantidadAparatos.load();
    // Discards the edits of an earlier activation. Instruments the model has no record for keep
    // the default values.
    CopiaGcombinada.assign(size, TGcombinada{});
    for (std::size_t i = 1; i < size && i < m_model.Gcombinada.size(); ++i) {
        const TGcombinada& from = m_model.Gcombinada[i];
        TGcombinada& to = CopiaGcombinada[i];
        for (std::size_t k = 0; k < ChartFlags.size(); ++k) {
            to.*ChartFlags[k] = from.*ChartFlags[k];
            to.*Colours[k] = from.*Colours[k];
        }
        to.Ejeizq = from.Ejeizq;
    }

    const Tconfig& c = m_model.Config;
    EspesorVActual->setValue(c.espesor);
    Maximo->setValue(c.maximoizq);
    Minimo->setValue(c.minimoizq);
    Maximoder->setValue(c.maximoder);
    Minimoder->setValue(c.minimoder);
    // Called directly because setValue() emits nothing when the value is already the one shown.
    EspesorVActualChange();
    {
        // The first line, shown below whether or not it was selected before.
        const QSignalBlocker block(ListBox1);
        // -1 leaves no line selected when the list is empty.
        ListBox1->setCurrentRow(ListBox1->count() > 0 ? 0 : -1);
    }
    // Needed because the blocked signal did not run it. It must come after the working copy is
    // filled, since it shows a record of that copy.
    ListBox1DblClick();
}

// Turns the current row into an index that is valid in CopiaGcombinada. No selection, a row beyond
// the table, an entry of 0 or an index beyond the copy all give 0.
int TFormaPropGrafComb::selectedInstrument() const {
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= int(ListaGrafComb.size())) return 0;
    const int i = ListaGrafComb[std::size_t(row)];
    return i >= 1 && i < int(CopiaGcombinada.size()) ? i : 0;
}

// The pointer goes into the vector's storage and is invalid once FormActivate() refills the copy,
// so callers fetch it anew for each use.
TGcombinada* TFormaPropGrafComb::selected() {
    const int i = selectedInstrument();
    return i > 0 ? &CopiaGcombinada[std::size_t(i)] : nullptr;
}

void TFormaPropGrafComb::ListBox1DblClick() {
    const TGcombinada* g = selected();
    GroupBox5->setEnabled(g != nullptr);
    // With no instrument the box is disabled and its title loses the number; the ticks and colours
    // keep their last state.
    if (!g) {
        GroupBox5->setTitle(QStringLiteral("Instrumento "));
        return;
    }
    // Setting the boxes emits toggled just as a click does; while this is true flagClick() and
    // RadioGroup1Click() ignore it, so showing a record does not count as editing it.
    m_showing = true;
    GroupBox5->setTitle(QStringLiteral("Instrumento %1").arg(selectedInstrument()));
    const auto boxes = valueBoxes();
    const auto shapes = swatches();
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        boxes[k]->setChecked(g->*ChartFlags[k]);
        shapes[k]->setStoredColor(g->*Colours[k]);
    }
    (g->Ejeizq ? EjeIzquierdo : EjeDerecho)->setChecked(true);
    m_showing = false;
}

// ---- editing the selected instrument ----

void TFormaPropGrafComb::flagClick(int value) {
    if (m_showing) return;
    // The value is the shared index: AL12Click() passes 4, which reads the box AL12 and writes
    // Alarma2G of the selected record.
    if (TGcombinada* g = selected())
        g->*ChartFlags[std::size_t(value)] = valueBoxes()[std::size_t(value)]->isChecked();
}

void TFormaPropGrafComb::VM1Click() {
    flagClick(0);
}
void TFormaPropGrafComb::SP1Click() {
    flagClick(1);
}
void TFormaPropGrafComb::POT1Click() {
    flagClick(2);
}
void TFormaPropGrafComb::AL11Click() {
    flagClick(3);
}
void TFormaPropGrafComb::AL12Click() {
    flagClick(4);
}
void TFormaPropGrafComb::AL13Click() {
    flagClick(5);
}
void TFormaPropGrafComb::AL14Click() {
    flagClick(6);
}

void TFormaPropGrafComb::CLVM1Click(tsh1* swatch) {
    TGcombinada* g = selected();
    if (!g) return;
    const auto shapes = swatches();
    // The swatch's position gives the colour member: CLPOT1 is found at 2, and Colours[2] is
    // CLPOT.
    const auto it = std::find(shapes.begin(), shapes.end(), swatch);
    if (it == shapes.end()) return;
    const QColor chosen = QColorDialog::getColor(swatch->color(), this);
    // Cancelling the chooser returns an invalid colour, and both swatch and record stay as they
    // were.
    if (!chosen.isValid()) return;
    // The instrument shown may not have changed while the chooser was open,
    // but the copy is looked up again after the modal loop all the same.
    g = selected();
    if (!g) return;
    swatch->setColor(chosen);
    // Reads the colour back from the swatch in its stored form, the same form setStoredColor()
    // takes when the record is shown again.
    g->*Colours[std::size_t(it - shapes.begin())] = swatch->storedColor();
}

void TFormaPropGrafComb::RadioGroup1Click() {
    if (m_showing) return;
    // A single flag holds the axis: true for left, false for right.
    if (TGcombinada* g = selected()) g->Ejeizq = EjeIzquierdo->isChecked();
}

void TFormaPropGrafComb::EspesorVActualChange() {
    PaintBox1->setLineWidth(EspesorVActual->value());
}

// ---- closing ----

void TFormaPropGrafComb::store() {
    // The smaller of the two sizes keeps both indexes in range if the model's table has changed
    // size since the copy was made.
    const std::size_t size = std::min(CopiaGcombinada.size(), m_model.Gcombinada.size());
    for (std::size_t i = 1; i < size; ++i) {
        const TGcombinada& from = CopiaGcombinada[i];
        TGcombinada& to = m_model.Gcombinada[i];
        // Copies member by member rather than the whole record, so anything else the model keeps
        // in a TGcombinada is left alone.
        for (std::size_t k = 0; k < ChartFlags.size(); ++k) {
            to.*ChartFlags[k] = from.*ChartFlags[k];
            to.*Colours[k] = from.*Colours[k];
        }
        to.Ejeizq = from.Ejeizq;
    }
    Tconfig& c = m_model.Config;
    c.maximoizq = Maximo->value();
    c.minimoizq = Minimo->value();
    c.maximoder = Maximoder->value();
    c.minimoder = Minimoder->value();
    // Only the point markers go into Config; the crosshair and the legend leave through
    // windowOptions().
    c.Puntos = VPuntos->isChecked();
    // Stored here too, so that the rebuild draws the lines at the width accepted.
    FormCloseQuery();
}

void TFormaPropGrafComb::BitBtn1Click() {
    // The order matters: the model is complete before the dialog closes, and the rebuild, which
    // draws from it, comes last, with the dialog already hidden. An empty callback is skipped,
    // since calling one would throw.
    store();
    accept();
    if (rebuild) rebuild();
}

void TFormaPropGrafComb::FormCloseQuery() {
    // The cast loses nothing, as the box only holds 1 to 5.
    m_model.Config.espesor = quint8(EspesorVActual->value());
}

// If the dialog opens at width 2, is set to 4 and then cancelled, Config.espesor becomes 4 while
// limits, flags and colours stay unchanged. After accepting, this repeats the write store() made,
// with the same value.
void TFormaPropGrafComb::done(int result) {
    // Whichever way it closes (OK, Cancel, Escape, the close box).
    FormCloseQuery();
    QDialog::done(result);
}
