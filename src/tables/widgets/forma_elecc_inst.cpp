/*
 * Lets the user tick, one instrument at a time, the values that become columns of the combined
 * table. Each showing loads the model's flags into SeleccionTemporal, and the seven boxes display
 * one row of it. actualizar() puts the boxes back into that row before another instrument is shown
 * or the choice is accepted. Flags are written to the model in BotonVerClick alone. The titles
 * must be set before the dialog is shown, because showing it selects the first list entry.
 */
#include "tables/widgets/forma_elecc_inst.h"

#include "instruments/instrument_model.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indexed by value kind, like BoxTexts, Boxes and the flags: index k must mean the same value in
// all of them, or a tick would be stored for another value.
const std::array<const char*, CombinedColumns::ValueKinds> BoxNames = {
    "VM1", "SP1", "POT1", "AL11", "AL12", "AL13", "AL14"};
const std::array<const char*, CombinedColumns::ValueKinds> BoxTexts = {
    "Valor medido", "Set point", "Potencia", "Alarma 1", "Alarma 2", "Alarma 3", "Alarma 4"};

} // namespace

TFormaEleccInst::TFormaEleccInst(InstrumentModel& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    FormCreate();
}

void TFormaEleccInst::FormCreate() {
    setObjectName(QStringLiteral("FormaEleccInst"));
    setWindowTitle(QStringLiteral("Instrumentos para la tabla combinada"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setMinimumSize(200, 230);
    ListBox1->setSpacing(3); // rows a finger can pick on a touch screen
    GroupBox5 = new QGroupBox(this);
    GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
    auto* boxes = new QVBoxLayout(GroupBox5);
    for (std::size_t k = 0; k < Boxes.size(); ++k) {
        Boxes[k] = new QCheckBox(QString::fromUtf8(BoxTexts[k]), GroupBox5);
        Boxes[k]->setObjectName(QLatin1String(BoxNames[k]));
        Boxes[k]->setMinimumHeight(26); // a finger's height on a touch screen
        boxes->addWidget(Boxes[k]);
    }
    boxes->addStretch();
    BotonVer = new QPushButton(QStringLiteral("&Ver Tabla"), this);
    BotonVer->setObjectName(QStringLiteral("BotonVer"));
    BotonVer->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BotonVer, BitBtn2})
        b->setMinimumSize(100, 34);

    auto* top = new QHBoxLayout;
    top->addWidget(ListBox1, 1);
    top->addWidget(GroupBox5);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BotonVer);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The dialog follows its size hint, so it adapts when showInstrument puts longer names on the
    // boxes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Row -1 means no current item; passed on, it would make showInstrument read a list item that
    // does not exist.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) ListBox1Click(row);
    });
    connect(BotonVer, &QPushButton::clicked, this, &TFormaEleccInst::BotonVerClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormaEleccInst::setTitles(const QStringList& titles) {
    // Held back so that a change of current row during the refill cannot run ListBox1Click on a
    // half-filled list.
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
    ListBox1->addItems(titles);
}

void TFormaEleccInst::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

// A fresh working copy of every instrument's flags; the first instrument is
// shown without storing the boxes, which nobody has edited yet.
void TFormaEleccInst::FormActivate() {
    const int count = m_model.instrumentCount();
    // One extra row lets the instrument number be the index: 3 instruments give 4 rows, with row 0
    // unused.
    SeleccionTemporal.assign(static_cast<std::size_t>(count + 1), {});
    for (int n = 1; n <= count; ++n)
        SeleccionTemporal[static_cast<std::size_t>(n)] = CombinedColumns::flags(m_model, n);
    // With 0 here actualizar() does nothing, so boxes left from the last opening cannot overwrite
    // the fresh copy.
    InstrumentoMostrado = 0;
    const bool any = ListBox1->count() > 0;
    GroupBox5->setEnabled(any);
    if (!any) {
        GroupBox5->setTitle(QString());
        for (QCheckBox* b : Boxes)
            b->setChecked(false);
        return;
    }
    // showInstrument is called directly because row 0 may already be current, and then no signal
    // would come.
    const QSignalBlocker quiet(ListBox1);
    ListBox1->setCurrentRow(0);
    showInstrument(0);
}

void TFormaEleccInst::ListBox1Click(int item) {
    // Must come first: it stores under InstrumentoMostrado, which showInstrument then changes.
    actualizar();
    showInstrument(item);
}

void TFormaEleccInst::showInstrument(int item) {
    const int n = item + 1;
    // List row 0 is instrument 1. With 3 instruments, row 3 gives n = 4, equal to the size, and
    // the previous instrument stays shown.
    if (n >= static_cast<int>(SeleccionTemporal.size())) return;
    GroupBox5->setTitle(ListBox1->item(item)->text() + QLatin1Char(':'));
    for (int k = 0; k < CombinedColumns::ValueKinds; ++k) {
        QCheckBox* box = Boxes[static_cast<std::size_t>(k)];
        const bool used = CombinedColumns::inUse(m_model, n, k);
        // A value the instrument does not read is never offered.
        box->setChecked(
            SeleccionTemporal[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)] && used);
        box->setText(CombinedColumns::valueName(m_model, n, k));
        box->setEnabled(used);
    }
    InstrumentoMostrado = n;
}

void TFormaEleccInst::actualizar() {
    const auto n = static_cast<std::size_t>(InstrumentoMostrado);
    if (n == 0 || n >= SeleccionTemporal.size()) return;
    for (std::size_t k = 0; k < Boxes.size(); ++k)
        SeleccionTemporal[n][k] = Boxes[k]->isChecked();
}

void TFormaEleccInst::BotonVerClick() {
    actualizar();
    // Stays within both the model and the copy if the instrument count changed meanwhile: 5
    // instruments against 4 rows writes 1 to 3.
    const int count =
        std::min(m_model.instrumentCount(), static_cast<int>(SeleccionTemporal.size()) - 1);
    for (int n = 1; n <= count; ++n)
        CombinedColumns::setFlags(m_model, n, SeleccionTemporal[static_cast<std::size_t>(n)]);
    accept();
}
