// The three pages of the properties dialog: "Avanzadas1" (what the poll reads
// and how the panel shows it), "Avanzadas2" (the parameter catalogue) and
// "Parámetros adicionales" (the live values), with their hints and layouts.
#include "instruments/widgets/form_prop_inst.h"

#include "instruments/widgets/tsh1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>

#include <algorithm>

namespace {

// Pages 1 and 2 give their fields this full height; the values page takes one pixel less, since
// its rows are 21 pixels apart and would otherwise touch.
constexpr int FieldHeight = 21;

// "Avanzadas1": columns and row spacing.
constexpr int RowStep = 30;
constexpr int FirstRowTop = 2;
constexpr int LabelLeft = 6;
constexpr int OffSwatchLeft = 56;
constexpr int SwatchLeft = 80;
// The columns from here on leave 2 pixels between fields: the name ends at 104 + 38 = 142 and the
// register starts at 144. Widening one column means moving those to its right, which placeRow does
// for the name column.
constexpr int NameLeft = 104;
constexpr int RegisterLeft = 144;
constexpr int ThirdLeft = 184;
constexpr int FourthLeft = 224;
constexpr int ReadLeft = 269;
constexpr int CrcLeft = 303;
constexpr int ColumnWidth = 38;
constexpr int SwatchSize = 21;
// Both tops are where the rows before the bars end: 2 + 5 * 30 = 152 with all five displays and 2
// + 2 * 30 = 62 with two. A change of RowStep or FirstRowTop has to be carried into them, or the
// bars overlap the displays or leave a gap.
constexpr int ProgrammerBarTop = 152;
constexpr int ControllerBarTop = 62;
// Rows of the displays 3 to 5, which a controller has not.
constexpr std::size_t FirstProgramRow = 2;
// Index of the first row after the displays. It closes the range of program rows and marks where
// arrangeRows sets the top anew.
constexpr std::size_t BarRow = 5;
// Room for the column headings above the scroll box.
constexpr int HeadingHeight = 16;

// "Avanzadas2": the two blocks' columns and the rows' tops.
struct BlockColumns {
    // Left edges in pixels. Field widths are not stored but derived from the next edge, so moving
    // one column also resizes its neighbour: the left block's address is 72 - 36 - 2 = 34 wide.
    int label, address, name, decimals, enable;
};
constexpr BlockColumns LeftBlock{4, 36, 72, 112, 152};
constexpr BlockColumns RightBlock{211, 243, 280, 320, 360};
// The number of tops is also the number of rows in a block: with eight, entries 0 to 7 go left and
// the rest go right. The two blocks together have places for 16 entries; beyond that the tops
// would repeat within the right block.
constexpr std::array<int, 8> CatalogueTops{16, 38, 59, 80, 101, 122, 144, 165};

// "Parámetros adicionales": rows 21 pixels apart from 16; a row below 122
// starts a new column 82 pixels further right.
constexpr int ValueFirstTop = 16;
constexpr int ValueRowStep = 21;
// A column takes six rows, at 16, 37, 58, 79, 100 and 121; the next top, 142, is past this limit.
constexpr int ValueLastTop = 122;
constexpr int ValueFirstLeft = 36;
// Columns start at 36, 118 and 200. The buttons start at 300, so a fourth column, at 282, would
// run under them; three columns have places for 18 values.
constexpr int ValueColumnStep = 82;
constexpr int ValueFieldWidth = 44;
constexpr int ValueListWidth = 58;
constexpr int ValueLabelWidth = 34;

const QString RegisterHint = QStringLiteral("Dirección en el instrumento del parámetro");
const QString NameHint = QStringLiteral("Nombre del parámetro");

// Puts a small caption in the strip at the top of the page. The parent owns the label, so callers
// may ignore the returned pointer.
QLabel* heading(const QString& text, QWidget* parent, int left, int width,
                Qt::Alignment align = Qt::AlignLeft) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(left, 0, width, HeadingHeight);
    l->setAlignment(align | Qt::AlignVCenter);
    // Smaller than the fields, so that neighbouring headings never run together.
    QFont f = l->font();
    f.setPixelSize(10);
    l->setFont(f);
    l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

// Returns the pointer with its own type, so that a widget can be created, named and assigned in
// one expression without a cast.
template <typename W> W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

} // namespace

// Collects the widgets a row really has, so that arrangeRows can show or hide it whole. The off
// swatch and the third and fourth fields are null in some rows and are left out. CRC belongs to no
// row and has to be handled on its own.
QList<QWidget*> TFormPropInst::Avanzadas1Row::widgets() const {
    QList<QWidget*> all;
    for (QWidget* w :
         std::initializer_list<QWidget*>{label, offSwatch, swatch, name, reg, third, fourth, read})
        if (w) all << w;
    return all;
}

// Builds the pages in an order that matters: the transfer page names its labels after the
// parameter keys that makeAvanzadas2Page puts into the catalogue rows. The change handler is
// connected last, when the three pages it compares with exist.
void TFormPropInst::makePages() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setGeometry(6, 104, DialogWidth - 12, ExpandedHeight - CompactHeight - 2);
    TabSheet1 = makeAvanzadas1Page();
    TabSheet2 = makeAvanzadas2Page();
    TabSheet3 = makeTransferPage();
    PageControl1->addTab(TabSheet1, QString());
    PageControl1->addTab(TabSheet2, QString());
    PageControl1->addTab(TabSheet3, QString());
    // The layout follows the enable boxes as they stand whenever the page shows.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        // A page is shown only with its tab: a hidden tab made current would
        // leave the tab bar drawn with the hidden tab's text cut into it.
        if (index >= 0 && !PageControl1->isTabVisible(index)) {
            // This changes the current tab and so runs the handler again for the first page; the
            // outer call has nothing left to do and returns.
            PageControl1->setCurrentWidget(TabSheet1);
            return;
        }
        if (PageControl1->widget(index) == TabSheet3) LayOutTransferPage();
    });
}

// ---- "Avanzadas1" ----

QWidget* TFormPropInst::makeAvanzadas1Page() {
    // Made without a parent; addTab takes the page over later.
    auto* page = named(new QWidget, QStringLiteral("TabSheet1"));
    // The name column takes the default names whole ("Valor Actual", "Set
    // Point"); the columns to its right move over by what it gains.
    m_nameWidth = std::max(ColumnWidth, nameFieldWidth(*this));
    // The scroll box starts at x 0 and has no frame, so headings on the page and fields in the box
    // share the same x coordinates. Both must therefore move by the same shift, here and in
    // placeRow.
    const int shift = m_nameWidth - ColumnWidth;
    // The headings are children of the page and not of the scrolled contents, so they stay in
    // place while the rows scroll beneath them.
    heading(QStringLiteral("Color"), page, OffSwatchLeft + 2, 46);
    heading(QStringLiteral("Nombre"), page, NameLeft + 2, m_nameWidth + 4);
    heading(QStringLiteral("Registro"), page, RegisterLeft + shift + 2, 2 * ColumnWidth);
    heading(QStringLiteral("Ver"), page, ReadLeft + shift - 4, 20, Qt::AlignHCenter);

    ScrollBox1 = named(new QScrollArea(page), QStringLiteral("ScrollBox1"));
    ScrollBox1->setGeometry(0, HeadingHeight + 2, DialogWidth - 18,
                            ExpandedHeight - CompactHeight - 2 - HeadingHeight - 30);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    auto* box = named(new QWidget, QStringLiteral("ScrollBoxContents"));
    // The scroll area does not resize its contents by default, so the box gets its size from
    // arrangeRows, which must run before the rows can be seen in their places.
    ScrollBox1->setWidget(box);

    // Describes one row by the object names of its widgets. An empty third or fourth name means
    // that the row has no such field; lamp asks for two swatches, whose names are the given one
    // with "Off" and "On" added.
    struct RowSpec {
        QString label;
        bool lamp;
        QString swatch, name, reg, third, fourth, read;
    };
    // The position in this table is the row's identity. The member assignments below,
    // FirstProgramRow and BarRow, and the row numbers passed in readFields all count on it, so a
    // row inserted or moved here must be followed in each of those places. The label texts also
    // serve, without their colon, as field names in the error messages.
    const std::array<RowSpec, 10> specs{{
        {QStringLiteral("Display 1:"), false, QStringLiteral("VaColor"), QStringLiteral("NombreVA"),
         QStringLiteral("VActual"), QStringLiteral("Sens"), QStringLiteral("FueraRango"),
         QStringLiteral("CheckVA")},
        {QStringLiteral("Display 2:"), false, QStringLiteral("SpColor"), QStringLiteral("NombreSP"),
         QStringLiteral("SPointRd"), QStringLiteral("Sens2"), QStringLiteral("FueraRango2"),
         QStringLiteral("CheckSPRd")},
        {QStringLiteral("Display 3:"),
         false,
         QStringLiteral("ProgColor"),
         QStringLiteral("NombreProg"),
         QStringLiteral("ValNProg"),
         {},
         {},
         QStringLiteral("CheckNProg")},
        {QStringLiteral("Display 4:"),
         false,
         QStringLiteral("SegColor"),
         QStringLiteral("NombreSeg"),
         QStringLiteral("ValNSeg"),
         {},
         {},
         QStringLiteral("CheckNSeg")},
        {QStringLiteral("Display5:"),
         false,
         QStringLiteral("TempColor"),
         QStringLiteral("NombreTemp"),
         QStringLiteral("ValTemp"),
         {},
         {},
         QStringLiteral("CheckTemp")},
        {QStringLiteral("Barra1:"),
         false,
         QStringLiteral("PotColor"),
         QStringLiteral("NombrePot"),
         QStringLiteral("Pot"),
         QStringLiteral("Val100Pot"),
         {},
         QStringLiteral("CheckPOT")},
        {QStringLiteral("Barra 2:"),
         false,
         QStringLiteral("A1Color"),
         QStringLiteral("NombreAl1"),
         QStringLiteral("A1"),
         QStringLiteral("Val100A1"),
         {},
         QStringLiteral("CheckAL1")},
        {QStringLiteral("Led 2:"),
         true,
         QStringLiteral("A2Color"),
         QStringLiteral("NombreAL2"),
         QStringLiteral("A2"),
         QStringLiteral("ValumbAl2"),
         {},
         QStringLiteral("CheckAL2")},
        {QStringLiteral("Led 3:"),
         true,
         QStringLiteral("A3Color"),
         QStringLiteral("NombreAl3"),
         QStringLiteral("A3"),
         QStringLiteral("ValumbAl3"),
         {},
         QStringLiteral("CheckAL3")},
        {QStringLiteral("Led 4:"),
         true,
         QStringLiteral("A4Color"),
         QStringLiteral("NombreAl4"),
         QStringLiteral("A4"),
         QStringLiteral("ValumbAl4"),
         {},
         QStringLiteral("CheckAL4")},
    }};
    // Widgets are created row by row and from left to right within a row, which is also the order
    // in which the Tab key visits them.
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const RowSpec& s = specs[i];
        Avanzadas1Row& r = m_rows[i];
        r.label = named(new QLabel(s.label, box), QStringLiteral("Row%1").arg(i + 1));
        // Makes a swatch of fixed size, which is why placeRow only moves swatches and never sizes
        // them. The click passes the swatch itself along, so one handler can serve every colour.
        const auto swatch = [this, box](const QString& name) {
            auto* w = named(new tsh1(box), name);
            w->resize(SwatchSize, SwatchSize);
            connect(w, &tsh1::clicked, this, [this, w] { VaColorClick(w); });
            return w;
        };
        // In a lamp row the plain swatch member holds the lit colour, and offSwatch is the extra
        // one. Code that needs to tell the two kinds of row apart tests offSwatch for null.
        if (s.lamp) {
            r.offSwatch = swatch(s.swatch + QStringLiteral("Off"));
            r.swatch = swatch(s.swatch + QStringLiteral("On"));
        } else {
            r.swatch = swatch(s.swatch);
        }
        r.name = named(new QLineEdit(box), s.name);
        r.reg = makeNumberEdit(box, s.reg);
        // What the third field means depends on the row: for displays 1 and 2 it is the register
        // with the number of decimals, for bars and LEDs a plain value. readFields therefore
        // checks it against different ranges.
        if (!s.third.isEmpty()) r.third = makeNumberEdit(box, s.third);
        if (!s.fourth.isEmpty()) r.fourth = makeNumberEdit(box, s.fourth);
        r.read = named(new QCheckBox(box), s.read);
    }
    CRC = named(new QCheckBox(box), QStringLiteral("CRC"));

    // The named members are second pointers to the widgets in m_rows and own nothing. Layout goes
    // through the rows, while loading and storing mostly go through the names, so both must point
    // to the same widget.
    const auto row = [this](std::size_t i) -> const Avanzadas1Row& { return m_rows[i]; };
    VaColor = row(0).swatch, NombreVA = row(0).name, VActual = row(0).reg, Sens = row(0).third,
    FueraRango = row(0).fourth, CheckVA = row(0).read;
    SpColor = row(1).swatch, NombreSP = row(1).name, SPointRd = row(1).reg, Sens2 = row(1).third,
    FueraRango2 = row(1).fourth, CheckSPRd = row(1).read;
    ProgColor = row(2).swatch, NombreProg = row(2).name, ValNProg = row(2).reg,
    CheckNProg = row(2).read;
    SegColor = row(3).swatch, NombreSeg = row(3).name, ValNSeg = row(3).reg,
    CheckNSeg = row(3).read;
    TempColor = row(4).swatch, NombreTemp = row(4).name, ValTemp = row(4).reg,
    CheckTemp = row(4).read;
    PotColor = row(5).swatch, NombrePot = row(5).name, Pot = row(5).reg, Val100Pot = row(5).third,
    CheckPOT = row(5).read;
    A1Color = row(6).swatch, NombreAl1 = row(6).name, A1 = row(6).reg, Val100A1 = row(6).third,
    CheckAL1 = row(6).read;
    // Lamp rows bind two colours: the off swatch to the Off member and the row's main swatch to
    // the On member. Swapping them would exchange the stored colours too.
    A2ColorOff = row(7).offSwatch, A2ColorOn = row(7).swatch, NombreAL2 = row(7).name,
    A2 = row(7).reg, ValumbAl2 = row(7).third, CheckAL2 = row(7).read;
    A3ColorOff = row(8).offSwatch, A3ColorOn = row(8).swatch, NombreAl3 = row(8).name,
    A3 = row(8).reg, ValumbAl3 = row(8).third, CheckAL3 = row(8).read;
    A4ColorOff = row(9).offSwatch, A4ColorOn = row(9).swatch, NombreAl4 = row(9).name,
    A4 = row(9).reg, ValumbAl4 = row(9).third, CheckAL4 = row(9).read;
    return page;
}

// Measures the two default display names in the given widget's font and takes the wider, plus what
// the edit uses around its text. The probe is a field that is never shown, there to supply style
// and margins. A longer name typed by the user does not widen the column; it scrolls inside its
// field.
int TFormPropInst::nameFieldWidth(const QWidget& page) {
    const TAvanzadas1 defaults;
    QLineEdit probe;
    probe.setFont(page.font());
    const QFontMetrics metrics(probe.font());
    const int text = std::max(metrics.horizontalAdvance(defaults.NombreVA),
                              metrics.horizontalAdvance(defaults.NombreSP));
    return text + nameFieldMargins(probe);
}

int TFormPropInst::nameFieldMargins(const QLineEdit& field) {
    // The frame on both sides, the text margins and the edit's own two
    // pixels a side, and a pixel for the cursor after the last letter.
    const int frame = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &field);
    const QMargins text = field.textMargins();
    // With a frame of 2 pixels and no text margins this gives 2 * 2 + 0 + 0 + 4 + 1 = 9 pixels on
    // top of the text.
    return 2 * frame + text.left() + text.right() + 2 * 2 + 1;
}

// Puts every widget of a row of "Avanzadas1" at the given top, in its column;
// the columns right of the name move over by what the name column gains.
static void placeRow(QLabel* label, QWidget* offSwatch, QWidget* swatch, QWidget* name,
                     QWidget* reg, QWidget* third, QWidget* fourth, QWidget* read, int nameWidth,
                     int top) {
    // With a name column 60 wide the shift is 22: the register moves from 144 to 166 and the check
    // box from 269 to 291. It cannot be negative, as the name width is at least ColumnWidth.
    const int shift = nameWidth - ColumnWidth;
    label->setGeometry(LabelLeft, top, OffSwatchLeft - LabelLeft - 2, FieldHeight);
    // The optional widgets are tested here because the caller passes the row's pointers as they
    // are, null included.
    if (offSwatch) offSwatch->move(OffSwatchLeft, top);
    swatch->move(SwatchLeft, top);
    name->setGeometry(NameLeft, top, nameWidth, FieldHeight);
    reg->setGeometry(RegisterLeft + shift, top, ColumnWidth, FieldHeight);
    if (third) third->setGeometry(ThirdLeft + shift, top, ColumnWidth, FieldHeight);
    if (fourth) fourth->setGeometry(FourthLeft + shift, top, ColumnWidth + 2, FieldHeight);
    read->setGeometry(ReadLeft + shift, top, 20, FieldHeight);
}

// Lays out the rows for the instrument's type; any type other than ProgrammerType is treated as a
// controller. It has to run again whenever the dialog turns to another instrument, since the same
// widgets serve both layouts.
void TFormPropInst::arrangeRows(int type) {
    ScrollBox1->verticalScrollBar()->setValue(0);
    const bool programmer = type == ProgrammerType;
    int top = FirstRowTop;
    int bottom = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Avanzadas1Row& r = m_rows[i];
        // Covers rows 2, 3 and 4, the displays 3 to 5.
        const bool programRow = i >= FirstProgramRow && i < BarRow;
        if (programRow && !programmer) {
            // Hiding does more than tidy the page: readFields takes a hidden number field as one
            // to skip. The early continue also leaves the top where it was, so a hidden row takes
            // no space.
            for (QWidget* w : r.widgets())
                w->hide();
            continue;
        }
        if (i == BarRow) top = programmer ? ProgrammerBarTop : ControllerBarTop;
        placeRow(r.label, r.offSwatch, r.swatch, r.name, r.reg, r.third, r.fourth, r.read,
                 m_nameWidth, top);
        // Needed even though nothing is hidden at first: an earlier controller may have left these
        // rows hidden.
        for (QWidget* w : r.widgets())
            w->show();
        // Remembers the lower edge of the last visible row. For a programmer the tenth row is at
        // 152 + 4 * 30 = 272 and ends at 293; for a controller it is at 182 and ends at 203.
        bottom = top + FieldHeight;
        top += RowStep;
    }
    // "Control CRC" beside the first row's box, as wide as its text needs.
    const int crcLeft = CrcLeft + m_nameWidth - ColumnWidth;
    // Takes its height on the page from the first row's check box, so it has to come after the
    // loop. The first row is shown for both types, so that position is always a fresh one.
    CRC->setGeometry(crcLeft, m_rows[0].read->y(), CRC->sizeHint().width(), FieldHeight);
    // The contents end 2 pixels below the last row, 295 high for a programmer and 205 for a
    // controller, and this height decides whether the vertical bar appears. The horizontal bar is
    // switched off, so the contents must stay narrower than the box.
    ScrollBox1->widget()->setFixedSize(ScrollBox1->width() - 20, bottom + FirstRowTop);
}

// ---- "Avanzadas2" ----

QWidget* TFormPropInst::makeAvanzadas2Page() {
    auto* page = named(new QWidget, QStringLiteral("TabSheet2"));
    for (const BlockColumns& b : {LeftBlock, RightBlock}) {
        heading(QStringLiteral("Dir."), page, b.address + 2, 32);
        heading(QStringLiteral("Nombre"), page, b.name + 2, 38);
        heading(QStringLiteral("S"), page, b.decimals, 14, Qt::AlignHCenter);
        heading(QStringLiteral("Ver"), page, b.enable - 4, 20, Qt::AlignHCenter);
    }
    constexpr std::size_t BlockRows = CatalogueTops.size();
    // Entry i of m_catalogue and entry i of ParameterCatalog::Parameters describe the same
    // parameter; the loading, storing and transfer code pairs them by this index. As an example, i
    // = 10 goes to the right block, and 10 % 8 = 2 puts it at top 59.
    for (std::size_t i = 0; i < m_catalogue.size(); ++i) {
        CatalogueRow& r = m_catalogue[i];
        const BlockColumns& b = i < BlockRows ? LeftBlock : RightBlock;
        const int top = CatalogueTops[i % BlockRows];
        const ParameterCatalog::Parameter& p = ParameterCatalog::Parameters[i];
        // The key is kept in the row because it is used again: for the value label's name, in
        // error messages, and as the caption of a parameter without a name field.
        r.parameter = QLatin1String(p.key);
        r.label = new QLabel(r.parameter, page);
        r.label->setGeometry(b.label, top, b.address - b.label - 3, FieldHeight);
        r.address = makeNumberEdit(page, QLatin1String(p.addressField));
        r.address->setGeometry(b.address, top, b.name - b.address - 2, FieldHeight);
        // Only scaled parameters have an editable name and a decimals box. For the others both
        // pointers stay null and a fixed label fills the name column, so code that walks the rows
        // must test them before use.
        if (p.scaled) {
            // The field and the box are named after the INI keys they are stored under.
            r.name = named(new QLineEdit(page), QLatin1String(p.nameKey));
            r.name->setGeometry(b.name, top, b.decimals - b.name - 2, FieldHeight);
            r.decimals = named(new QCheckBox(page), QLatin1String(p.scaledKey));
            r.decimals->setGeometry(b.decimals, top, 20, FieldHeight);
        } else {
            r.fixedName = new QLabel(r.parameter + QLatin1Char(':'), page);
            r.fixedName->setGeometry(b.name + 2, top, b.decimals - b.name - 2, FieldHeight);
        }
        // Made for every parameter, scaled or not, which lets LayOutTransferPage read it without a
        // null test.
        r.enable = named(new QCheckBox(page), QLatin1String(p.enabledKey));
        r.enable->setGeometry(b.enable, top, 20, FieldHeight);
    }
    return page;
}

// ---- "Parámetros adicionales" ----

QWidget* TFormPropInst::makeTransferPage() {
    auto* page = named(new QWidget, QStringLiteral("TabSheet3"));
    // The fields first, then the lists, then the labels: the order of the tab chain.
    for (std::size_t i = 0; i < m_catalogue.size(); ++i) {
        const ParameterCatalog::Parameter& p = ParameterCatalog::Parameters[i];
        // A parameter gets either a number field or a list; the pointer to the other stays null.
        // The two loops divide the catalogue by the same test, so none is left without a widget.
        if (p.isList()) continue;
        m_catalogue[i].value = makeNumberEdit(page, QLatin1String(p.valueField));
        m_catalogue[i].value->setText(QStringLiteral("0"));
    }
    for (std::size_t i = 0; i < m_catalogue.size(); ++i) {
        const ParameterCatalog::Parameter& p = ParameterCatalog::Parameters[i];
        if (!p.isList()) continue;
        QComboBox* list = named(new QComboBox(page), QLatin1String(p.valueField));
        list->addItems(ParameterCatalog::listItems());
        list->setCurrentIndex(0);
        m_catalogue[i].list = list;
    }
    // The labels get no text here. LayOutTransferPage writes it each time, because the name can be
    // edited on the second page.
    for (CatalogueRow& r : m_catalogue) {
        r.valueLabel = named(new QLabel(page), QLatin1Char('L') + r.parameter);
        r.valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bindCatalogueMembers();

    // The buttons and the progress to the right of the values' columns.
    constexpr int ButtonsLeft = 300;
    constexpr int ButtonsWidth = 145;
    BotonRefrescar = named(new QPushButton(page), QStringLiteral("BotonRefrescar"));
    BotonRefrescar->setGeometry(ButtonsLeft, 14, ButtonsWidth, 28);
    // In a dialog, Enter pressed in a field triggers an auto-default button. Switching that off on
    // the three buttons of this page keeps Enter from starting or cancelling a transfer.
    BotonRefrescar->setAutoDefault(false);
    BotonActualizar = named(new QPushButton(page), QStringLiteral("BotonActualizar"));
    BotonActualizar->setGeometry(ButtonsLeft, 48, ButtonsWidth, 28);
    BotonActualizar->setAutoDefault(false);
    Label1 = named(new QLabel(page), QStringLiteral("Label1"));
    Label1->setGeometry(ButtonsLeft, 96, ButtonsWidth, 16);
    Label1->hide();
    ProgressBar1 = named(new QProgressBar(page), QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(ButtonsLeft, 114, ButtonsWidth, 14);
    ProgressBar1->setTextVisible(false);
    // The range is two steps longer than the number of parameters, so code that advances the bar
    // has to reach ParameterCount + 2 to fill it.
    ProgressBar1->setRange(0, ParameterCount + 2);
    ProgressBar1->hide();
    TransferStatus = named(new QLabel(page), QStringLiteral("TransferStatus"));
    TransferStatus->setGeometry(ButtonsLeft, 130, ButtonsWidth, 42);
    TransferStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TransferStatus->setWordWrap(true);
    TransferStatus->hide();
    CancelTransfer = named(new QPushButton(QStringLiteral("Cancelar"), page),
                           QStringLiteral("CancelTransfer"));
    CancelTransfer->setGeometry(ButtonsLeft, 174, ButtonsWidth, 26);
    CancelTransfer->setAutoDefault(false);
    CancelTransfer->hide();
    connect(CancelTransfer, &QPushButton::clicked, this, &TFormPropInst::cancelTransfer);
    connect(BotonRefrescar, &QPushButton::clicked, this, &TFormPropInst::BotonRefrescarClick);
    connect(BotonActualizar, &QPushButton::clicked, this, &TFormPropInst::BotonActualizarClick);
    return page;
}

// Packs the enabled parameters into columns without gaps. It reads the boxes and names as they
// stand on the second page, not the stored records, so changes not yet saved already show here.
void TFormPropInst::LayOutTransferPage() {
    int left = ValueFirstLeft;
    int top = ValueFirstTop;
    for (const CatalogueRow& r : m_catalogue) {
        QWidget* field = r.valueWidget();
        QLabel* label = r.valueLabel;
        if (!r.enable->isChecked()) {
            field->hide();
            label->hide();
            continue;
        }
        // Tested before placing, so a new column is begun only when there is another value to put
        // in it. The seventh enabled one finds top at 142 and goes to left 118, top 16.
        if (top > ValueLastTop) {
            left += ValueColumnStep;
            top = ValueFirstTop;
        }
        const QString name = r.name ? r.name->text() : r.parameter;
        label->setText(name + QLatin1Char(':'));
        // The label ends one pixel before its field; in the first column it spans 36 - 1 - 34 = 1
        // to 35.
        label->setGeometry(left - 1 - ValueLabelWidth, top, ValueLabelWidth, FieldHeight - 1);
        // The lists need room for their arrow beside the widest item ("AUT"),
        // whatever the style and font; nothing lies to their right in the rows
        // they can take.
        const int width =
            r.list ? std::max(ValueListWidth, field->sizeHint().width()) : ValueFieldWidth;
        field->setGeometry(left, top, width, FieldHeight - 1);
        label->show();
        field->show();
        top += ValueRowStep;
    }
}

// ---- hints ----

void TFormPropInst::setHints() {
    // General hints come first and the special ones after the loop, since a later setToolTip
    // replaces the earlier text. Moving the loop to the end would undo the one for VaColor.
    for (const Avanzadas1Row& r : m_rows) {
        r.reg->setToolTip(RegisterHint);
        r.name->setToolTip(NameHint);
        r.read->setToolTip(QStringLiteral("Mostrar el parámetro"));
        if (r.offSwatch) {
            r.offSwatch->setToolTip(QStringLiteral("Color en apagado"));
            r.swatch->setToolTip(QStringLiteral("Color en encendido"));
        } else {
            r.swatch->setToolTip(QStringLiteral("Hagaclick para cambia el color"));
        }
    }
    VaColor->setToolTip(QStringLiteral("Haga click para cambia el color"));
    for (QWidget* w : {Sens, Sens2})
        w->setToolTip(QStringLiteral("Dirección en el instrumento del número de decimales"));
    for (QWidget* w : {FueraRango, FueraRango2})
        w->setToolTip(QStringLiteral("Direccion en el equipo de los limites del sensor"));
    Val100Pot->setToolTip(QStringLiteral("Valor Umbral"));
    for (QWidget* w : {ValumbAl2, ValumbAl3, ValumbAl4})
        w->setToolTip(QStringLiteral("valor umbral"));
    CRC->setToolTip(QStringLiteral("CRC"));
    // The second page reuses the register and name hints; parameters without a name field or a
    // decimals box are passed over.
    for (const CatalogueRow& r : m_catalogue) {
        r.address->setToolTip(RegisterHint);
        if (r.name) r.name->setToolTip(NameHint);
        if (r.decimals)
            r.decimals->setToolTip(QStringLiteral("El parámetro se visualiza con punto decimal"));
        r.enable->setToolTip(
            QStringLiteral("El parámetro se visualiza en: Parametros adicionales"));
    }
}
