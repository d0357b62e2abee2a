/*
 * Builds the fixed-size panel of one instrument and keeps it in step with the stored settings and
 * the readings. The constructor makes the controls with neutral starting values; ApplyProperties
 * then brings in visibility, colours and names from the advanced1 record, and HabilitarModulo
 * switches the panel between live and greyed. After that showReading puts in the values of the
 * readings addressed to this panel's number. A latched fault is shown by the flashing ComLed and
 * by BotonReset lying in front of BotonConfig, and it stays until showLatchCleared is called.
 */
#include "instruments/widgets/forma_inst_p.h"

#include "acquisition/poll.h"
#include "gui/window_registry.h"
#include "instruments/widgets/alarma.h"
#include "instruments/widgets/colors_qt.h"
#include "instruments/widgets/gauge.h"
#include "instruments/widgets/panel_parts.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Silver is the face of the panel and also the colour HabilitarModulo gives to bars and lamps that
// are switched off, so they fade into the background.
const QColor Silver(192, 192, 192);
const QColor Grey(128, 128, 128);
const QColor Maroon(128, 0, 0);

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font,
                  const QColor& color) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    // The colour is set per palette group so that Qt changes it with the enabled state:
    // HabilitarModulo only has to enable or disable a label, and its own colour comes back without
    // being set again.
    QPalette pal = l->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, color);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, color);
    // A disabled panel's labels stay readable, dimmed, on its silver face.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, Grey);
    l->setPalette(pal);
    l->setGeometry(geometry);
    return l;
}

// The colour is a number of the kind held in the settings, which toQColor converts;
// applyColoursAndNames later replaces the one given here.
TDisplay* display(QWidget* parent, const QString& text, const QRect& geometry, int pixels,
                  int color, Qt::Alignment alignment) {
    auto* d = new TDisplay(parent);
    d->setFont(displayFont(pixels));
    d->setText(text);
    d->setColor(toQColor(color));
    d->setAlignment(alignment);
    d->setGeometry(geometry);
    return d;
}

QPushButton* makeButton(QWidget* parent, const QString& text, const QRect& geometry, bool bold) {
    auto* b = new QPushButton(text, parent);
    QFont f = b->font();
    f.setPixelSize(11);
    f.setBold(bold);
    b->setFont(f);
    b->setGeometry(geometry);
    // With TabFocus a mouse click does not move the focus to the button, so an edit field keeps it
    // while a button is pressed; the keyboard still reaches the button with Tab.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QFont labelFont() {
    return pixelFont(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")},
        11, true);
}

QFont barFont() {
    return pixelFont(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")},
        13, true);
}

// Lets a value and its caption appear and disappear together, so that no caption is left beside an
// empty place.
void setShown(std::initializer_list<QWidget*> widgets, bool visible) {
    for (QWidget* w : widgets)
        w->setVisible(visible);
}

} // namespace

// The settings of the instrument are not read here. Until ApplyProperties has run, the panel shows
// the starting texts and colours of the make methods.
TFormaInstP::TFormaInstP(InstrumentModel& model, AcquisitionSession& session, int n,
                         QWidget* parent)
    : QWidget(parent), m_model(model), m_session(session), m_n(n) {
    FormCreate();
}

void TFormaInstP::FormCreate() {
    setFixedSize(Width, Height);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Silver);
    setPalette(pal);
    // The plate comes first because lamps, bars and both edit boxes are children of GroupBox4. The
    // edit boxes come after the displays and bars because a later sibling is stacked above an
    // earlier one, and they have to cover them when shown. nameControls goes last, since it uses
    // the pointers the others fill.
    makePlate();
    makeLamps();
    makeBars();
    makeEditBox();
    makeProgramBox();
    makeButtonRow();
    nameControls();
}

// Object names follow the control names, for style sheets, tests and tools.
void TFormaInstP::nameControls() {
    // Only the panel's own name carries the number, for example FormaInstP3 for m_n 3. The
    // controls inside are named alike in all panels, so a search for one has to start from its
    // panel.
    setObjectName(QStringLiteral("FormaInstP%1").arg(m_n));
    const std::pair<QWidget*, const char*> names[] = {{GroupBox4, "GroupBox4"},
                                                      {Unidad, "Unidad"},
                                                      {valorActual, "valorActual"},
                                                      {SetPoint, "SetPoint"},
                                                      {NProg, "NProg"},
                                                      {NSeg, "NSeg"},
                                                      {Temp, "Temp"},
                                                      {Prog, "Prog"},
                                                      {seg, "seg"},
                                                      {Label5, "Label5"},
                                                      {ComLed, "ComLed"},
                                                      {Alarma2, "Alarma2"},
                                                      {Alarma3, "Alarma3"},
                                                      {Alarma4, "Alarma4"},
                                                      {Label8, "Label8"},
                                                      {StaticText2, "StaticText2"},
                                                      {Label6, "Label6"},
                                                      {StaticText3, "StaticText3"},
                                                      {Button_auto, "Button_auto"},
                                                      {Button_man, "Button_man"},
                                                      {Potencia, "Potencia"},
                                                      {StaticText1, "StaticText1"},
                                                      {Alarma1, "Alarma1"},
                                                      {Label4, "Label4"},
                                                      {GroupBox1, "GroupBox1"},
                                                      {Edit1, "Edit1"},
                                                      {BotonAceptar, "BotonAceptar"},
                                                      {BotonCancelar, "BotonCancelar"},
                                                      {GroupBox2, "GroupBox2"},
                                                      {Edit2, "Edit2"},
                                                      {Edit3, "Edit3"},
                                                      {Edit4, "Edit4"},
                                                      {BitBtn1, "BitBtn1"},
                                                      {BitBtn2, "BitBtn2"},
                                                      {Panel1, "Panel1"},
                                                      {Hab, "Hab"},
                                                      {Adquirir, "Adquirir"},
                                                      {BotonTabla, "BotonTabla"},
                                                      {BotonConfig, "BotonConfig"},
                                                      {BotonReset, "BotonReset"}};
    for (const auto& [w, name] : names)
        w->setObjectName(QLatin1String(name));
}

void TFormaInstP::makePlate() {
    GroupBox4 = new Frame(this);
    // The bottom 31 pixels are left to Panel1, which makeButtonRow places at Height - 31.
    GroupBox4->setGeometry(0, 0, Width, Height - 31);
    GroupBox4->setFont(pixelFont({}, 12, false));
    GroupBox4->setTitle(QStringLiteral(" Instrumento 1 "));
    connect(GroupBox4, &Frame::doubleClicked, this, &TFormaInstP::GroupBox4DblClick);

    Unidad = makeLabel(GroupBox4, QStringLiteral("ºC"), QRect(8, 13, 23, 24),
                       pixelFont({}, 16, true), Qt::black);
    // QLabel has no double-click signal, so eventFilter picks the event out for this label.
    Unidad->installEventFilter(this);

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    valorActual =
        display(GroupBox4, QStringLiteral("00.00"), QRect(12, 33, 92, 31), 27, Colors::Lime, right);
    SetPoint =
        display(GroupBox4, QStringLiteral("00.00"), QRect(17, 64, 87, 29), 24, Colors::Red, right);
    NProg = display(GroupBox4, QStringLiteral("00"), QRect(8, 96, 33, 25), 21, Colors::Red, left);
    NSeg = display(GroupBox4, QStringLiteral("00"), QRect(48, 96, 33, 25), 21, Colors::Lime, left);
    Temp =
        display(GroupBox4, QStringLiteral("0000"), QRect(88, 96, 65, 25), 21, Colors::Lime, left);
    connect(SetPoint, &TDisplay::doubleClicked, this, &TFormaInstP::SetPointDblClick);
    for (TDisplay* d : {NProg, NSeg, Temp})
        connect(d, &TDisplay::doubleClicked, this, &TFormaInstP::Button1Click);

    Prog = makeLabel(GroupBox4, QStringLiteral("P"), QRect(8, 120, 38, 14), labelFont(), Qt::black);
    seg =
        makeLabel(GroupBox4, QStringLiteral("Seg"), QRect(48, 120, 38, 14), labelFont(), Qt::black);
    Label5 = makeLabel(GroupBox4, QStringLiteral("Tie. Seg."), QRect(88, 120, 70, 14), labelFont(),
                       Qt::black);
    Prog->setToolTip(QStringLiteral("Indica el número de programa en ejecución"));
    seg->setToolTip(QStringLiteral("Indica el número del segmento del programa en ejecución"));
    Label5->setToolTip(QStringLiteral("Indica el número del segmento del programa en ejecución"));

    Button_auto = makeButton(GroupBox4, QStringLiteral("A"), QRect(168, 16, 17, 17), true);
    Button_man = makeButton(GroupBox4, QStringLiteral("M"), QRect(168, 32, 17, 17), true);
    connect(Button_auto, &QPushButton::clicked, this, &TFormaInstP::Button_autoClick);
    connect(Button_man, &QPushButton::clicked, this, &TFormaInstP::Button_manClick);
}

// The lamps stand 20 pixels apart, at 13, 33, 53 and 73, with the caption 17 pixels to the right
// and one pixel lower. AL1 has no lamp: Alarma1 is a bar and is made in makeBars.
void TFormaInstP::makeLamps() {
    const auto lamp = [this](int top) {
        auto* a = new TAlarma(GroupBox4);
        a->setGeometry(110, top, 15, 15);
        a->setForeColor(Maroon);
        a->setBackColor(Qt::white);
        a->setFlashColor(Grey);
        a->setFlashOffColor(Grey);
        return a;
    };
    const QFont f = pixelFont({}, 11, false);
    ComLed = lamp(13);
    Label8 = makeLabel(GroupBox4, QStringLiteral("COM"), QRect(127, 14, 40, 14), f, Qt::black);
    Alarma2 = lamp(33);
    StaticText2 = makeLabel(GroupBox4, QStringLiteral("AL2"), QRect(127, 34, 40, 14), f, Qt::black);
    Alarma3 = lamp(53);
    Label6 = makeLabel(GroupBox4, QStringLiteral("AL3"), QRect(127, 54, 40, 14), f, Qt::black);
    Alarma4 = lamp(73);
    StaticText3 = makeLabel(GroupBox4, QStringLiteral("AL4"), QRect(127, 74, 40, 14), f, Qt::black);
}

void TFormaInstP::makeBars() {
    const auto makeBar = [this](int top, const QColor& color) {
        auto* g = new TGauge(GroupBox4);
        g->setGeometry(10, top, 111, 13);
        g->setBackColor(Grey);
        g->setForeColor(color);
        // A starting scale only: showReading sets the maximum anew from the bar data of a reading.
        g->setMaxValue(255);
        return g;
    };
    Potencia = makeBar(140, QColor(255, 255, 0));
    StaticText1 =
        makeLabel(GroupBox4, QStringLiteral("POT"), QRect(122, 138, 68, 16), barFont(), Qt::blue);
    Alarma1 = makeBar(155, Qt::red);
    Label4 =
        makeLabel(GroupBox4, QStringLiteral("AL1"), QRect(124, 154, 66, 16), barFont(), Qt::blue);
}

// The box lies over the displays and covers SetPoint completely: it spans 39 to 118 from the top,
// SetPoint 64 to 92. Its filled background keeps them from showing through. It stays hidden until
// an edit begins.
void TFormaInstP::makeEditBox() {
    GroupBox1 = new QGroupBox(GroupBox4);
    GroupBox1->setGeometry(9, 39, 144, 80);
    GroupBox1->setAutoFillBackground(true);
    QPalette pal = GroupBox1->palette();
    pal.setColor(QPalette::Window, QColor(212, 208, 200));
    GroupBox1->setPalette(pal);
    GroupBox1->setFont(pixelFont({}, 11, true));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setGeometry(10, 18, 102, 21);
    Edit1->setFont(pixelFont({}, 12, false));
    BotonAceptar = makeButton(GroupBox1, QStringLiteral("OK"), QRect(10, 46, 50, 24), true);
    BotonCancelar = makeButton(GroupBox1, QStringLiteral("Cancelar"), QRect(66, 46, 68, 24), false);
    BotonAceptar->setDefault(true);
    connect(BotonAceptar, &QPushButton::clicked, this, &TFormaInstP::BotonAceptarClick);
    connect(BotonCancelar, &QPushButton::clicked, this, &TFormaInstP::BotonCancelarClick);
    // Enter in the field takes the same path as OK. The default button alone would not ensure
    // this, because Qt acts on it only inside a dialog.
    connect(Edit1, &QLineEdit::returnPressed, this, &TFormaInstP::BotonAceptarClick);
    GroupBox1->hide();
}

void TFormaInstP::makeProgramBox() {
    GroupBox2 = new QGroupBox(GroupBox4);
    GroupBox2->setGeometry(9, 2, 168, 170);
    GroupBox2->setAutoFillBackground(true);
    QPalette pal = GroupBox2->palette();
    pal.setColor(QPalette::Window, QColor(212, 208, 200));
    GroupBox2->setPalette(pal);
    GroupBox2->setFont(pixelFont({}, 11, true));
    GroupBox2->setTitle(QStringLiteral("Parámetros de Programa"));
    const QFont f = pixelFont({}, 11, false);
    // label and edit are references to the members, so a call both builds a row and stores its two
    // pointers. The caption sits 3 pixels lower to centre its 14 pixels on the 21 of the field:
    // for top 28 it starts at 31.
    const auto row = [&](int top, const QString& text, QLabel*& label, QLineEdit*& edit) {
        label = makeLabel(GroupBox2, text, QRect(12, top + 3, 70, 14), f, Qt::black);
        edit = new QLineEdit(GroupBox2);
        edit->setFont(pixelFont({}, 12, false));
        edit->setGeometry(86, top, 70, 21);
        // The connection outlives this call, so it keeps the pointer by value and tells
        // Edit2Change which of the three fields changed. textChanged is also emitted when code
        // sets the text, so the handler runs when the fields are filled too.
        QLineEdit* e = edit;
        connect(edit, &QLineEdit::textChanged, this, [this, e] { Edit2Change(e); });
    };
    row(28, QStringLiteral("Programa"), Label1, Edit2);
    row(60, QStringLiteral("Segmento"), Label2, Edit3);
    row(92, QStringLiteral("Tiempo"), Label3, Edit4);
    BitBtn1 = makeButton(GroupBox2, QStringLiteral("OK"), QRect(12, 132, 66, 26), true);
    BitBtn2 = makeButton(GroupBox2, QStringLiteral("&Cancelar"), QRect(88, 132, 68, 26), false);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormaInstP::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormaInstP::BitBtn2Click);
    GroupBox2->hide();
}

void TFormaInstP::makeButtonRow() {
    // The row is a child of the panel and not of GroupBox4, because HabilitarModulo disables the
    // plate with everything in it. Hab and BotonReset are left out of that method's list and so
    // stay usable on a disabled panel.
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(0, Height - 31, Width, 31);
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, QColor(212, 208, 200));
    Panel1->setPalette(pal);

    // Neighbouring buttons share one pixel column so that their borders coincide: Hab covers 0 to
    // 24 and Adquirir starts at 24, Adquirir ends at 100 where BotonTabla starts.
    Hab = makeButton(Panel1, QStringLiteral("Hab"), QRect(0, 3, 25, 26), true);
    Adquirir = makeButton(Panel1, QStringLiteral("Adquirir"), QRect(24, 3, 77, 26), false);
    BotonTabla = makeButton(Panel1, QString(), QRect(100, 3, 30, 26), false);
    BotonTabla->setIcon(tableIcon());
    // The reset button lies behind the properties button until a fault latches.
    BotonReset = makeButton(Panel1, QStringLiteral("Reset"), QRect(129, 3, 61, 26), true);
    BotonReset->setIcon(resetIcon());
    BotonReset->setToolTip(QStringLiteral("Falla de comunicación: reponer"));
    // Same rectangle as BotonReset, so the stacking order alone decides which of the two is seen
    // and clicked. showReading and showLatchCleared change that order; neither button is hidden.
    BotonConfig = makeButton(Panel1, QStringLiteral("Config"), QRect(129, 3, 61, 26), false);
    BotonConfig->setIcon(configIcon());
    BotonReset->stackUnder(BotonConfig);

    connect(Hab, &QPushButton::clicked, this, &TFormaInstP::HabClick);
    connect(Adquirir, &QPushButton::clicked, this, &TFormaInstP::AdquirirClick);
    connect(BotonTabla, &QPushButton::clicked, this, &TFormaInstP::BotonTablaClick);
    connect(BotonConfig, &QPushButton::clicked, this, &TFormaInstP::BotonConfigClick);
    connect(BotonReset, &QPushButton::clicked, this, &TFormaInstP::BotonResetClick);
}

QString TFormaInstP::title() const {
    return GroupBox4->title();
}

// Greys the panel or brings it back to life. Qt does not enable a child that was disabled by its
// own call when the parent is enabled, so the same list has to be walked in both directions.
// Controls that are not listed, such as Prog, seg and the alarm lamps, follow GroupBox4.
void TFormaInstP::HabilitarModulo(bool enable) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             Button_auto, Button_man, Unidad, Label4, Label6, Label8, valorActual, SetPoint, NProg,
             NSeg, Temp, StaticText1, Potencia, GroupBox4, BotonConfig, BotonTabla, StaticText2,
             StaticText3, Adquirir})
        w->setEnabled(enable);
    // Bars and lamps are painted with explicit colours, so being disabled is shown by recolouring
    // them. The return keeps the stored colours from being put back over the silver.
    if (!enable) {
        ComLed->setFlash(false);
        GroupBox4->setTitleColor(Grey);
        Potencia->setForeColor(Silver);
        Alarma1->setForeColor(Silver);
        for (TAlarma* a : {Alarma2, Alarma3, Alarma4, ComLed}) {
            a->setForeColor(Silver);
            a->setFlash(false);
        }
        return;
    }
    GroupBox4->setTitleColor(activeTitleColor());
    // The settings hold no colour for ComLed, so it is reset here; applyColoursAndNames restores
    // the others. Flashing is not resumed until a reading with FaultLatched arrives.
    ComLed->setForeColor(Maroon);
    applyColoursAndNames();
}

// The three lamps get their off colours, so after this call they look inactive until the next
// reading that carries a lamp colour.
void TFormaInstP::applyColoursAndNames() {
    const TAvanzadas1& a = advanced1();
    Potencia->setForeColor(toQColor(a.Potcolor));
    Alarma1->setForeColor(toQColor(a.A1color));
    Alarma2->setForeColor(toQColor(a.A2colorOff));
    Alarma3->setForeColor(toQColor(a.A3colorOff));
    Alarma4->setForeColor(toQColor(a.A4colorOff));
    valorActual->setColor(toQColor(a.VaColor));
    SetPoint->setColor(toQColor(a.SPcolor));
    NProg->setColor(toQColor(a.Progcolor));
    NSeg->setColor(toQColor(a.Segcolor));
    Temp->setColor(toQColor(a.Tempcolor));
    // These two displays have no caption on the plate, so their names are shown as tool tips.
    valorActual->setToolTip(a.NombreVA);
    SetPoint->setToolTip(a.NombreSP);
    Prog->setText(a.NombreProg);
    seg->setText(a.NombreSeg);
    Label5->setText(a.NombreTemp);
    // The names of the two bars are starting texts: a reading may replace Label4 and StaticText1
    // with its own.
    Label4->setText(a.NombreAl1);
    StaticText1->setText(a.NombrePot);
    StaticText2->setText(a.NombreAl2);
    // StaticText3 stands beside Alarma4 and Label6 beside Alarma3, as makeLamps pairs them; the
    // numbers in the control names do not follow the alarms.
    StaticText3->setText(a.NombreAl4);
    Label6->setText(a.NombreAl3);
}

// Touches visibility only. ComLed and its caption have no setting and are left alone.
void TFormaInstP::ShowElements() {
    const TAvanzadas1& a = advanced1();
    valorActual->setVisible(a.PCheckVA);
    SetPoint->setVisible(a.PCheckSPRd);
    setShown({NProg, Prog}, a.PCheckNProg);
    setShown({NSeg, seg}, a.PCheckNSeg);
    setShown({Temp, Label5}, a.PCheckTemp);
    setShown({Potencia, StaticText1}, a.PCheckPOT);
    setShown({Alarma1, Label4}, a.PCheckAl1);
    setShown({Alarma2, StaticText2}, a.PCheckAl2);
    setShown({Alarma3, Label6}, a.PCheckAl3);
    setShown({Alarma4, StaticText3}, a.PCheckAl4);
}

// Hides the program displays and moves the bars up into their place. ShowElements sets the
// visibility of the same six controls from the settings, so this has to run after it for them to
// stay hidden.
void TFormaInstP::LayOutController() {
    setShown({NProg, Prog, NSeg, seg, Temp, Label5}, false);
    // Positions are worked out from SetPoint, which does not move, so a repeated call changes
    // nothing. With SetPoint at 64, Potencia goes to 110, Alarma1 to 125 and the caption of
    // Potencia to 108.
    Potencia->move(Potencia->x(), SetPoint->y() + 46);
    Alarma1->move(Alarma1->x(), Potencia->y() + 15);
    StaticText1->move(StaticText1->x(), Potencia->y() - 2);
    Label4->move(Label4->x(), Alarma1->y());
}

// Brings changed settings onto the panel. It ends by enabling the module, whatever its state was
// before.
void TFormaInstP::ApplyProperties() {
    ShowElements();
    const TAvanzadas1& a = advanced1();
    // A value that is not shown goes back to zero, so that an old reading does not reappear when
    // the setting is switched on again.
    if (!a.PCheckVA) valorActual->setText(QStringLiteral("00.00"));
    if (!a.PCheckSPRd) SetPoint->setText(QStringLiteral("00.00"));
    if (!a.PCheckPOT) Potencia->setProgress(0);
    if (!a.PCheckAl1) Alarma1->setProgress(0);
    applyColoursAndNames();
    // The state keeps its own copy of the address, which has to be renewed whenever the configured
    // ID changes.
    state().Direccion = config().ID;
    HabilitarModulo(true);
}

void TFormaInstP::Activafalse() {
    // Removes this instrument's table window from the registry. A panel without a registry has
    // nothing to remove.
    if (m_windows) m_windows->setTableWindow(m_n, nullptr);
}

// Puts one reading on the panel; a reading for another instrument is ignored. Parts the reading
// leaves empty keep what the control already shows, while ComLed is coloured by each accepted
// reading.
void TFormaInstP::showReading(const PanelReading& l) {
    if (l.Instrument != m_n) return;
    const auto text = [](TDisplay* d, const std::optional<QString>& t) {
        if (t) d->setText(*t);
    };
    text(valorActual, l.valorActual);
    text(SetPoint, l.SetPoint);
    text(NProg, l.NProg);
    text(NSeg, l.NSeg);
    text(Temp, l.Temp);
    if (l.StaticText1) StaticText1->setText(*l.StaticText1);
    if (l.Label4) Label4->setText(*l.Label4);
    const auto showBar = [](TGauge* g, const std::optional<ReadingBar>& b) {
        if (!b) return;
        // The full scale travels with the reading, so the length of the bar depends on both
        // numbers: Progress 50 fills half the bar for Maximo 100 and a quarter for 200.
        g->setMaxValue(b->Maximo);
        g->setProgress(b->Progress);
    };
    showBar(Potencia, l.Potencia);
    showBar(Alarma1, l.Alarma1);
    const auto lamp = [](TAlarma* a, const std::optional<qint32>& c) {
        if (c) a->setForeColor(toQColor(*c));
    };
    lamp(Alarma2, l.Alarma2);
    lamp(Alarma3, l.Alarma3);
    lamp(Alarma4, l.Alarma4);
    ComLed->setForeColor(toQColor(l.ComLed));
    // A latch is only set here. A later reading without the flag leaves the flashing and the reset
    // button as they are; showLatchCleared undoes both.
    if (l.FaultLatched) {
        ComLed->setFlash(true);
        BotonReset->raise();
    }
}

void TFormaInstP::showLatchCleared() {
    ComLed->setFlash(false);
    // Puts the button just beneath BotonConfig again, the order makeButtonRow left. The colour of
    // ComLed is not touched and waits for the next reading.
    BotonReset->stackUnder(BotonConfig);
}

bool TFormaInstP::eventFilter(QObject* watched, QEvent* event) {
    // The enabled state must be tested here, because a filter sees mouse events before a disabled
    // widget discards them.
    if (watched == Unidad && event->type() == QEvent::MouseButtonDblClick && Unidad->isEnabled()) {
        UnidadDblClick();
        // Ends the event here. A label does not accept mouse events, so it would otherwise pass on
        // to the plate, which has a double-click action of its own.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
