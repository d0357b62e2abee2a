#include "charts/widgets/forma_graf_tab_com.h"

#include "gui/app_context.h"
#include "charts/chart_time.h"
#include "charts/combined_chart_loader.h"
#include "charts/widgets/chart_markers.h"
#include "charts/widgets/chart_overlay.h"
#include "charts/widgets/forma_impresion.h"
#include "charts/widgets/forma_prop_graf_comb.h"
#include "gui/mdi_child.h"
#include "gui/window_icons.h"
#include "instruments/instrument_model.h"
#include "tables/paged_table_model.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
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

namespace {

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

TFormaGrafTabCom::TFormaGrafTabCom(const AppContext& ctx, PagedTableModel* table, QWidget* parent)
    : QWidget(parent), InicioPaginas(ZeroDateTimeX), m_ctx(ctx), m_table(table) {
    setObjectName(QStringLiteral("FormaGrafTabCom"));
    setWindowTitle(QStringLiteral("Gafico"));
    m_loadTimer.setInterval(0);
    connect(&m_loadTimer, &QTimer::timeout, this, &TFormaGrafTabCom::loadStep);
    m_page.min = ZeroDateTimeX;
    m_page.max = ZeroDateTimeX + 600.0;
    createControls();
    FormCreate();
    resize(875, 480);
}

TFormaGrafTabCom::~TFormaGrafTabCom() {
    // The load goes first: its query must end while the connection is known.
    m_loadTimer.stop();
    m_loader.reset();
}

void TFormaGrafTabCom::FormCreate() {
    const std::size_t count = std::size_t(m_ctx.model.CantidadAparatos.load());
    // The series made before stay on the chart until it drops them; the
    // registries forget them.
    SeriesLinea.assign(count, {});
    SeriesAlarma.assign(count, {});
    m_points = m_ctx.model.Config.Puntos;
    m_ctx.model.InicioRonda = true;
}

void TFormaGrafTabCom::createControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setIconSize(QSize(18, 18));
    BotonImprimir =
        toolButton(ToolBar1, QStringLiteral("Imprimir"), ::windowIcon(WindowIcon::Print));
    Props =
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
    layout->addWidget(ToolBar1);

    connect(BotonImprimir, &QToolButton::clicked, this, &TFormaGrafTabCom::BotonImprimirClick);
    connect(Props, &QToolButton::clicked, this, &TFormaGrafTabCom::PropsClick);
    connect(BotoZoomMenos, &QToolButton::clicked, this, &TFormaGrafTabCom::BotoZoomMenosClick);
    connect(BotonZoomMas, &QToolButton::clicked, this, &TFormaGrafTabCom::BotonZoomMasClick);
    connect(BotonZom100, &QToolButton::clicked, this, &TFormaGrafTabCom::BotonZom100Click);
    connect(BotonActualizar, &QToolButton::clicked, this, &TFormaGrafTabCom::BotonActualizarClick);
    connect(BotonCerrar, &QToolButton::clicked, this, &TFormaGrafTabCom::BotonCerrarClick);

    createChart();
    layout->addWidget(Chart1, 1);
    createPageBar();
    layout->addWidget(GroupBox1);
}

void TFormaGrafTabCom::createChart() {
    Chart1 = new QCustomPlot(this);
    Chart1->setMinimumHeight(240);
    Chart1->setNoAntialiasingOnDrag(true);
    Chart1->setBackground(Qt::white);
    Chart1->axisRect()->setBackground(Qt::white);

    // Title above the legend above the plot.
    Chart1->plotLayout()->insertRow(0);
    ChartTitle = new QCPTextElement(Chart1, QStringLiteral("Gráfico de la tabla combinada"),
                                    QFont(QStringLiteral("Arial"), 11, QFont::Bold));
    Chart1->plotLayout()->addElement(0, 0, ChartTitle);
    Chart1->plotLayout()->insertRow(1);
    auto* legendCell = new QCPLayoutGrid;
    Chart1->plotLayout()->addElement(1, 0, legendCell);
    Chart1->axisRect()->insetLayout()->take(Chart1->legend);
    legendCell->addElement(0, 0, Chart1->legend);
    legendCell->setMargins(QMargins(0, 0, 0, 2));
    Chart1->plotLayout()->setRowStretchFactor(0, 0.001);
    Chart1->plotLayout()->setRowStretchFactor(1, 0.001);
    Chart1->legend->setVisible(true);
    Chart1->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    Chart1->legend->setWrap(4);
    Chart1->legend->setBorderPen(Qt::NoPen);
    Chart1->legend->setBrush(Qt::NoBrush);
    Chart1->legend->setFont(QFont(QStringLiteral("Arial"), 9));
    // Room on the right of the right axis labels.
    Chart1->axisRect()->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom | QCP::msRight);
    Chart1->plotLayout()->setMargins(QMargins(0, 0, 5, 0));

    QCPAxis* bottom = Chart1->xAxis;
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeSpec(Qt::UTC);
    ticker->setDateTimeFormat(QStringLiteral("dd/MM/yyyy\nhh:mm:ss"));
    ticker->setTickCount(6);
    bottom->setTicker(ticker);
    bottom->grid()->setPen(QPen(QColor(0, 128, 0), 1, Qt::DashDotDotLine));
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
    right->grid()->setPen(QPen(QColor(255, 128, 64), 1, Qt::DashDotLine));
    right->setTickPen(QPen(Qt::red, 1, Qt::DashLine));
    right->setTickLength(0, 2);
    right->setSubTickPen(QPen(Qt::red, 1, Qt::SolidLine));
    right->setSubTickLength(0, 4);
    right->setLabelFont(axisTitle);
    right->setNumberFormat(QStringLiteral("g"));
    right->setNumberPrecision(6);
    left->setRange(m_ctx.model.Config.minimoizq, m_ctx.model.Config.maximoizq);
    right->setRange(m_ctx.model.Config.minimoder, m_ctx.model.Config.maximoder);
    bottom->setRange(m_page.min, m_page.max);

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
                              QStringLiteral("&Cancelar"), GrupoBarra);
    auto* barLayout = new QHBoxLayout(GrupoBarra);
    barLayout->setContentsMargins(8, 8, 8, 8);
    barLayout->addWidget(Gauge1, 1);
    barLayout->addWidget(BitBtn1);
    GrupoBarra->setFixedSize(460, 62);
    GrupoBarra->hide();
    connect(BitBtn1, &QPushButton::clicked, this, &TFormaGrafTabCom::BitBtn1Click);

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
    connect(Chart1, &QCustomPlot::beforeReplot, this, &TFormaGrafTabCom::thinMarkers);
    connect(Chart1, &QCustomPlot::mousePress, this, &TFormaGrafTabCom::Chart1MouseDown);
    connect(Chart1, &QCustomPlot::mouseMove, this, &TFormaGrafTabCom::Chart1MouseMove);
    connect(Chart1, &QCustomPlot::mouseRelease, this, &TFormaGrafTabCom::Chart1MouseUp);
    connect(Chart1, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* p, int, QMouseEvent* e) { SeriesClick(p, e); });
}

void TFormaGrafTabCom::createPageBar() {
    GroupBox1 = new QGroupBox(QStringLiteral("  Páginas del gráfico  "), this);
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
    for (QPushButton* b : {BotonProxima, BotonPrimera, BotonUltima})
        b->setLayoutDirection(Qt::RightToLeft);
    BotonProxima->setEnabled(false);

    dias = new QLineEdit(GroupBox1);
    dias->setInputMask(QStringLiteral("99"));
    dias->setFixedWidth(32);
    Label5 = new QLabel(QStringLiteral("días"), GroupBox1);
    Tiempo = new QLineEdit(GroupBox1);
    // First hour digit optional, the rest required.
    Tiempo->setInputMask(QStringLiteral("09:99:99"));
    Tiempo->setFixedWidth(72);
    Label1 = new QLabel(QStringLiteral("horas por página"), GroupBox1);
    Tiempo->installEventFilter(this);

    Label2 =
        numberBox(GroupBox1, GroupBox4, QStringLiteral("Total de páginas"), QStringLiteral("0"));
    Label4 = numberBox(GroupBox1, GroupBox5, QStringLiteral("Página"), QStringLiteral("1"));

    // The window is wide enough for one row.
    for (QPushButton* b : {BotonAnterior, BotonProxima, BotonPrimera, BotonUltima})
        bar->addWidget(b);
    bar->addSpacing(10);
    bar->addWidget(dias);
    bar->addWidget(Label5);
    bar->addWidget(Tiempo);
    bar->addWidget(Label1);
    bar->addStretch(1);
    bar->addWidget(GroupBox4);
    bar->addWidget(GroupBox5);

    connect(BotonAnterior, &QPushButton::clicked, this, &TFormaGrafTabCom::BotonAnteriorClick);
    connect(BotonProxima, &QPushButton::clicked, this, &TFormaGrafTabCom::BotonProximaClick);
    connect(BotonPrimera, &QPushButton::clicked, this, &TFormaGrafTabCom::BotonPrimeraClick);
    connect(BotonUltima, &QPushButton::clicked, this, &TFormaGrafTabCom::TiempoChange);
    const auto changed = [this] {
        if (m_changeHandlers) TiempoChange();
    };
    connect(Tiempo, &QLineEdit::textChanged, this, changed);
    connect(dias, &QLineEdit::textChanged, this, changed);
}

TFormaGrafTabCom* TFormaGrafTabCom::open(const AppContext& ctx, PagedTableModel* table,
                                         QMdiArea* area) {
    if (auto* shown = qobject_cast<TFormaGrafTabCom*>(ctx.model.VentanaGrafComb.data())) {
        // Restored as it is, without a new load.
        QWidget* frame = mdiFrameOf(shown);
        if (frame->isMinimized()) frame->showNormal();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        frame->raise();
        return shown;
    }
    auto* form = new TFormaGrafTabCom(ctx, table);
    ctx.model.VentanaGrafComb = form;
    QMdiSubWindow* sub = showMdiChild(area, form);
    if (sub) {
        sub->resize(875, 480);
        connect(area, &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow* active) {
            if (active == sub) form->FormActivate();
        });
    }
    form->FormActivate();
    form->BotonActualizarClick();
    return form;
}

void TFormaGrafTabCom::FormActivate() {
    // Reloaded without running TiempoChange: the settings hold the last
    // accepted texts, which the pages shown were made from.
    const QSignalBlocker blockDias(dias), blockTiempo(Tiempo);
    dias->setText(m_ctx.model.Config.dias);
    QString time = m_ctx.model.Config.Tiempo;
    if (time.size() == 7 && chartTimeSeconds(time)) time.prepend(QLatin1Char(' '));
    Tiempo->setText(time);
    m_changeHandlers = true;
}

bool TFormaGrafTabCom::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && isWindow()) FormActivate();
    return QWidget::event(event);
}

void TFormaGrafTabCom::setCrosshair(bool on) {
    m_crosshair = on;
    if (!on) {
        CruzX = CruzY = -1;
        m_overlay->hideCrosshair();
    }
}

QCPGraph*& TFormaGrafTabCom::slot(int n, int v) {
    const std::size_t i = std::size_t(n);
    if (i >= SeriesLinea.size()) {
        SeriesLinea.resize(i + 1, {});
        SeriesAlarma.resize(i + 1, {});
    }
    return v < SeriesAlarma1 ? SeriesLinea[i][std::size_t(v)]
                             : SeriesAlarma[i][std::size_t(v - SeriesAlarma1)];
}

QCPGraph* TFormaGrafTabCom::series(int n, int v) const {
    const std::size_t i = std::size_t(n);
    if (n < 0 || i >= SeriesLinea.size() || v < 0 || v >= ChartSeriesCount) return nullptr;
    return v < SeriesAlarma1 ? SeriesLinea[i][std::size_t(v)]
                             : SeriesAlarma[i][std::size_t(v - SeriesAlarma1)];
}

QCPGraph* TFormaGrafTabCom::makeSeries(const CombinedSeriesEntry& entry) {
    QCPGraph*& g = slot(entry.instrument, entry.value);
    if (g) return g;
    g = Chart1->addGraph(Chart1->xAxis, entry.leftAxis ? Chart1->yAxis : Chart1->yAxis2);
    g->setAdaptiveSampling(true);
    g->setName(entry.title);
    const auto c = quint32(entry.color);
    const QColor color(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    if (entry.line()) {
        g->setPen(QPen(color, std::max(1, int(m_ctx.model.Config.espesor))));
        // Markers follow the setting in force when the series is made.
        if (m_ctx.model.Config.Puntos) g->setScatterStyle(circleMarker(color, LineMarkerSize));
    } else {
        g->setPen(QPen(color));
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(circleMarker(color, AlarmMarkerSize));
    }
    return g;
}

void TFormaGrafTabCom::removeSeries() {
    Chart1->clearGraphs();
    for (auto& s : SeriesLinea)
        s.fill(nullptr);
    for (auto& s : SeriesAlarma)
        s.fill(nullptr);
}

void TFormaGrafTabCom::thinMarkers() {
    for (const auto& lines : SeriesLinea)
        for (QCPGraph* g : lines)
            if (g) thinLineMarkers(g);
}

void TFormaGrafTabCom::BotonImprimirClick() {
    TFormaImpresion::printChart(this, Chart1, ChartTitle);
}

void TFormaGrafTabCom::PropsClick() {
    // On "Aceptar" the dialog has rebuilt the chart (BotonActualizarClick,
    // which makes every series anew); what is left of the creation step is
    // a new synchronised step for the recorder.
    const QPointer<TFormaGrafTabCom> self(this);
    if (TFormaPropGrafComb::edit(*this, m_ctx) && self) m_ctx.model.InicioRonda = true;
}

void TFormaGrafTabCom::BitBtn1Click() {
    CancelarCarga = true;
}

void TFormaGrafTabCom::BotonCerrarClick() {
    closeChart();
}

void TFormaGrafTabCom::closeChart() {
    mdiFrameOf(this)->close();
}

void TFormaGrafTabCom::closeEvent(QCloseEvent* event) {
    event->accept();
    if (m_closedSent) return;
    m_closedSent = true;
    stopLoading();
    if (m_ctx.model.VentanaGrafComb == this) m_ctx.model.VentanaGrafComb = nullptr;
    emit closed();
}
