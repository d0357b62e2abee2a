/*
 * Runs a modal dialog that edits one chart's look and its instrument's chart settings. edit()
 * makes the dialog for a single use, prepare() ties it to a chart window and an entry of the
 * model's lists, and FormActivate() fills the controls from both. The controls are then the
 * working copy until "Aceptar", where readNumbers() checks the typed numbers before the window and
 * the model are written and the chart is reloaded. The series arrays share one order, which links
 * each swatch, box and label to its stored field.
 */
#include "charts/widgets/forma_prop_graf.h"

#include "gui/app_context.h"
#include "charts/chart_points.h"
#include "charts/widgets/chart_window.h"
#include "gui/message_box.h"
#include "instruments/instrument_model.h"
#include "instruments/instrument_settings.h"
#include "instruments/widgets/tsh1.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <cmath>
#include <limits>

namespace {

const QString SwatchHint = QStringLiteral("Haga doble click para cambiar el color");

// A limit field's text as a number, or the Spanish reason it is refused.
struct LimitField {
    // Empty exactly when error has a text, so callers need to test only this member.
    std::optional<double> value;
    QString error;
};

// Checks in the order empty, not a number, out of range, so that the operator gets the most
// specific reason. The name passed in is quoted in the message and has to tell the four limit
// fields apart.
LimitField readLimitField(const QString& name, const QString& text) {
    const QString range = QStringLiteral("entre %1 y %2")
                              .arg(chartLimitText(-TFormaPropGraf::MaxAxisLimit),
                                   chartLimitText(TFormaPropGraf::MaxAxisLimit));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {
            std::nullopt,
            QStringLiteral("El campo \"%1\" está vacío: ingrese un número %2.").arg(name, range)};
    const std::optional<double> v = chartNumber(trimmed);
    // A NaN is reported as text that is no number, not as a value out of range.
    if (!v || std::isnan(*v)) {
        // A comma in a refused text suggests a decimal comma, so "1,5x" gets the extra advice
        // while "abc" gets none.
        const QString hint = trimmed.contains(QLatin1Char(','))
                                 ? QStringLiteral(" Use el punto como separador decimal.")
                                 : QString();
        // The three texts go into a single arg() call, which replaces them in one pass: a "%3"
        // typed by the operator is shown as typed and is not taken for a placeholder.
        return {std::nullopt, QStringLiteral("El campo \"%1\" debe tener un número, sin letras "
                                             "(\"%2\" no lo es).%3")
                                  .arg(name, trimmed, hint)};
    }
    // The bound applies to both signs and includes the limit itself; an infinite value is refused
    // here too.
    if (!(std::abs(*v) <= TFormaPropGraf::MaxAxisLimit))
        return {std::nullopt, QStringLiteral("El valor %1 del campo \"%2\" está fuera de rango: "
                                             "debe estar %3.")
                                  .arg(trimmed, name, range)};
    return {*v, QString()};
}

// Blanks around the number are accepted. An empty text, a decimal such as "1.5" and a value beyond
// the range of int, such as 3000000000, all give false.
bool isWholeNumber(const QString& text) {
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

QCheckBox* checkBox(const QString& text, QWidget* parent) {
    return new QCheckBox(text, parent);
}

tsh1* swatch(QWidget* parent, int size, const QString& hint) {
    auto* s = new tsh1(parent);
    s->setFixedSize(size, size);
    s->setToolTip(hint);
    return s;
}

// An alarm level: no limits of its own, stored modulo 256.
QSpinBox* levelBox(QWidget* parent) {
    auto* b = new QSpinBox(parent);
    // A new QSpinBox accepts only 0 to 99, which would cut a stored level of 200 to 99 on opening
    // and then save 99 on accept.
    b->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    b->setFixedWidth(70);
    b->setAlignment(Qt::AlignRight);
    return b;
}

TEditKbr* numberEdit(QWidget* parent, const QString& name, int width) {
    auto* e = new TEditKbr(parent);
    e->setObjectName(name);
    e->setNumeric(true);
    e->setShowKbr(false);
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    return e;
}

} // namespace

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, not
// 0.30000000000000004. The decimal separator is a point whatever the system locale, and very large
// values come out in exponent form, 1e20 as "1e+20".
QString chartLimitText(double value) {
    return QString::number(value, 'g', 15);
}

// Only builds the controls; they hold no chart data until prepare() runs. The model is kept by
// reference and has to outlive the dialog.
TFormaPropGraf::TFormaPropGraf(InstrumentModel& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    FormCreate();
}

TFormaPropGraf::~TFormaPropGraf() = default;

void TFormaPropGraf::FormCreate() {
    setWindowTitle(QStringLiteral("Propiedades del gráfico"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* left = new QVBoxLayout;
    left->addWidget(createOptions());
    left->addWidget(createSeries());
    left->addStretch(1);

    // Has to run before the two boxes are added below, since it is what assigns GroupBox5 and
    // GroupBox6.
    createLimits();
    auto* limits = new QHBoxLayout;
    limits->addWidget(GroupBox5);
    limits->addWidget(GroupBox6);
    auto* right = new QVBoxLayout;
    right->addWidget(createTitle());
    right->addWidget(createBackground());
    right->addLayout(limits);
    right->addStretch(1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    // Enter accepts the dialog from the one-line fields; in the title editor it starts a new line.
    BotonAceptar->setDefault(true);
    BotonAceptar->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BotonCancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    for (QPushButton* b : {BotonAceptar, BotonCancelar})
        b->setMinimumWidth(100);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BotonAceptar);
    buttons->addWidget(BotonCancelar);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    // The dialog keeps the size its contents ask for and grows by itself when prepare() puts
    // longer series names in the labels.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The connections come after all the create functions, because they read the member pointers
    // those functions set.
    connect(BotonAceptar, &QPushButton::clicked, this, &TFormaPropGraf::BotonAceptarClick);
    connect(BotonCancelar, &QPushButton::clicked, this, &TFormaPropGraf::BotonCancelarClick);
    connect(BotonFuente, &QPushButton::clicked, this, &TFormaPropGraf::BotonFuenteClick);
    connect(BotonColorFondo, &QPushButton::clicked, this, &TFormaPropGraf::BotonColorFondoClick);
    connect(BotonGradiente1, &QPushButton::clicked, this, &TFormaPropGraf::BotonGradiente1Click);
    connect(BotonGradiente2, &QPushButton::clicked, this, &TFormaPropGraf::BotonGradiente2Click);
    // clicked, unlike toggled, is not emitted by setChecked(). FormActivate() can therefore show
    // the box unchecked without its handler taking the chart's back colour away.
    connect(CheckColorFondo, &QCheckBox::clicked, this, &TFormaPropGraf::CheckColorFondoClick);
    for (tsh1* s : seriesSwatches())
        connect(s, &tsh1::clicked, this, [this, s] { ColoresClick(s); });
    EspesorLinea->setChangeHandler([this] { EspesorLineaChange(); });
    // The four limit fields share one handler; each lambda holds its own copy of the pointer, so
    // the handler knows which field changed.
    for (TEditKbr* f : {MaximoTemp, Minimotemp, maximoAl, MinimoAl})
        f->setChangeHandler([this, f] { MaximoTempChange(f); });

    setTabOrder(EspesorLinea, CheckPaginas);
}

QGroupBox* TFormaPropGraf::createOptions() {
    GroupBox1 = new QGroupBox(QStringLiteral("Opciones"), this);
    CheckPaginas = checkBox(QStringLiteral("Barra de páginas"), GroupBox1);
    CheckGrilla = checkBox(QStringLiteral("Grilla visible"), GroupBox1);
    CheckLegend = checkBox(QStringLiteral("Ver referencias"), GroupBox1);
    CheckActualizar = checkBox(QStringLiteral("Actualización automática"), GroupBox1);
    EspesorLinea = numberEdit(GroupBox1, QStringLiteral("EspesorLinea"), 40);
    EspesorLinea->setText(QStringLiteral("1"));
    Label1 = new QLabel(QStringLiteral("Espesor de linea"), GroupBox1);
    Label1->setBuddy(EspesorLinea);

    auto* grid = new QGridLayout(GroupBox1);
    grid->setHorizontalSpacing(16);
    grid->addWidget(CheckPaginas, 0, 0);
    grid->addWidget(CheckGrilla, 1, 0);
    grid->addWidget(CheckLegend, 2, 0);
    grid->addWidget(CheckActualizar, 0, 1);
    auto* width = new QHBoxLayout;
    width->addWidget(EspesorLinea);
    width->addWidget(Label1);
    width->addStretch(1);
    grid->addLayout(width, 1, 1);
    return GroupBox1;
}

QGroupBox* TFormaPropGraf::createSeries() {
    GroupBox3 = new QGroupBox(QStringLiteral("Color de linea y selección"), this);
    // The pointers are taken by reference, so each call fills three members of the class. The
    // label texts stay empty here because the names depend on the instrument and come from
    // prepare().
    const auto row = [this](tsh1*& s, QLabel*& label, QCheckBox*& box) {
        s = swatch(GroupBox3, 21, SwatchHint);
        label = new QLabel(GroupBox3);
        label->setMinimumWidth(110);
        box = new QCheckBox(GroupBox3);
    };
    row(SValorMedido, Label2, CheckValorM);
    row(SSetPoint, Label3, CheckSetP);
    row(SPotencia, Label13, CheckPot);
    row(SAlarma1, Label4, CheckAl1);
    row(SAlarma2, Label5, CheckAl2);
    row(SAlarma3, Label6, CheckAl3);
    row(SAlarma4, Label7, CheckAl4);
    Label14 = new QLabel(QStringLiteral("Pocisión eje Y"), GroupBox3);
    PosAl1 = levelBox(GroupBox3);
    PosAl2 = levelBox(GroupBox3);
    PosAl3 = levelBox(GroupBox3);
    PosAl4 = levelBox(GroupBox3);

    // Shown flag, swatch and name in rows; the alarm levels beside their alarms.
    auto* grid = new QGridLayout(GroupBox3);
    grid->setVerticalSpacing(4);
    grid->setHorizontalSpacing(8);
    grid->addWidget(Label14, 0, 3, Qt::AlignCenter);
    const auto boxes = seriesBoxes();
    const auto swatches = seriesSwatches();
    const auto labels = seriesLabels();
    const auto levels = alarmLevels();
    // Grid row 0 holds the heading of the level column, so series k goes to row k + 1. The first
    // three series have no level; from k = 3 on, the level is k - 3: the first alarm (k = 3) lands
    // in row 4 with levels[0], PosAl1.
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const int r = int(k) + 1;
        grid->addWidget(boxes[k], r, 0);
        grid->addWidget(swatches[k], r, 1);
        grid->addWidget(labels[k], r, 2);
        if (k >= 3) grid->addWidget(levels[k - 3], r, 3);
    }
    grid->setColumnStretch(2, 1);
    return GroupBox3;
}

QGroupBox* TFormaPropGraf::createTitle() {
    GroupBox2 = new QGroupBox(QStringLiteral("Editar título"), this);
    // Several lines: the title may have more than one.
    Edit1 = new QPlainTextEdit(GroupBox2);
    Edit1->setFixedSize(313, 65);
    // Without wrapping, each row seen in the editor is one real title line, and a long line
    // scrolls sideways.
    Edit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    BotonFuente = new QPushButton(QStringLiteral("Fuente"), GroupBox2);
    CheckTitulo = checkBox(QStringLiteral("Título visible"), GroupBox2);
    auto* layout = new QVBoxLayout(GroupBox2);
    layout->addWidget(Edit1);
    auto* row = new QHBoxLayout;
    row->addWidget(BotonFuente);
    row->addSpacing(12);
    row->addWidget(CheckTitulo);
    row->addStretch(1);
    layout->addLayout(row);
    return GroupBox2;
}

QGroupBox* TFormaPropGraf::createBackground() {
    GroupBox4 = new QGroupBox(QStringLiteral("Color de Fondo"), this);
    CheckGradiente = checkBox(QStringLiteral("Habilitar gradiente"), GroupBox4);
    SColorSup = swatch(GroupBox4, 21, QString());
    BotonGradiente1 = new QPushButton(QStringLiteral("Color superior"), GroupBox4);
    SColorInf = swatch(GroupBox4, 21, QString());
    BotonGradiente2 = new QPushButton(QStringLiteral("Color inferior"), GroupBox4);
    CheckColorFondo = checkBox(QStringLiteral("Activar color de fondo"), GroupBox4);
    SColorFondo = swatch(GroupBox4, 21, QString());
    BotonColorFondo = new QPushButton(QStringLiteral("Color de Fondo"), GroupBox4);
    // The shapes only show the colours; their buttons change them.
    for (tsh1* s : {SColorSup, SColorInf, SColorFondo})
        s->setFocusPolicy(Qt::NoFocus);
    for (QPushButton* b : {BotonGradiente1, BotonGradiente2, BotonColorFondo})
        b->setMinimumWidth(110);

    auto* grid = new QGridLayout(GroupBox4);
    grid->setHorizontalSpacing(8);
    grid->addWidget(CheckGradiente, 0, 0, 1, 3);
    grid->addWidget(SColorSup, 1, 0);
    grid->addWidget(BotonGradiente1, 1, 1);
    grid->addWidget(SColorInf, 2, 0);
    grid->addWidget(BotonGradiente2, 2, 1);
    grid->addWidget(CheckColorFondo, 0, 3, 1, 2);
    grid->addWidget(SColorFondo, 1, 3);
    grid->addWidget(BotonColorFondo, 1, 4);
    grid->setColumnMinimumWidth(2, 12);
    grid->setColumnStretch(5, 1);
    return GroupBox4;
}

void TFormaPropGraf::createLimits() {
    // Builds one box with a temperature and an alarm field and hands the four controls back
    // through the reference parameters, so that the maximum and minimum boxes stay alike.
    const auto box = [this](const QString& title, QLabel*& tempLabel, TEditKbr*& temp,
                            const QString& tempName, QLabel*& alarmLabel, TEditKbr*& alarm,
                            const QString& alarmName) {
        auto* g = new QGroupBox(title, this);
        tempLabel = new QLabel(QStringLiteral("Temperatura"), g);
        temp = numberEdit(g, tempName, 80);
        // The right axis carries the power and the alarms; the name of an
        // unresolved text resource ("strAlarms") is no caption for an operator.
        alarmLabel = new QLabel(QStringLiteral("Alarmas"), g);
        alarm = numberEdit(g, alarmName, 80);
        tempLabel->setBuddy(temp);
        alarmLabel->setBuddy(alarm);
        auto* grid = new QGridLayout(g);
        grid->addWidget(tempLabel, 0, 0);
        grid->addWidget(temp, 0, 1);
        grid->addWidget(alarmLabel, 1, 0);
        grid->addWidget(alarm, 1, 1);
        grid->setColumnStretch(0, 1);
        return g;
    };
    // The box titles and label texts are more than captions: readNumbers() joins them to name a
    // field in its error messages, so changing one here changes those too.
    GroupBox5 = box(QStringLiteral("Máximo del gráfico"), Label9, MaximoTemp,
                    QStringLiteral("MaximoTemp"), Label11, maximoAl, QStringLiteral("maximoAl"));
    GroupBox6 = box(QStringLiteral("Mínimo del grágico"), Label10, Minimotemp,
                    QStringLiteral("Minimotemp"), Label12, MinimoAl, QStringLiteral("MinimoAl"));
}

// The order is measured value, setpoint, power, then alarms 1 to 4. seriesBoxes(), seriesLabels()
// and the arrays in prepare() and FormActivate() follow it, and BotonAceptarClick() uses the same
// positions as literal indexes. A new or moved series has to change in all of them together.
std::array<tsh1*, 7> TFormaPropGraf::seriesSwatches() const {
    return {SValorMedido, SSetPoint, SPotencia, SAlarma1, SAlarma2, SAlarma3, SAlarma4};
}

std::array<QCheckBox*, 7> TFormaPropGraf::seriesBoxes() const {
    return {CheckValorM, CheckSetP, CheckPot, CheckAl1, CheckAl2, CheckAl3, CheckAl4};
}

std::array<QLabel*, 7> TFormaPropGraf::seriesLabels() const {
    return {Label2, Label3, Label13, Label4, Label5, Label6, Label7};
}

// Holds the alarms only: entry j belongs to series j + 3 of the other arrays.
std::array<QSpinBox*, 4> TFormaPropGraf::alarmLevels() const {
    return {PosAl1, PosAl2, PosAl3, PosAl4};
}

// ---- opening ----

bool TFormaPropGraf::edit(ChartWindow& chart, int n, const AppContext& ctx) {
    // Owned by the chart, which may go while the dialog is open (the
    // program ending) and take the dialog with it.
    const QPointer<TFormaPropGraf> dialog = new TFormaPropGraf(ctx.model, &chart);
    dialog->prepare(chart, n);
    // exec() runs its own event loop, so the chart and this dialog with it can be destroyed before
    // it returns. From here on the pointer has to be tested before the dialog is used.
    const int result = dialog->exec();
    const bool accepted = dialog && result == QDialog::Accepted;
    // If the chart has already taken the dialog along, the pointer is null and the delete does
    // nothing; the result is then false whatever exec() returned.
    delete dialog.data();
    return accepted;
}

// Chart and index are stored first because FormActivate(), called last, reads both.
void TFormaPropGraf::prepare(ChartWindow& chart, int n) {
    m_chart = &chart;
    Tag = n;
    setWindowTitle(QStringLiteral("Propiedades. ") + chart.windowTitle());
    // An index outside the list gives a default entry instead of an access past its end; the
    // labels then show that entry's names.
    const TAvanzadas1 names = Tag >= 0 && Tag < int(m_model.Avanzadas1.size())
                                  ? m_model.Avanzadas1[std::size_t(Tag)]
                                  : TAvanzadas1{};
    const std::array<QString, 7> texts{names.NombreVA,  names.NombreSP,  names.NombrePot,
                                       names.NombreAl1, names.NombreAl2, names.NombreAl3,
                                       names.NombreAl4};
    const auto labels = seriesLabels();
    for (std::size_t k = 0; k < labels.size(); ++k)
        labels[k]->setText(texts[k]);
    FormActivate();
}

void TFormaPropGraf::FormActivate() {
    // With no chart or an index outside the list the controls stay unfilled; BotonAceptarClick()
    // makes the same test, so such a dialog never writes them back.
    if (!m_chart || Tag < 0 || Tag >= int(m_model.Gindividual.size())) return;
    ChartWindow& w = *m_chart;

    CheckPaginas->setChecked(w.pageBarVisible());
    CheckTitulo->setChecked(w.titleVisible());
    CheckGrilla->setChecked(w.gridVisible());
    const ChartWindow::ChartBackground& back = w.chartBackground();
    CheckGradiente->setChecked(back.gradient);
    // The swatch gets the window's back colour even when the chart has none of its own;
    // CheckColorFondo below is what tells the two cases apart.
    SColorFondo->setColor(w.backColor());
    SColorSup->setColor(back.gradientStart);
    SColorInf->setColor(back.gradientEnd);
    CheckLegend->setChecked(w.legendVisible());
    // Whether the chart has a back colour of its own, so that accepting
    // without touching the box keeps it as it is.
    CheckColorFondo->setChecked(back.color.has_value());

    const TGindividual& g = m_model.Gindividual[std::size_t(Tag)];
    CheckActualizar->setChecked(g.Actualizacion_Automatica);
    const std::array<qint32, 7> colors{g.ColorVActual, g.ColorSetPoint, g.ColorPot, g.ColorAl1,
                                       g.ColorAl2,     g.ColorAl3,      g.ColorAl4};
    const std::array<bool, 7> shown{g.ValorM, g.SetP, g.Pot, g.Al11, g.Al22, g.Al33, g.Al44};
    const auto swatches = seriesSwatches();
    const auto boxes = seriesBoxes();
    for (std::size_t k = 0; k < swatches.size(); ++k) {
        // The stored integer form is set here and read back with storedColor() on accept, so the
        // model's colour format stays inside the swatch class.
        swatches[k]->setStoredColor(colors[k]);
        boxes[k]->setChecked(shown[k]);
    }
    EspesorLinea->setText(QString::number(g.EspesorLinea));

    // The title in its own font and colour.
    const ChartWindow::TitleText title = w.title();
    // The editor itself holds the title's font and colour while the dialog is open: accepting
    // reads them back from its font and its palette's text colour. Styling the editor in another
    // way would therefore change the title.
    Edit1->setFont(title.font);
    QPalette pal = Edit1->palette();
    pal.setColor(QPalette::Text, title.color);
    Edit1->setPalette(pal);
    Edit1->setPlainText(title.text);

    MaximoTemp->setText(chartLimitText(g.MaximoTemp));
    Minimotemp->setText(chartLimitText(g.MinimoTemp));
    maximoAl->setText(chartLimitText(g.MaximoAl));
    MinimoAl->setText(chartLimitText(g.MinimoAl));
    // Stored levels are single bytes, 0 to 255, so each one fits its box unchanged.
    const std::array<quint8, 4> levels{g.NivelAl1, g.NivelAl2, g.NivelAl3, g.NivelAl4};
    const auto spins = alarmLevels();
    for (std::size_t k = 0; k < spins.size(); ++k)
        spins[k]->setValue(levels[k]);

    // Opens with the line width selected, so that typing replaces it directly.
    EspesorLinea->setFocus();
    EspesorLinea->selectAll();
}

// ---- accept and cancel ----

void TFormaPropGraf::refuse(TEditKbr* field, const QString& message) {
    showMessage(this, QMessageBox::Critical, ErrorTitle, message);
    // After the message the refused text is selected, ready to be typed over.
    field->setFocus();
    field->selectAll();
}

// Stops at the first refused field, after its message has been shown, and returns nothing; the
// caller then leaves the dialog open with every entry as typed. The line width comes first, then
// the limits in the order of the list below.
std::optional<TFormaPropGraf::Numbers> TFormaPropGraf::readNumbers() {
    Numbers n;
    const IntegerField width =
        readIntegerField(Label1->text(), EspesorLinea->text(), 1, MaxLineWidth);
    if (!width.Value) {
        refuse(EspesorLinea, width.Error);
        return std::nullopt;
    }
    n.lineWidth = *width.Value;
    // Ties each field to the member of n that takes its value and to its name in messages. The
    // pointers lead into the local n and must not be kept beyond this function.
    struct Limit {
        TEditKbr* field;
        double* target;
        QString name;
    };
    const QString maxTitle = GroupBox5->title(), minTitle = GroupBox6->title();
    const std::array<Limit, 4> limits{{
        {MaximoTemp, &n.maximoTemp, maxTitle + QStringLiteral(": ") + Label9->text()},
        {Minimotemp, &n.minimoTemp, minTitle + QStringLiteral(": ") + Label10->text()},
        {maximoAl, &n.maximoAl, maxTitle + QStringLiteral(": ") + Label11->text()},
        {MinimoAl, &n.minimoAl, minTitle + QStringLiteral(": ") + Label12->text()},
    }};
    for (const Limit& l : limits) {
        const LimitField r = readLimitField(l.name, l.field->text());
        if (!r.value) {
            refuse(l.field, r.error);
            return std::nullopt;
        }
        *l.target = *r.value;
    }
    return n;
}

void TFormaPropGraf::BotonAceptarClick() {
    // A dialog that FormActivate() could not fill closes as cancelled, so its blank controls never
    // reach the model.
    if (!m_chart || Tag < 0 || Tag >= int(m_model.Gindividual.size())) {
        reject();
        return;
    }
    // Every field is checked before anything is applied.
    const std::optional<Numbers> numbers = readNumbers();
    // A refused number ends here with neither the window nor the model touched, and the dialog
    // stays open.
    if (!numbers) return;
    ChartWindow& w = *m_chart;

    // The look of this window.
    w.setPageBarVisible(CheckPaginas->isChecked());
    w.setTitleVisible(CheckTitulo->isChecked());
    w.setGridVisible(CheckGrilla->isChecked());
    ChartWindow::ChartBackground back = w.chartBackground();
    back.gradient = CheckGradiente->isChecked();
    // Unchecked means no colour of its own, whatever the swatch still shows.
    back.color =
        CheckColorFondo->isChecked() ? std::optional<QColor>(SColorFondo->color()) : std::nullopt;
    back.gradientStart = SColorSup->color();
    back.gradientEnd = SColorInf->color();
    w.setChartBackground(back);
    w.setLegendVisible(CheckLegend->isChecked());
    // One title line per text line; the break after the last one makes no line.
    QStringList lines =
        Edit1->toPlainText().split(QRegularExpression(QStringLiteral("\r\n|\r|\n|\u2029")));
    // Removes every empty line at the end but keeps those in between: "A", "", "B", "", "" becomes
    // "A", "", "B". A text of nothing but breaks gives an empty title.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    w.setTitle(
        {lines.join(QLatin1Char('\n')), Edit1->font(), Edit1->palette().color(QPalette::Text)});

    // The instrument's chart settings.
    TGindividual& g = m_model.Gindividual[std::size_t(Tag)];
    // g refers to the model's own entry, so each assignment from here on takes effect in the model
    // immediately.
    g.Actualizacion_Automatica = CheckActualizar->isChecked();
    g.EspesorLinea = numbers->lineWidth;
    const auto boxes = seriesBoxes();
    // The literal indexes follow the order of seriesBoxes(), and those of the colours below the
    // order of seriesSwatches().
    g.ValorM = boxes[0]->isChecked();
    g.SetP = boxes[1]->isChecked();
    g.Pot = boxes[2]->isChecked();
    g.Al11 = boxes[3]->isChecked();
    g.Al22 = boxes[4]->isChecked();
    g.Al33 = boxes[5]->isChecked();
    g.Al44 = boxes[6]->isChecked();
    const auto swatches = seriesSwatches();
    g.ColorVActual = swatches[0]->storedColor();
    g.ColorSetPoint = swatches[1]->storedColor();
    g.ColorPot = swatches[2]->storedColor();
    g.ColorAl1 = swatches[3]->storedColor();
    g.ColorAl2 = swatches[4]->storedColor();
    g.ColorAl3 = swatches[5]->storedColor();
    g.ColorAl4 = swatches[6]->storedColor();
    // A level is one byte: 300 is kept as 44, -1 as 255.
    const auto level = [](const QSpinBox* b) { return static_cast<quint8>(b->value() & 0xFF); };
    g.NivelAl1 = level(PosAl1);
    g.NivelAl2 = level(PosAl2);
    g.NivelAl3 = level(PosAl3);
    g.NivelAl4 = level(PosAl4);
    // A minimum above its maximum is kept: the chart's load says so and scales by
    // itself.
    g.MaximoTemp = numbers->maximoTemp;
    g.MinimoTemp = numbers->minimoTemp;
    g.MaximoAl = numbers->maximoAl;
    g.MinimoAl = numbers->minimoAl;

    // This hides the dialog and tells exec() to end, but edit() deletes the dialog only after this
    // handler has returned, so the call below still runs on a live object.
    accept();
    // The reload applies the colours, flags, levels, limits and width; it
    // runs in steps after the dialog has gone.
    w.BotonActualizarClick();
}

void TFormaPropGraf::BotonCancelarClick() {
    reject();
}

// ---- the other handlers ----

void TFormaPropGraf::CheckColorFondoClick() {
    // Unchecking takes the back colour off at once, even if the dialog is
    // then cancelled; checking waits for "Aceptar".
    if (CheckColorFondo->isChecked() || !m_chart) return;
    // Starts from the chart's present background, so only the colour goes; gradient changes made
    // in the dialog but not yet accepted are not applied along with it.
    ChartWindow::ChartBackground back = m_chart->chartBackground();
    back.color.reset();
    m_chart->setChartBackground(back);
}

void TFormaPropGraf::BotonFuenteClick() {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, Edit1->font(), this);
    // On cancel the title keeps its font. A chosen font changes only the editor, and reaches the
    // chart with "Aceptar".
    if (ok) Edit1->setFont(font);
}

void TFormaPropGraf::chooseColor(tsh1* swatch) {
    const QColor chosen = QColorDialog::getColor(swatch->color(), this);
    // A cancelled colour dialog returns an invalid colour, and the swatch then keeps the one it
    // had. The chart is not touched here: accepting reads the swatches.
    if (chosen.isValid()) swatch->setColor(chosen);
}

void TFormaPropGraf::BotonColorFondoClick() {
    // Leaves CheckColorFondo as it is; the chosen colour is applied on accept only if that box is
    // checked.
    chooseColor(SColorFondo);
}

void TFormaPropGraf::BotonGradiente1Click() {
    chooseColor(SColorSup);
}

void TFormaPropGraf::BotonGradiente2Click() {
    chooseColor(SColorInf);
}

void TFormaPropGraf::ColoresClick(tsh1* swatch) {
    chooseColor(swatch);
}

// Looks only at whether the text is a whole number while it is being edited; the bounds 1 and
// MaxLineWidth are left to readNumbers(). An empty field counts as no number and keeps the focus.
void TFormaPropGraf::EspesorLineaChange() {
    if (isWholeNumber(EspesorLinea->text())) return;
    EspesorLinea->setFocus();
    EspesorLinea->selectAll();
}

// Reacts without a message, since the text may be half typed. The range is not looked at here: a
// number beyond MaxAxisLimit passes and is refused on accept by readLimitField().
void TFormaPropGraf::MaximoTempChange(TEditKbr* field) {
    const QString text = field->text();
    // "-" is the start of a negative number.
    if (text == QLatin1String("-") || chartNumber(text)) return;
    field->setFocus();
    field->selectAll();
}
