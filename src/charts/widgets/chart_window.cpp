/*
 * Builds the frame of a chart window, with a tool bar above, the plot in the middle and a page bar
 * below, and handles its buttons and look. A ChartWindowStyle chooses the parts that differ:
 * colours, captions, marker boxes, record count. The constructor creates the widgets in that
 * order, and the handlers and setters then work on them through members. Loading runs in steps
 * from a timer; the cancel button sets a flag, while closing or destroying the window stops the
 * load. Setters for the plot's look change it at once and leave the drawing to a queued replot.
 */
#include "charts/widgets/chart_window.h"

#include "charts/chart_time.h"
#include "charts/widgets/chart_overlay.h"
#include "charts/widgets/forma_impresion.h"
#include "gui/mdi_child.h"
#include "gui/window_icons.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A blue bold 13 px number inside a titled box of the page bar.
QLabel* numberBox(QWidget* parent, QGroupBox*& box, const QString& name, const QString& title,
                  const QString& text) {
    // Two widgets go back to the caller: the box through the reference, to be placed in the page
    // bar, and the label as the result, to have its number changed later.
    box = new QGroupBox(title, parent);
    auto* label = new QLabel(text, box);
    label->setObjectName(name);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(13);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: blue;"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(60);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(6, 2, 6, 2);
    l->addWidget(label);
    return label;
}

} // namespace

ChartWindow::ChartWindow(const AppContext& ctx, const ChartWindowStyle& style, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_style(style), InicioPaginas(ZeroDateTimeX) {
    // An interval of 0 fires whenever the event loop has nothing else waiting, so loadStep runs
    // again and again while the window still answers clicks, the cancel button's among them.
    m_loadTimer.setInterval(0);
    connect(&m_loadTimer, &QTimer::timeout, this, &ChartWindow::loadStep);
    // The page must be set before createChart, which takes the range of the time axis from it.
    // Until there are points it starts at ZeroDateTimeX and is one firstPageLength long.
    m_page.min = ZeroDateTimeX;
    m_page.max = ZeroDateTimeX + style.firstPageLength;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    createToolBar();
    layout->addWidget(ToolBar1);
    createChart();
    layout->addWidget(Chart1, 1);
    createPageBar();
    layout->addWidget(GroupBox1);
}

ChartWindow::~ChartWindow() {
    // The load goes first: its query must end while the connection is known.
    m_loadTimer.stop();
    m_loader.reset();
}

QToolButton* ChartWindow::toolButton(const QString& name, const QString& text, const QIcon& icon) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(icon);
    b->setIconSize(QSize(18, 18));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(70, 36);
    // Small enough for "Cerrar gráfico" to fit the button's width.
    QFont f = b->font();
    f.setPixelSize(10);
    b->setFont(f);
    b->setAutoRaise(true);
    // Without a focus policy, a click here leaves the focus where it was, so a page length being
    // typed does not lose the focus to a tool button.
    b->setFocusPolicy(Qt::NoFocus);
    // The caption may use the whole width ("Cerrar gráfico").
    b->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; }"));
    ToolBar1->addWidget(b);
    return b;
}

void ChartWindow::createToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setIconSize(QSize(18, 18));
    BotonImprimir = toolButton(QStringLiteral("BotonImprimir"), QStringLiteral("Imprimir"),
                               ::windowIcon(WindowIcon::Print));
    BotonPropiedades = toolButton(m_style.propertiesName, QStringLiteral("Propiedades"),
                                  ::windowIcon(WindowIcon::Properties));
    BotoZoomMenos = toolButton(QStringLiteral("BotoZoomMenos"), QStringLiteral("Zoom(-)"),
                               ::windowIcon(WindowIcon::ZoomOut));
    BotonZoomMas = toolButton(QStringLiteral("BotonZoomMas"), QStringLiteral("Zoom(+)"),
                              ::windowIcon(WindowIcon::ZoomIn));
    BotonZom100 = toolButton(QStringLiteral("BotonZom100"), QStringLiteral("100%"),
                             ::windowIcon(WindowIcon::ZoomReset));
    BotonActualizar = toolButton(QStringLiteral("BotonActualizar"), QStringLiteral("Actualizar"),
                                 style()->standardIcon(QStyle::SP_BrowserReload));
    BotonCerrar = toolButton(QStringLiteral("BotonCerrar"), QStringLiteral("Cerrar gráfico"),
                             ::windowIcon(WindowIcon::Close));
    connect(BotonImprimir, &QToolButton::clicked, this, &ChartWindow::BotonImprimirClick);
    connect(BotonPropiedades, &QToolButton::clicked, this, [this] { openProperties(); });
    connect(BotoZoomMenos, &QToolButton::clicked, this, &ChartWindow::BotoZoomMenosClick);
    connect(BotonZoomMas, &QToolButton::clicked, this, &ChartWindow::BotonZoomMasClick);
    connect(BotonZom100, &QToolButton::clicked, this, &ChartWindow::BotonZom100Click);
    connect(BotonActualizar, &QToolButton::clicked, this, &ChartWindow::BotonActualizarClick);
    connect(BotonCerrar, &QToolButton::clicked, this, &ChartWindow::BotonCerrarClick);
    // Without the marker boxes VPuntos and CheckCruz stay unset; setCrosshair, pointsOn and
    // setPoints test for that and use m_crosshair and m_points instead.
    if (!m_style.markerChecks) return;

    ToolBar1->addSeparator();
    VPuntos = new QCheckBox(QStringLiteral("Ver puntos"), ToolBar1);
    VPuntos->setObjectName(QStringLiteral("VPuntos"));
    CheckCruz = new QCheckBox(QStringLiteral("Ver cruz grande"), ToolBar1);
    CheckCruz->setObjectName(QStringLiteral("CheckCruz"));
    ToolBar1->addWidget(VPuntos);
    auto* gap = new QWidget(ToolBar1);
    gap->setFixedWidth(8);
    ToolBar1->addWidget(gap);
    ToolBar1->addWidget(CheckCruz);
    connect(VPuntos, &QCheckBox::toggled, this, [this] { markersChosen(); });
    // Switching on only sets the flag and draws nothing yet; switching off also clears the last
    // position and hides the lines. m_overlay is created later, in createChart, which is in order
    // because the handler reads it only when the box is toggled.
    connect(CheckCruz, &QCheckBox::toggled, this, [this](bool on) {
        m_crosshair = on;
        if (!on) {
            CruzX = CruzY = -1;
            m_overlay->hideCrosshair();
        }
    });
}

void ChartWindow::createChart() {
    Chart1 = new QCustomPlot(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setMinimumHeight(240);
    Chart1->setNoAntialiasingOnDrag(true);
    Chart1->setBackground(QBrush(m_style.backColor));
    Chart1->axisRect()->setBackground(Qt::white);

    // Title above the legend above the plot.
    Chart1->plotLayout()->insertRow(0);
    ChartTitle =
        new QCPTextElement(Chart1, QString(), QFont(QStringLiteral("Arial"), 11, QFont::Bold));
    Chart1->plotLayout()->addElement(0, 0, ChartTitle);
    Chart1->plotLayout()->insertRow(1);
    // The legend gets a grid of its own inside row 1, so setLegendVisible can take it out and put
    // it back without disturbing the rows of the plot layout.
    m_legendCell = new QCPLayoutGrid;
    Chart1->plotLayout()->addElement(1, 0, m_legendCell);
    // QCustomPlot places its legend inside the plot area, in the inset layout of the axis rect. It
    // is moved from there to its own cell so that it does not cover points.
    Chart1->axisRect()->insetLayout()->take(Chart1->legend);
    m_legendCell->addElement(0, 0, Chart1->legend);
    m_legendCell->setMargins(QMargins(0, 0, 0, 2));
    // Factors near zero leave the title and legend rows at the height they need and give the rest
    // to the plot. They cannot be 0, as QCustomPlot accepts only factors above zero.
    Chart1->plotLayout()->setRowStretchFactor(0, 0.001);
    Chart1->plotLayout()->setRowStretchFactor(1, 0.001);
    Chart1->legend->setVisible(true);
    // Entries are placed side by side along a row, which keeps the legend low above the plot.
    Chart1->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    Chart1->legend->setBorderPen(Qt::NoPen);
    Chart1->legend->setBrush(Qt::NoBrush);
    Chart1->legend->setFont(QFont(QStringLiteral("Arial"), 9));

    QCPAxis* bottom = Chart1->xAxis;
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    // Positions are seconds of a naive date-time, so the labels must be made in UTC as well: X 0
    // reads 01/01/1970 00:00:00. In local time each label would be off by the machine's offset
    // from UTC.
    ticker->setDateTimeSpec(Qt::UTC);
    ticker->setDateTimeFormat(QStringLiteral("dd/MM/yyyy\nhh:mm:ss"));
    // Six is a goal rather than a fixed number: the ticker picks a round time step that comes near
    // it.
    ticker->setTickCount(6);
    bottom->setTicker(ticker);
    bottom->grid()->setPen(QPen(QColor(0, 128, 0), 1, m_style.timeGrid));
    bottom->setTickLabelFont(QFont(QStringLiteral("Arial"), 8));
    bottom->setRange(m_page.min, m_page.max);

    QFont axisTitle(QStringLiteral("Courier"));
    axisTitle.setPixelSize(13);
    axisTitle.setBold(true);
    QCPAxis* left = Chart1->yAxis;
    left->grid()->setPen(QPen(Qt::black, 1, Qt::DotLine));
    left->setTickLength(0, 0);
    left->setSubTickLength(0, 0);
    left->setLabelFont(axisTitle);
    left->setLabelColor(Qt::black);
    left->setNumberFormat(QStringLiteral("g"));
    left->setNumberPrecision(6);

    QCPAxis* right = Chart1->yAxis2;
    // QCustomPlot starts with the right axis and its grid switched off, so both have to be shown
    // here.
    right->setVisible(true);
    right->setBasePen(Qt::NoPen);
    right->grid()->setVisible(true);
    right->grid()->setPen(QPen(QColor(255, 128, 64), 1, m_style.rightGrid));
    right->setTickPen(QPen(Qt::red, 1, Qt::DashLine));
    right->setTickLength(0, 2);
    right->setSubTickPen(QPen(Qt::red, 1, Qt::SolidLine));
    right->setSubTickLength(0, 4);
    right->setLabelFont(axisTitle);
    right->setNumberFormat(QStringLiteral("g"));
    right->setNumberPrecision(6);

    createProgressBox();
    // Sibling widgets stack in order of creation. The overlay therefore lies above the progress
    // box, whose button still gets its clicks because the overlay lets the mouse through, and the
    // readout created next lies above the overlay, so the arrow is not drawn across its text.
    m_overlay = new ChartOverlay(Chart1);

    StaticText1 = new QLabel(Chart1);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    QFont readout(QStringLiteral("Times New Roman"));
    readout.setPixelSize(16);
    readout.setBold(true);
    StaticText1->setFont(readout);
    // A label paints no background by itself; without this the Window colour set below would not
    // show and the plot would run through the text.
    StaticText1->setAutoFillBackground(true);
    QPalette pal = StaticText1->palette();
    pal.setColor(QPalette::Window, QColor(0, 255, 255));
    pal.setColor(QPalette::WindowText, Qt::black);
    StaticText1->setPalette(pal);
    // The readout lies on the chart, so mouse events over it have to go on to the chart as if it
    // were not there.
    StaticText1->setAttribute(Qt::WA_TransparentForMouseEvents);
    StaticText1->hide();

    Chart1->setMouseTracking(true);
    Chart1->installEventFilter(this);
    // Thinning depends on the range shown and on the width of the plot. Hooked to beforeReplot, it
    // is worked out anew for each redraw, whether zoom, paging, resizing or new points led to it.
    connect(Chart1, &QCustomPlot::beforeReplot, this, &ChartWindow::thinMarkers);
    connect(Chart1, &QCustomPlot::mousePress, this, &ChartWindow::Chart1MouseDown);
    connect(Chart1, &QCustomPlot::mouseMove, this, &ChartWindow::Chart1MouseMove);
    connect(Chart1, &QCustomPlot::mouseRelease, this, &ChartWindow::Chart1MouseUp);
    connect(Chart1, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* p, int, QMouseEvent* e) { SeriesClick(p, e); });
}

void ChartWindow::createProgressBox() {
    GrupoBarra = new QGroupBox(QStringLiteral("Actualizando gráfico"), Chart1);
    GrupoBarra->setObjectName(QStringLiteral("GrupoBarra"));
    GrupoBarra->setStyleSheet(QStringLiteral(
        "QGroupBox#GrupoBarra { background: #c0c0c0; border: 1px solid #808080;"
        " margin-top: 18px; font: bold 13px; }"
        "QGroupBox#GrupoBarra::title { subcontrol-origin: margin; left: 6px; color: white;"
        " background: #808080; padding: 1px 4px; }"));
    Gauge1 = new QProgressBar(GrupoBarra);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setTextVisible(false);
    Gauge1->setStyleSheet(
        QStringLiteral("QProgressBar { background: aqua; border: 1px solid #606060; height: 16px; }"
                       "QProgressBar::chunk { background: blue; }"));
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              m_style.cancelText, GrupoBarra);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto* barLayout = new QHBoxLayout(GrupoBarra);
    barLayout->setContentsMargins(8, 8, 8, 8);
    barLayout->addWidget(Gauge1, 1);
    barLayout->addWidget(BitBtn1);
    // The box belongs to no layout: it floats over the chart at a fixed size and stays hidden
    // until it is shown for a load.
    GrupoBarra->setFixedSize(460, 62);
    GrupoBarra->hide();
    connect(BitBtn1, &QPushButton::clicked, this, &ChartWindow::BitBtn1Click);
}

void ChartWindow::createPageBar() {
    GroupBox1 = new QGroupBox(m_style.pageBarTitle, this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    const auto button = [this](const char* name, QStyle::StandardPixmap icon, const char* text) {
        auto* b = new QPushButton(style()->standardIcon(icon), QString::fromUtf8(text), GroupBox1);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    BotonAnterior = button("BotonAnterior", QStyle::SP_ArrowLeft, "Anterior");
    BotonProxima = button("BotonProxima", QStyle::SP_ArrowRight, "Siguiente");
    BotonPrimera = button("BotonPrimera", QStyle::SP_MediaSkipBackward, "Primero");
    BotonUltima = button("BotonUltima", QStyle::SP_MediaSkipForward, "Ultimo");
    // Glyph on the right of the caption.
    for (QPushButton* b : {BotonProxima, BotonPrimera, BotonUltima})
        b->setLayoutDirection(Qt::RightToLeft);
    BotonProxima->setEnabled(false);

    dias = new QLineEdit(GroupBox1);
    dias->setObjectName(QStringLiteral("dias"));
    // The mask takes two digits, so the days go from 0 to 99.
    dias->setInputMask(QStringLiteral("99"));
    dias->setFixedWidth(32);
    Label5 = new QLabel(QStringLiteral("días"), GroupBox1);
    Tiempo = new QLineEdit(GroupBox1);
    Tiempo->setObjectName(QStringLiteral("Tiempo"));
    // First hour digit optional, the rest required: a blanked digit makes the
    // text unreadable as a time.
    Tiempo->setInputMask(QStringLiteral("09:99:99"));
    Tiempo->setFixedWidth(72);
    Label1 = new QLabel(QStringLiteral("horas por página"), GroupBox1);
    // Both edits apply the page length when the user finishes them (Enter, or
    // the focus going on to another control of this window), never per key.
    Tiempo->installEventFilter(this);
    dias->installEventFilter(this);

    Label2 = numberBox(GroupBox1, GroupBox4, QStringLiteral("Label2"),
                       QStringLiteral("Total de páginas"), QStringLiteral("0"));
    Label4 = numberBox(GroupBox1, GroupBox5, QStringLiteral("Label4"), QStringLiteral("Página"),
                       QStringLiteral("1"));
    // Label3 exists only when the style asks for the record count. layOutPageBar reads its
    // presence to choose the arrangement, so the boxes must be created before that call.
    if (m_style.recordCount)
        Label3 = numberBox(GroupBox1, GroupBox2, QStringLiteral("Label3"),
                           QStringLiteral("Registros"), QStringLiteral("1"));
    layOutPageBar();

    connect(BotonAnterior, &QPushButton::clicked, this, &ChartWindow::BotonAnteriorClick);
    connect(BotonProxima, &QPushButton::clicked, this, &ChartWindow::BotonProximaClick);
    connect(BotonPrimera, &QPushButton::clicked, this, &ChartWindow::BotonPrimeraClick);
    // This button has no handler of its own: it runs TiempoChange, so a change to that method
    // changes what the button does too.
    connect(BotonUltima, &QPushButton::clicked, this, &ChartWindow::TiempoChange);
}

void ChartWindow::layOutPageBar() {
    auto* bar = new QHBoxLayout(GroupBox1);
    bar->setContentsMargins(8, 4, 8, 6);
    bar->setSpacing(6);
    // Both arrangements below take the page length widgets from this one list, so their order from
    // left to right is the same in each: days, their caption, time, its caption.
    const std::array<QWidget*, 4> length = {dias, Label5, Tiempo, Label1};
    if (!Label3) {
        // A wide window: one row.
        for (QPushButton* b : {BotonAnterior, BotonProxima, BotonPrimera, BotonUltima})
            bar->addWidget(b);
        bar->addSpacing(10);
        for (QWidget* w : length)
            bar->addWidget(w);
        bar->addStretch(1);
        bar->addWidget(GroupBox4);
        bar->addWidget(GroupBox5);
        return;
    }
    // Steps above the page length on the left, the three numbers on the right.
    auto* steps = new QHBoxLayout;
    steps->setSpacing(4);
    for (QPushButton* b : {BotonAnterior, BotonProxima, BotonPrimera, BotonUltima})
        steps->addWidget(b);
    steps->addStretch(1);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->setSpacing(6);
    for (QWidget* w : length)
        lengthRow->addWidget(w);
    lengthRow->addStretch(1);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addLayout(steps);
    left->addLayout(lengthRow);
    bar->addLayout(left);
    bar->addStretch(1);
    bar->addWidget(GroupBox4);
    bar->addWidget(GroupBox5);
    bar->addWidget(GroupBox2);
}

// Puts the stored page length back into both fields, so a text typed but not accepted is dropped.
// The signals of the two fields stay blocked until the method returns, and m_changeHandlers is set
// last, once both texts are in place.
void ChartWindow::FormActivate() {
    // Reloaded without running TiempoChange: the settings hold the last
    // accepted texts, which the pages shown were made from.
    const QSignalBlocker blockDias(dias), blockTiempo(Tiempo);
    const auto [storedDias, storedTiempo] = storedPageLength();
    dias->setText(storedDias);
    // "1:00:00" would fill the mask from its first position; the mask's
    // optional hour digit takes the blank instead.
    QString time = storedTiempo;
    // The length alone is not enough: "12:5:00" also has 7 characters but is not h:mm:ss, so it
    // stays as it is. "1:00:00" passes both tests and becomes " 1:00:00", with the 1 in the second
    // place of the mask.
    if (time.size() == 7 && chartTimeSeconds(time)) time.prepend(QLatin1Char(' '));
    Tiempo->setText(time);
    m_changeHandlers = true;
}

bool ChartWindow::event(QEvent* event) {
    // Qt hands WindowActivate on to child widgets as well. The isWindow test limits this reload to
    // a chart that is a window itself; when embedded, activating the main window must not
    // overwrite a text being typed.
    if (event->type() == QEvent::WindowActivate && isWindow()) FormActivate();
    return QWidget::event(event);
}

void ChartWindow::setCrosshair(bool on) {
    if (CheckCruz) {
        // When the box already has this state, toggled is not sent and nothing happens.
        CheckCruz->setChecked(on); // its handler keeps the state
        return;
    }
    m_crosshair = on;
    if (!on) {
        CruzX = CruzY = -1;
        m_overlay->hideCrosshair();
    }
}

// The box, where there is one, is the state itself; m_points counts only in a window without it,
// so the two cannot disagree.
bool ChartWindow::pointsOn() const {
    return VPuntos ? VPuntos->isChecked() : m_points;
}

// With the box, a change also runs markersChosen through its toggled signal. Without it only the
// flag is stored and markersChosen is not called from here.
void ChartWindow::setPoints(bool on) {
    if (VPuntos)
        VPuntos->setChecked(on);
    else
        m_points = on;
}

void ChartWindow::BotonImprimirClick() {
    TFormaImpresion::printChart(this, Chart1, ChartTitle);
}

// Only raises a flag. The loader is not destroyed inside the click, so the load has to notice the
// request by itself.
void ChartWindow::BitBtn1Click() {
    CancelarCarga = true;
}

void ChartWindow::BotonCerrarClick() {
    closeChart();
}

// The frame around the chart is closed rather than this widget, so that no empty frame is left
// behind.
void ChartWindow::closeChart() {
    mdiFrameOf(this)->close();
}

void ChartWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // A window can get more than one close event, but chartClosed must run once. The flag is set
    // before the two calls below, so a further close event arriving during either of them returns
    // here. The load is stopped first, so chartClosed runs with no load going on.
    if (m_closedSent) return;
    m_closedSent = true;
    stopLoading();
    chartClosed();
}

// ---- the look ----

void ChartWindow::setChartBackground(const ChartBackground& background) {
    // Stored before anything is painted, because backColor below reads it. A gradient wins over a
    // colour: with both set the gradient is drawn, while backColor still returns the colour.
    m_background = background;
    if (background.gradient) {
        // Over the whole chart, whatever its size.
        QLinearGradient gradient(0, 0, 0, 1);
        // In this mode the coordinates are fractions of the painted area, so 0 to 1 runs from the
        // top edge to the bottom edge.
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        gradient.setColorAt(0, background.gradientStart);
        gradient.setColorAt(1, background.gradientEnd);
        Chart1->setBackground(QBrush(gradient));
    } else {
        Chart1->setBackground(QBrush(backColor()));
    }
    // A colour or gradient of its own shows through the plot area too;
    // the default look keeps the plot area white.
    const bool own = background.gradient || background.color;
    // The test is whether a colour was set, not which one: setting a colour equal to the style's
    // default still lets it show through the plot area.
    Chart1->axisRect()->setBackground(own ? QBrush(Qt::NoBrush) : QBrush(Qt::white));
    // A queued replot waits for the event loop, so several setters called in a row lead to one
    // redraw instead of one each.
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

QColor ChartWindow::backColor() const {
    return m_background.color.value_or(m_style.backColor);
}

// True only when all three grids are shown: with just the right one hidden the answer is false.
// setGridVisible switches the three together, so such a mixed state ends with its first call.
bool ChartWindow::gridVisible() const {
    return Chart1->xAxis->grid()->visible() && Chart1->yAxis->grid()->visible() &&
           Chart1->yAxis2->grid()->visible();
}

void ChartWindow::setGridVisible(bool on) {
    for (QCPAxis* axis : {Chart1->xAxis, Chart1->yAxis, Chart1->yAxis2})
        axis->grid()->setVisible(on);
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

ChartWindow::TitleText ChartWindow::title() const {
    return {ChartTitle->text(), ChartTitle->font(), ChartTitle->textColor()};
}

void ChartWindow::setTitle(const TitleText& title) {
    ChartTitle->setFont(title.font);
    ChartTitle->setTextColor(title.color);
    ChartTitle->setText(title.text);
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

bool ChartWindow::titleVisible() const {
    return ChartTitle->visible();
}

// A hidden layout element keeps its room; out of the layout it gives it up.
void ChartWindow::setTitleVisible(bool on) {
    ChartTitle->setVisible(on);
    QCPLayoutGrid* layout = Chart1->plotLayout();
    // The layout is asked, not the visible flag, so repeating a call changes nothing. take removes
    // the title without deleting it, so ChartTitle stays valid, and row 0 remains as an empty row
    // into which the title goes back.
    const bool inLayout = layout->hasElement(0, 0);
    if (!on && inLayout)
        layout->take(ChartTitle);
    else if (on && !inLayout)
        layout->addElement(0, 0, ChartTitle);
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

bool ChartWindow::legendVisible() const {
    return Chart1->legend->visible();
}

void ChartWindow::setLegendVisible(bool on, LegendRoom room) {
    Chart1->legend->setVisible(on);
    // Hiding takes the legend out only with GiveUp; otherwise it stays in its cell unseen and the
    // plot keeps its size. Showing puts it back if an earlier call took it out, whatever room
    // says. A legend already given up stays out when hidden again.
    const bool inLayout = m_legendCell->hasElement(0, 0);
    if (!on && inLayout && room == LegendRoom::GiveUp)
        m_legendCell->take(Chart1->legend);
    else if (on && !inLayout)
        m_legendCell->addElement(0, 0, Chart1->legend);
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

bool ChartWindow::pageBarVisible() const {
    // isVisible would be false for as long as the window itself is not on screen; isHidden tells
    // whether the bar itself was switched off.
    return !GroupBox1->isHidden();
}

void ChartWindow::setPageBarVisible(bool on) {
    GroupBox1->setVisible(on);
}
