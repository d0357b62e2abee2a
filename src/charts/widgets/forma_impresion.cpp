/*
 * Runs the modal print dialog of a chart window. printChart() points one shared dialog at the
 * caller's chart and title, centres it, runs it and drops both pointers when it ends. Each showing
 * resets the page boxes and the progress bar in FormActivate() and notes the page to go back to;
 * the accept and PDF buttons then both lead to print(), told apart by its flag. Cancel, Escape and
 * the close box all end in BotonCancelarClick(), which restores title and page. The print
 * resolution is kept on the plot itself, as a dynamic property.
 */
#include "charts/widgets/forma_impresion.h"

#include "gui/window_icons.h"
#include "instruments/setpoint_value.h"
#include "touch/widgets/edit_kbr.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include <qcustomplot.h>

namespace {

// Where a chart keeps its print resolution (a dynamic property of the plot).
constexpr const char* ResolutionProperty = "moviraPrintResolution";

TEditKbr* pageEdit(QWidget* parent, const QString& name) {
    auto* e = new TEditKbr(parent);
    e->setObjectName(name);
    e->setNumeric(true);
    e->setFixedWidth(56);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QPushButton* dialogButton(QWidget* parent, const QString& name, const QString& text,
                          const QIcon& icon) {
    auto* b = new QPushButton(icon, text, parent);
    b->setObjectName(name);
    b->setMinimumHeight(28);
    return b;
}

} // namespace

TFormaImpresion::TFormaImpresion(QWidget* parent)
    : QDialog(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    FormCreate();
}

TFormaImpresion::~TFormaImpresion() = default;

TFormaImpresion& TFormaImpresion::instance(QWidget* owner) {
    // Kept by the owner's top-level window, so that it goes before the
    // application does; a QPointer notices when it went.
    static QPointer<TFormaImpresion> dialog;
    // Later callers get this same dialog, still a child of the first owner's window, until that
    // window is destroyed and the pointer turns null. Without an owner the dialog has no parent.
    if (!dialog) dialog = new TFormaImpresion(owner ? owner->window() : nullptr);
    return *dialog;
}

// window must not be null, as its title and screen are read; the result is the code exec()
// returns.
int TFormaImpresion::printChart(QWidget* window, QCustomPlot* chart, QCPTextElement* title) {
    TFormaImpresion& dialog = instance(window);
    // Both pointers are set before exec(), because the handlers that run while the dialog is up
    // test them before they act on the chart.
    dialog.GraficoAImprimir = chart;
    dialog.chartTitle = title;
    dialog.setWindowTitle(QStringLiteral("Impresión: ") + window->windowTitle());
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // The size has to be settled before centring. On a free area of 1920 by 1040 at the origin, a
    // dialog of 400 by 300 goes to (959, 519) less (199, 149), which is (760, 370).
    dialog.adjustSize();
    if (screen) dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    const int result = dialog.exec();
    // The chart window may close once the dialog is gone.
    dialog.GraficoAImprimir = nullptr;
    dialog.chartTitle = nullptr;
    return result;
}

void TFormaImpresion::FormCreate() {
    setObjectName(QStringLiteral("FormaImpresion"));
    setWindowTitle(QStringLiteral("Impresión del gráfico"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    GroupBox2 = new QGroupBox(QStringLiteral("Paginas a imprimir"), this);
    // The three buttons share GroupBox2 as parent, which is what makes them exclude one another.
    RadioTodas = new QRadioButton(QStringLiteral("Todas"), GroupBox2);
    RadioActual = new QRadioButton(QStringLiteral("Página actual"), GroupBox2);
    RadioParcial = new QRadioButton(QStringLiteral("Parcial"), GroupBox2);
    RadioTodas->setChecked(true);
    Label4 = new QLabel(QStringLiteral("(1)"), GroupBox2);
    Label1 = new QLabel(QStringLiteral("Desde"), GroupBox2);
    EditDesde = pageEdit(GroupBox2, QStringLiteral("EditDesde"));
    Label2 = new QLabel(QStringLiteral("Hasta"), GroupBox2);
    EditHasta = pageEdit(GroupBox2, QStringLiteral("EditHasta"));
    auto* pagesLayout = new QGridLayout(GroupBox2);
    pagesLayout->setContentsMargins(10, 8, 10, 8);
    pagesLayout->setHorizontalSpacing(8);
    pagesLayout->addWidget(RadioTodas, 0, 0);
    pagesLayout->addWidget(Label4, 0, 1, 1, 2);
    pagesLayout->addWidget(RadioActual, 1, 0, 1, 3);
    pagesLayout->addWidget(RadioParcial, 2, 0);
    auto* range = new QHBoxLayout;
    range->setSpacing(6);
    range->addWidget(Label1);
    range->addWidget(EditDesde);
    range->addSpacing(8);
    range->addWidget(Label2);
    range->addWidget(EditHasta);
    range->addStretch(1);
    pagesLayout->addLayout(range, 2, 1, 1, 2);
    pagesLayout->setColumnStretch(2, 1);
    // setChecked() does not emit clicked, the signal the radio handlers use, so the boxes are
    // disabled by hand to match the initial "Todas".
    enableRange(false);

    GroupBox1 = new QGroupBox(QStringLiteral("Resolución de la impresión"), this);
    Label5 = new QLabel(QStringLiteral("Menor"), GroupBox1);
    Label6 = new QLabel(QStringLiteral("Mayor"), GroupBox1);
    TrackBar1 = new QSlider(Qt::Horizontal, GroupBox1);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, 100);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(10);
    // Set before valueChanged is connected, so this starting value is written to no chart; a
    // chart's resolution changes only when the slider moves.
    TrackBar1->setValue(50);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(10);
    auto* resolutionLayout = new QHBoxLayout(GroupBox1);
    resolutionLayout->setContentsMargins(10, 8, 10, 8);
    resolutionLayout->addWidget(Label5);
    resolutionLayout->addWidget(TrackBar1, 1);
    resolutionLayout->addWidget(Label6);

    Label3 = new QLabel(QStringLiteral("Progreso de la impresión"), this);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    // A range of 0 to 0 would make Qt show a busy indicator, so the idle bar has a range of one
    // step and stands at 0.
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(false);
    Gauge1->setFixedHeight(16);

    BotonConfigurar =
        dialogButton(this, QStringLiteral("BotonConfigurar"),
                     QStringLiteral("Configurar Impresora"), ::windowIcon(WindowIcon::Print));
    pdfButton = dialogButton(this, QStringLiteral("pdfButton"), QStringLiteral("Guardar PDF..."),
                             ::windowIcon(WindowIcon::Export));
    BotonAceptar = dialogButton(this, QStringLiteral("BotonAceptar"), QStringLiteral("&Aceptar"),
                                style()->standardIcon(QStyle::SP_DialogOkButton));
    BotonCancelar = dialogButton(this, QStringLiteral("BotonCancelar"), QStringLiteral("&Cancelar"),
                                 style()->standardIcon(QStyle::SP_DialogCancelButton));
    BotonAceptar->setDefault(true);
    for (QPushButton* b : {BotonAceptar, BotonCancelar})
        b->setMinimumWidth(96);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(GroupBox2);
    layout->addWidget(GroupBox1);
    auto* progress = new QVBoxLayout;
    progress->setSpacing(3);
    progress->addWidget(Label3);
    progress->addWidget(Gauge1);
    layout->addLayout(progress);
    auto* setup = new QHBoxLayout;
    setup->addWidget(BotonConfigurar);
    setup->addWidget(pdfButton);
    setup->addStretch(1);
    layout->addLayout(setup);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BotonAceptar);
    buttons->addWidget(BotonCancelar);
    layout->addLayout(buttons);
    // The layout dictates the dialog's size, so the user cannot resize it and it follows its
    // contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RadioTodas, &QRadioButton::clicked, this, &TFormaImpresion::RadioTodasClick);
    connect(RadioActual, &QRadioButton::clicked, this, &TFormaImpresion::RadioActualClick);
    connect(RadioParcial, &QRadioButton::clicked, this, &TFormaImpresion::RadioParcialClick);
    EditDesde->setChangeHandler([this] { EditDesdeChange(); });
    EditHasta->setChangeHandler([this] { EditHastaChange(); });
    connect(TrackBar1, &QSlider::valueChanged, this, &TFormaImpresion::TrackBar1Change);
    connect(BotonAceptar, &QPushButton::clicked, this, &TFormaImpresion::BotonAceptarClick);
    connect(BotonCancelar, &QPushButton::clicked, this, &TFormaImpresion::BotonCancelarClick);
    connect(BotonConfigurar, &QPushButton::clicked, this, &TFormaImpresion::BotonConfigurarClick);
    connect(pdfButton, &QPushButton::clicked, this, &TFormaImpresion::pdfButtonClick);
}

void TFormaImpresion::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They must not reset the boxes and the progress bar.
    if (!event->spontaneous()) FormActivate();
}

// Starts each showing with the full range: for 5 pages the label reads "(5)" and the boxes hold 1
// and 5. The choice among the radio buttons and the slider's position are left as the last use had
// them.
void TFormaImpresion::FormActivate() {
    const QString count = QString::number(chartPageCount());
    Label4->setText(QStringLiteral("(") + count + QStringLiteral(")"));
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    EditDesde->setText(QStringLiteral("1"));
    EditHasta->setText(count);
    m_chartPage = 1;
    PaginaOriginal = chartPage();
    // Until setPageTitle() runs, cancelling must leave the title alone, since TituloOriginal may
    // still hold the text of an earlier chart.
    m_titleChanged = false;
}

void TFormaImpresion::enableRange(bool on) {
    // The list type is spelled out because labels and edit boxes are different pointer types, from
    // which the compiler could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, EditDesde, Label2, EditHasta})
        w->setEnabled(on);
}

void TFormaImpresion::RadioTodasClick() {
    enableRange(false);
}

void TFormaImpresion::RadioActualClick() {
    enableRange(false);
}

void TFormaImpresion::RadioParcialClick() {
    enableRange(true);
}

// Every change is checked; while typing, an emptied box is let through
// silently, as in every number box of the program.
void TFormaImpresion::checkWholeNumber(TEditKbr* edit) {
    const QString text = edit->text();
    if (text.isEmpty() || parseInt32(text)) return;
    // The rejected text stays in the box but is selected, so the next key replaces it. Only the
    // number format is tested here, not whether such a page exists.
    edit->setFocus();
    edit->selectAll();
    QApplication::beep();
}

void TFormaImpresion::EditDesdeChange() {
    checkWholeNumber(EditDesde);
}

void TFormaImpresion::EditHastaChange() {
    checkWholeNumber(EditHasta);
}

void TFormaImpresion::TrackBar1Change() {
    // The slider's 0 to 100 is stored negated, so position 70 becomes -70. Outside printChart()
    // there is no chart and nothing is stored.
    if (GraficoAImprimir) setPrintResolution(*GraficoAImprimir, -TrackBar1->value());
}

int TFormaImpresion::printResolution(const QCustomPlot& chart) {
    // A chart that never had the property set yields 0, the same as the slider at its left end.
    return chart.property(ResolutionProperty).toInt();
}

void TFormaImpresion::setPrintResolution(QCustomPlot& chart, int resolution) {
    // Values outside the range are pulled to its ends: 30 is stored as 0 and -150 as -100.
    chart.setProperty(ResolutionProperty, std::clamp(resolution, -100, 0));
}

void TFormaImpresion::BotonConfigurarClick() {
    QPrintDialog setup(m_printer.get(), this);
    setup.setWindowTitle(QStringLiteral("Configurar Impresora"));
    // The choice stays with the printer for the following prints.
    setup.exec();
}

void TFormaImpresion::BotonAceptarClick() {
    print(false);
}

void TFormaImpresion::pdfButtonClick() {
    print(true);
}

void TFormaImpresion::BotonCancelarClick() {
    CancelarImpresion = true;
    // The title goes back before the dialog closes, while chartTitle is still set; printChart()
    // clears it as soon as exec() returns.
    if (m_titleChanged) setTitle(TituloOriginal);
    setChartPage(PaginaOriginal);
    // The base class is named on purpose: a plain reject() would call the override below, which
    // comes straight back here without end.
    QDialog::reject();
}

// QDialog calls this for Escape and for the close box, so those restore the chart just as the
// Cancel button does.
void TFormaImpresion::reject() {
    BotonCancelarClick();
}

void TFormaImpresion::setChartPage(int page) {
    // With 5 pages, 0 becomes 1 and 9 becomes 5. chartPageCount() must be at least 1, because
    // std::clamp is undefined when the upper bound lies below the lower.
    const int clamped = std::clamp(page, 1, chartPageCount());
    if (clamped != m_chartPage) m_chartPage = clamped;
}

QString TFormaImpresion::titleText() const {
    return chartTitle ? chartTitle->text() : QString();
}

void TFormaImpresion::setTitle(const QString& text) {
    // An unchanged text returns early, which spares a replot, and a chart without a title element
    // is left as it is.
    if (!chartTitle || chartTitle->text() == text) return;
    chartTitle->setText(text);
    if (GraficoAImprimir) GraficoAImprimir->replot(QCustomPlot::rpQueuedReplot);
}

// One more title line with the page number, such as "1)".
void TFormaImpresion::setPageTitle(int page) {
    const QString line = QString::number(page) + QStringLiteral(")");
    // Built from TituloOriginal each time, not from the title on show, so page numbers do not pile
    // up. For page 3 a title "Caudal" gets a second line "3)", and an empty title becomes just
    // "3)".
    setTitle(TituloOriginal.isEmpty() ? line : TituloOriginal + QLatin1Char('\n') + line);
    // Tells BotonCancelarClick() that there is a title to put back.
    m_titleChanged = true;
}
