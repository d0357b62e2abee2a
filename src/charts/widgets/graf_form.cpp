#include "charts/widgets/graf_form.h"

#include "gui/app_context.h"
#include "acquisition/recorder.h"
#include "charts/chart_loader.h"
#include "charts/chart_time.h"
#include "charts/widgets/chart_markers.h"
#include "charts/widgets/chart_overlay.h"
#include "charts/widgets/forma_impresion.h"
#include "charts/widgets/forma_prop_graf.h"
#include "charts/widgets/graph_buffers.h"
#include "gui/mdi_child.h"
#include "gui/window_icons.h"
#include "instruments/instrument_model.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

namespace {

// Around the plot area when the chart has no back colour of its own.
const QColor DefaultBackColor(0xF4, 0xF6, 0xFA);

QToolButton* toolButton(QToolBar* bar, const QString& text, const QIcon& icon) {
    auto* b = new QToolButton(bar);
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
    b->setFocusPolicy(Qt::NoFocus);
    // The caption may use the whole width ("Cerrar gráfico").
    b->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; }"));
    bar->addWidget(b);
    return b;
}

// A blue bold 13 px number inside a titled box of the page bar.
QLabel* numberBox(QWidget* parent, QGroupBox*& box, const QString& title, const QString& text) {
    box = new QGroupBox(title, parent);
    auto* label = new QLabel(text, box);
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

TGrafForm::TGrafForm(const AppContext& ctx, int n, QWidget* parent)
    : QWidget(parent), InicioPaginas(ZeroDateTimeX), m_ctx(ctx), m_n(n) {
    m_loadTimer.setInterval(0);
    connect(&m_loadTimer, &QTimer::timeout, this, &TGrafForm::loadStep);
    m_page.min = ZeroDateTimeX;
    m_page.max = ZeroDateTimeX + double(SecondsPerDay);
    createControls();
    m_pointSettings = ChartPointSettings::from(settings());
    resize(800, 560);
}

TGrafForm::~TGrafForm() {
    // The load goes first: its query must end while the connection is known.
    m_loadTimer.stop();
    m_loader.reset();
    m_buffers.reset();
    // Destroyed without closing (its work area went first): not open any more.
    if (!m_closedSent && m_n >= 0 && m_n < int(m_ctx.model.ChartOpen.size()))
        m_ctx.model.ChartOpen[std::size_t(m_n)] = false;
}

TGindividual& TGrafForm::settings() const {
    auto& all = m_ctx.model.Gindividual;
    static TGindividual fallback;
    return m_n >= 0 && m_n < int(all.size()) ? all[std::size_t(m_n)] : fallback;
}

void TGrafForm::createControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setIconSize(QSize(18, 18));
    BotonImprimir =
        toolButton(ToolBar1, QStringLiteral("Imprimir"), ::windowIcon(WindowIcon::Print));
    BotonPropiedades =
        toolButton(ToolBar1, QStringLiteral("Propiedades"), ::windowIcon(WindowIcon::Properties));
    BotoZoomMenos =
        toolButton(ToolBar1, QStringLiteral("Zoom(-)"), ::windowIcon(WindowIcon::ZoomOut));
    BotonZoomMas =
        toolButton(ToolBar1, QStringLiteral("Zoom(+)"), ::windowIcon(WindowIcon::ZoomIn));
    BotonZom100 = toolButton(ToolBar1, QStringLiteral("100%"), ::windowIcon(WindowIcon::ZoomReset));
    BotonActualizar = toolButton(ToolBar1, QStringLiteral("Actualizar"),
                                 style()->standardIcon(QStyle::SP_BrowserReload));
    BotonCerrar =
        toolButton(ToolBar1, QStringLiteral("Cerrar gráfico"), ::windowIcon(WindowIcon::Close));
    ToolBar1->addSeparator();
    VPuntos = new QCheckBox(QStringLiteral("Ver puntos"), ToolBar1);
    CheckCruz = new QCheckBox(QStringLiteral("Ver cruz grande"), ToolBar1);
    ToolBar1->addWidget(VPuntos);
    auto* gap = new QWidget(ToolBar1);
    gap->setFixedWidth(8);
    ToolBar1->addWidget(gap);
    ToolBar1->addWidget(CheckCruz);
    layout->addWidget(ToolBar1);

    connect(BotonImprimir, &QToolButton::clicked, this, &TGrafForm::BotonImprimirClick);
    connect(BotonPropiedades, &QToolButton::clicked, this, &TGrafForm::BotonPropiedadesClick);
    connect(BotoZoomMenos, &QToolButton::clicked, this, &TGrafForm::BotoZoomMenosClick);
    connect(BotonZoomMas, &QToolButton::clicked, this, &TGrafForm::BotonZoomMasClick);
    connect(BotonZom100, &QToolButton::clicked, this, &TGrafForm::BotonZom100Click);
    connect(BotonActualizar, &QToolButton::clicked, this, &TGrafForm::BotonActualizarClick);
    connect(BotonCerrar, &QToolButton::clicked, this, &TGrafForm::BotonCerrarClick);
    connect(VPuntos, &QCheckBox::toggled, this, &TGrafForm::VPuntosClick);
    connect(CheckCruz, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) {
            CruzX = CruzY = -1;
            m_overlay->hideCrosshair();
        }
    });

    createChart();
    layout->addWidget(Chart1, 1);
    createPageBar();
    layout->addWidget(GroupBox1);
}

void TGrafForm::createChart() {
    Chart1 = new QCustomPlot(this);
    Chart1->setMinimumHeight(240);
    Chart1->setNoAntialiasingOnDrag(true);
    Chart1->setBackground(QBrush(DefaultBackColor));
    Chart1->axisRect()->setBackground(Qt::white);

    // Title above the legend above the plot.
    Chart1->plotLayout()->insertRow(0);
    ChartTitle =
        new QCPTextElement(Chart1, QString(), QFont(QStringLiteral("Arial"), 11, QFont::Bold));
    Chart1->plotLayout()->addElement(0, 0, ChartTitle);
    Chart1->plotLayout()->insertRow(1);
    auto* legendCell = m_legendCell = new QCPLayoutGrid;
    Chart1->plotLayout()->addElement(1, 0, legendCell);
    Chart1->axisRect()->insetLayout()->take(Chart1->legend);
    legendCell->addElement(0, 0, Chart1->legend);
    legendCell->setMargins(QMargins(0, 0, 0, 2));
    Chart1->plotLayout()->setRowStretchFactor(0, 0.001);
    Chart1->plotLayout()->setRowStretchFactor(1, 0.001);
    Chart1->legend->setVisible(true);
    Chart1->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    Chart1->legend->setBorderPen(Qt::NoPen);
    Chart1->legend->setBrush(Qt::NoBrush);
    Chart1->legend->setFont(QFont(QStringLiteral("Arial"), 9));

    QCPAxis* bottom = Chart1->xAxis;
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeSpec(Qt::UTC);
    ticker->setDateTimeFormat(QStringLiteral("dd/MM/yyyy\nhh:mm:ss"));
    ticker->setTickCount(6);
    bottom->setTicker(ticker);
    bottom->grid()->setPen(QPen(QColor(0, 128, 0), 1, Qt::DashDotLine));
    bottom->setTickLabelFont(QFont(QStringLiteral("Arial"), 8));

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
    right->setVisible(true);
    right->setBasePen(Qt::NoPen);
    right->grid()->setVisible(true);
    right->grid()->setPen(QPen(QColor(255, 128, 64), 1, Qt::SolidLine));
    right->setTickPen(QPen(Qt::red, 1, Qt::DashLine));
    right->setTickLength(0, 2);
    right->setSubTickPen(QPen(Qt::red, 1, Qt::SolidLine));
    right->setSubTickLength(0, 4);
    right->setLabelFont(axisTitle);
    right->setNumberFormat(QStringLiteral("g"));
    right->setNumberPrecision(6);
    right->setRange(0, 100);
    left->setRange(0, 500);

    const auto lineGraph = [this](QCPAxis* axis) {
        auto* g = Chart1->addGraph(Chart1->xAxis, axis);
        g->setAdaptiveSampling(true);
        return g;
    };
    ValorActual = lineGraph(left);
    SetPoint = lineGraph(left);
    Potencia = lineGraph(right);
    const auto alarmGraph = [this, right] {
        auto* g = Chart1->addGraph(Chart1->xAxis, right);
        g->setLineStyle(QCPGraph::lsNone);
        g->setAdaptiveSampling(true);
        return g;
    };
    Series2 = alarmGraph();
    Series3 = alarmGraph();
    Series4 = alarmGraph();
    Series5 = alarmGraph();
    m_graphs = {ValorActual, SetPoint, Potencia, Series2, Series3, Series4, Series5};
    Chart1->xAxis->setRange(m_page.min, m_page.max);
    // The series on a layer with a picture of its own: a live append within
    // the page redraws them alone, over the axes, grid and legend as they were.
    Chart1->addLayer(QStringLiteral("series"), Chart1->layer(QStringLiteral("main")),
                     QCustomPlot::limAbove);
    m_seriesLayer = Chart1->layer(QStringLiteral("series"));
    m_seriesLayer->setMode(QCPLayer::lmBuffered);
    for (QCPGraph* g : m_graphs)
        g->setLayer(m_seriesLayer);

    GrupoBarra = new QGroupBox(QStringLiteral("Actualizando gráfico"), Chart1);
    GrupoBarra->setObjectName(QStringLiteral("GrupoBarra"));
    GrupoBarra->setStyleSheet(QStringLiteral(
        "QGroupBox#GrupoBarra { background: #c0c0c0; border: 1px solid #808080;"
        " margin-top: 18px; font: bold 13px; }"
        "QGroupBox#GrupoBarra::title { subcontrol-origin: margin; left: 6px; color: white;"
        " background: #808080; padding: 1px 4px; }"));
    Gauge1 = new QProgressBar(GrupoBarra);
    Gauge1->setTextVisible(false);
    Gauge1->setStyleSheet(
        QStringLiteral("QProgressBar { background: aqua; border: 1px solid #606060; height: 16px; }"
                       "QProgressBar::chunk { background: blue; }"));
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Cancelar"), GrupoBarra);
    auto* barLayout = new QHBoxLayout(GrupoBarra);
    barLayout->setContentsMargins(8, 8, 8, 8);
    barLayout->addWidget(Gauge1, 1);
    barLayout->addWidget(BitBtn1);
    GrupoBarra->setFixedSize(460, 62);
    GrupoBarra->hide();
    connect(BitBtn1, &QPushButton::clicked, this, &TGrafForm::BitBtn1Click);

    m_overlay = new ChartOverlay(Chart1);

    StaticText1 = new QLabel(Chart1);
    QFont readout(QStringLiteral("Times New Roman"));
    readout.setPixelSize(16);
    readout.setBold(true);
    StaticText1->setFont(readout);
    StaticText1->setAutoFillBackground(true);
    QPalette pal = StaticText1->palette();
    pal.setColor(QPalette::Window, QColor(0, 255, 255));
    pal.setColor(QPalette::WindowText, Qt::black);
    StaticText1->setPalette(pal);
    StaticText1->setAttribute(Qt::WA_TransparentForMouseEvents);
    StaticText1->hide();

    Chart1->setMouseTracking(true);
    Chart1->installEventFilter(this);
    connect(Chart1, &QCustomPlot::beforeReplot, this, &TGrafForm::thinMarkers);
    connect(Chart1, &QCustomPlot::mousePress, this, &TGrafForm::Chart1MouseDown);
    connect(Chart1, &QCustomPlot::mouseMove, this, &TGrafForm::Chart1MouseMove);
    connect(Chart1, &QCustomPlot::mouseRelease, this, &TGrafForm::Chart1MouseUp);
    connect(Chart1, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* p, int, QMouseEvent* e) { SeriesClick(p, e); });
    // Double-click opens the properties dialog, as "Propiedades" does.
    connect(Chart1, &QCustomPlot::mouseDoubleClick, this, [this] { BotonPropiedadesClick(); });
}

void TGrafForm::createPageBar() {
    GroupBox1 = new QGroupBox(QStringLiteral("Páginas del gráfico"), this);
    auto* bar = new QHBoxLayout(GroupBox1);
    bar->setContentsMargins(8, 4, 8, 6);
    bar->setSpacing(6);

    BotonAnterior = new QPushButton(style()->standardIcon(QStyle::SP_ArrowLeft),
                                    QStringLiteral("Anterior"), GroupBox1);
    BotonProxima = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight),
                                   QStringLiteral("Siguiente"), GroupBox1);
    BotonPrimera = new QPushButton(style()->standardIcon(QStyle::SP_MediaSkipBackward),
                                   QStringLiteral("Primero"), GroupBox1);
    BotonUltima = new QPushButton(style()->standardIcon(QStyle::SP_MediaSkipForward),
                                  QStringLiteral("Ultimo"), GroupBox1);
    // Glyph on the right of the caption.
    for (QPushButton* b : {BotonProxima, BotonPrimera, BotonUltima})
        b->setLayoutDirection(Qt::RightToLeft);
    BotonProxima->setEnabled(false);

    dias = new QLineEdit(GroupBox1);
    dias->setInputMask(QStringLiteral("99"));
    dias->setFixedWidth(32);
    Label5 = new QLabel(QStringLiteral("días"), GroupBox1);
    Tiempo = new QLineEdit(GroupBox1);
    // First hour digit optional, the rest required: a blanked digit makes the
    // text unreadable as a time.
    Tiempo->setInputMask(QStringLiteral("09:99:99"));
    Tiempo->setFixedWidth(72);
    Label1 = new QLabel(QStringLiteral("horas por página"), GroupBox1);
    Tiempo->installEventFilter(this);

    Label2 =
        numberBox(GroupBox1, GroupBox4, QStringLiteral("Total de páginas"), QStringLiteral("0"));
    Label4 = numberBox(GroupBox1, GroupBox5, QStringLiteral("Página"), QStringLiteral("1"));
    Label3 = numberBox(GroupBox1, GroupBox2, QStringLiteral("Registros"), QStringLiteral("1"));

    // Steps above the page length on the left, the three numbers on the right.
    auto* steps = new QHBoxLayout;
    steps->setSpacing(4);
    for (QPushButton* b : {BotonAnterior, BotonProxima, BotonPrimera, BotonUltima})
        steps->addWidget(b);
    steps->addStretch(1);
    auto* length = new QHBoxLayout;
    length->setSpacing(6);
    length->addWidget(dias);
    length->addWidget(Label5);
    length->addWidget(Tiempo);
    length->addWidget(Label1);
    length->addStretch(1);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addLayout(steps);
    left->addLayout(length);
    bar->addLayout(left);
    bar->addStretch(1);
    bar->addWidget(GroupBox4);
    bar->addWidget(GroupBox5);
    bar->addWidget(GroupBox2);

    connect(BotonAnterior, &QPushButton::clicked, this, &TGrafForm::BotonAnteriorClick);
    connect(BotonProxima, &QPushButton::clicked, this, &TGrafForm::BotonProximaClick);
    connect(BotonPrimera, &QPushButton::clicked, this, &TGrafForm::BotonPrimeraClick);
    connect(BotonUltima, &QPushButton::clicked, this, &TGrafForm::TiempoChange);
    const auto changed = [this] {
        if (m_changeHandlers) TiempoChange();
    };
    connect(Tiempo, &QLineEdit::textChanged, this, changed);
    connect(dias, &QLineEdit::textChanged, this, changed);
}

TGrafForm* TGrafForm::open(const AppContext& ctx, int n, const QString& tableCaption,
                           QMdiArea* area) {
    auto* form = new TGrafForm(ctx, n);
    const QString caption = QStringLiteral("GRAFICO: ") + tableCaption;
    form->setWindowTitle(caption);
    form->ChartTitle->setText(tableCaption);
    if (n >= 0 && n < int(ctx.model.ArrayConfig.size()))
        form->Chart1->yAxis->setLabel(ctx.model.ArrayConfig[std::size_t(n)].Unidad);
    form->resize(800, form->height());
    QMdiSubWindow* sub = showMdiChild(area, form);
    if (sub) {
        sub->resize(800, sub->height());
        connect(area, &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow* active) {
            if (active == sub) form->FormActivate();
        });
    }
    // The first activation comes while the window opens.
    form->FormActivate();
    const bool markers = form->settings().Puntos;
    form->VPuntos->setChecked(markers);
    form->VPuntosClick();
    if (n >= 0 && n < int(ctx.model.ChartOpen.size())) ctx.model.ChartOpen[std::size_t(n)] = true;
    form->BotonActualizarClick();
    return form;
}

void TGrafForm::FormActivate() {
    // Reloaded without running TiempoChange: the settings hold the last
    // accepted texts, which the pages shown were made from.
    const QSignalBlocker blockDias(dias), blockTiempo(Tiempo);
    dias->setText(settings().dias);
    // "1:00:00" would fill the mask from its first position; the mask's
    // optional hour digit takes the blank instead.
    QString time = settings().Tiempo;
    if (time.size() == 7 && chartTimeSeconds(time)) time.prepend(QLatin1Char(' '));
    Tiempo->setText(time);
    m_changeHandlers = true;
}

bool TGrafForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && isWindow()) FormActivate();
    return QWidget::event(event);
}

void TGrafForm::VPuntosClick() {
    settings().Puntos = VPuntos->isChecked();
    applyMarkers();
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TGrafForm::thinMarkers() {
    for (QCPGraph* g : {ValorActual, SetPoint, Potencia})
        thinLineMarkers(g);
}

void TGrafForm::applyMarkers() {
    const bool on = VPuntos->isChecked();
    for (QCPGraph* g : {ValorActual, SetPoint, Potencia})
        g->setScatterStyle(on ? circleMarker(g->pen().color(), LineMarkerSize)
                              : QCPScatterStyle(QCPScatterStyle::ssNone));
}

void TGrafForm::BotonImprimirClick() {
    TFormaImpresion::printChart(this, Chart1, ChartTitle);
}

void TGrafForm::BotonPropiedadesClick() {
    TFormaPropGraf::edit(*this, m_ctx);
}

void TGrafForm::setChartBackground(const ChartBackground& background) {
    m_background = background;
    if (background.gradient) {
        // Over the whole chart, whatever its size.
        QLinearGradient gradient(0, 0, 0, 1);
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
    Chart1->axisRect()->setBackground(own ? QBrush(Qt::NoBrush) : QBrush(Qt::white));
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

QColor TGrafForm::backColor() const {
    return m_background.color.value_or(DefaultBackColor);
}

bool TGrafForm::gridVisible() const {
    return Chart1->xAxis->grid()->visible() && Chart1->yAxis->grid()->visible() &&
           Chart1->yAxis2->grid()->visible();
}

void TGrafForm::setGridVisible(bool on) {
    for (QCPAxis* axis : {Chart1->xAxis, Chart1->yAxis, Chart1->yAxis2})
        axis->grid()->setVisible(on);
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

bool TGrafForm::titleVisible() const {
    return ChartTitle->visible();
}

// A hidden layout element keeps its room; out of the layout it gives it up.
void TGrafForm::setTitleVisible(bool on) {
    ChartTitle->setVisible(on);
    QCPLayoutGrid* layout = Chart1->plotLayout();
    const bool inLayout = layout->hasElement(0, 0);
    if (!on && inLayout)
        layout->take(ChartTitle);
    else if (on && !inLayout)
        layout->addElement(0, 0, ChartTitle);
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

bool TGrafForm::legendVisible() const {
    return Chart1->legend->visible();
}

void TGrafForm::setLegendVisible(bool on) {
    Chart1->legend->setVisible(on);
    const bool inLayout = m_legendCell->hasElement(0, 0);
    if (!on && inLayout)
        m_legendCell->take(Chart1->legend);
    else if (on && !inLayout)
        m_legendCell->addElement(0, 0, Chart1->legend);
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TGrafForm::BitBtn1Click() {
    CancelarCarga = true;
}

void TGrafForm::BotonCerrarClick() {
    closeChart();
}

void TGrafForm::closeChart() {
    mdiFrameOf(this)->close();
}

void TGrafForm::closeEvent(QCloseEvent* event) {
    event->accept();
    if (m_closedSent) return;
    m_closedSent = true;
    stopLoading();
    if (m_n >= 0 && m_n < int(m_ctx.model.ChartOpen.size()))
        m_ctx.model.ChartOpen[std::size_t(m_n)] = false;
    emit closed(m_n);
}
