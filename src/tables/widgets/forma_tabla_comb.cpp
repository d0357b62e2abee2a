/*
 * Shows the Combinada table in a grid with the columns chosen in the model, and lets the user
 * filter, order, clear, print, export and chart it. A cell click records a column and a value,
 * which the filter and order buttons apply later. Tabla is the common source of rows: the report
 * takes its selection, while the export and the chart are handed the model itself. New combined
 * rows refresh the grid until the window closes, and closing takes the chart along.
 */
#include "tables/widgets/forma_tabla_comb.h"
#include "tables/widgets/table_buttons.h"

#include "acquisition/acquisition_session.h"
#include "gui/window_registry.h"

#include "charts/widgets/forma_graf_tab_com.h"
#include "gui/mdi_child.h"
#include "gui/message_box.h"
#include "gui/window_icons.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "tables/combined_columns.h"
#include "tables/paged_table_model.h"
#include "tables/reports/forma_impre_comb.h"
#include "tables/reports/report_preview.h"
#include "tables/row_selection.h"
#include "tables/widgets/csv_export_dialog.h"
#include "tables/widgets/record_grid.h"
#include "tables/widgets/table_edit_journal.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlField>
#include <QSqlRecord>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These captions are also the filter's state: BotonFiltroClick compares the button's text with
// FilterOn to decide what to do, so the button must not be given any other text.
const QString FilterOn = QStringLiteral("Filtrar tabla");
const QString FilterOff = QStringLiteral("Quitar filtro");

constexpr QSize ButtonSize(71, 36);
constexpr Qt::ToolButtonStyle ButtonStyle = Qt::ToolButtonTextUnderIcon;

QToolButton* toolButton(QToolBar* bar, const QString& name, const QString& text, WindowIcon icon) {
    return addToolButton(bar, name, text, icon, ButtonSize, ButtonStyle);
}

} // namespace

TFormaTablaComb::TFormaTablaComb(const AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx) {
    // Has to precede buildColumns, which fills the model and the grid created here.
    FormCreate();
    buildColumns(); // throws before the window is anywhere
    // Registered after buildColumns because a constructor that throws never runs its destructor: a
    // listener added earlier would stay behind, holding a pointer to a destroyed window.
    m_closeListener = m_ctx.database.addCloseListener([this] {
        // The model lets go of the connection before the frame closes, so nothing in the grid
        // reads it during the closing.
        Tabla->detach();
        mdiFrameOf(this)->close();
    });
    // Each combined row the recorder stores is taken in while the window is open.
    connect(&m_ctx.session, &AcquisitionSession::combinedRecorded, this, [this] {
        // The object can outlive its closing for a while, and rows stored in that time are
        // ignored.
        if (!m_closed) RefrescarTabla();
    });
}

TFormaTablaComb::~TFormaTablaComb() {
    // The listener captured this, so it must not remain registered once the window is gone.
    m_ctx.database.removeCloseListener(m_closeListener);
}

void TFormaTablaComb::FormCreate() {
    setObjectName(QStringLiteral("FormaTablaComb"));
    setWindowTitle(QStringLiteral("Tabla combinada"));
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    const TableButtons buttons = TableButtons::addTo(ToolBar1, ButtonSize, ButtonStyle);
    BotonImpre = buttons.BotonImpre;
    BotonBorrar = buttons.BotonBorrar;
    BotonGrafico = buttons.BotonGrafico;
    BotonFiltro = toolButton(ToolBar1, QStringLiteral("BotonFiltro"), FilterOn, WindowIcon::Filter);
    ToolBar1->addSeparator();
    BotonOrden = toolButton(ToolBar1, QStringLiteral("BotonOrden"), QStringLiteral("Ordenar tabla"),
                            WindowIcon::Order);
    ToolBar1->addSeparator();
    BotonExportar = toolButton(ToolBar1, QStringLiteral("BotonExportar"),
                               QStringLiteral("Exportar CSV"), WindowIcon::Export);
    ToolBar1->addSeparator();
    // Filter and order need a column, and there is none until DBGrid1CellClick has stored one.
    BotonFiltro->setEnabled(false);
    BotonOrden->setEnabled(false);
    BotonBorrar->setEnabled(!m_ctx.tablesReadOnly());
    GroupBox1 = new QGroupBox(QStringLiteral("Filtrar/Ordenar por"), ToolBar1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label1 = new QLabel(QStringLiteral("Sin selección"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setMinimumWidth(220);
    (new QHBoxLayout(GroupBox1))->addWidget(Label1);
    ToolBar1->addWidget(GroupBox1);

    Tabla = new PagedTableModel(m_ctx.database, this);
    // The 0 takes the place of the instrument number an instrument's own table passes; instruments
    // count from 1, so it cannot be confused with one.
    journalTableEdits(*Tabla, m_ctx.session, 0, QStringLiteral("Combinada"));
    DBGrid1 = new RecordGrid(Tabla, this);
    DBGrid1->setMinimumSize(640, 360);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(DBGrid1);
    resize(980, 520);

    connect(DBGrid1, &QTableView::clicked, this, &TFormaTablaComb::DBGrid1CellClick);
    connect(BotonImpre, &QToolButton::clicked, this, &TFormaTablaComb::BotonImpreClick);
    connect(BotonBorrar, &QToolButton::clicked, this, &TFormaTablaComb::BotonBorrarClick);
    connect(BotonGrafico, &QToolButton::clicked, this, &TFormaTablaComb::BotonGraficoClick);
    connect(BotonFiltro, &QToolButton::clicked, this, &TFormaTablaComb::BotonFiltroClick);
    connect(BotonOrden, &QToolButton::clicked, this, &TFormaTablaComb::BotonOrdenClick);
    connect(BotonExportar, &QToolButton::clicked, this, &TFormaTablaComb::BotonExportarClick);
}

// Id, Fecha, Hora, then the chosen values by kind, each kind by instrument.
void TFormaTablaComb::buildColumns() {
    m_sql = QStringLiteral("Select * from Combinada Order By Id");
    // fields and titles grow together: position i is the same column in both and in the model,
    // which is what setColumnTitle relies on below.
    QStringList fields = {QStringLiteral("Id"), QStringLiteral("Fecha"), QStringLiteral("Hora")};
    QStringList titles = fields;
    for (const CombinedColumns::Column& c : CombinedColumns::chosen(m_ctx.model)) {
        fields << c.field;
        titles << c.title;
    }
    Tabla->setTable(QStringLiteral("Combinada"), fields);
    const QFontMetrics header(DBGrid1->horizontalHeader()->font());
    for (int i = 0; i < titles.size(); ++i) {
        Tabla->setColumnTitle(i, titles.at(i));
        // The title plus 18 pixels, but at least 60 for Id and 86 for the others: a 50-pixel title
        // on Fecha gives 68 and is raised to 86, while a 100-pixel one gives 118.
        DBGrid1->setColumnWidth(
            i, std::max(header.horizontalAdvance(titles.at(i)) + 18, i == 0 ? 60 : 86));
    }
    showLastRow();
}

void TFormaTablaComb::showLastRow() {
    DBGrid1->showLastRow();
}

// Only records the choice and shows it in Label1. A filter already applied stays as it is until
// its button is pressed.
void TFormaTablaComb::DBGrid1CellClick(const QModelIndex& index) {
    if (!index.isValid()) return;
    // The table's field name, for the filter and the order; the label below uses the column's
    // title instead.
    ColumnaElegida = Tabla->columnNames().at(index.column());
    ValorElegido = index.data().toString();
    // Qt's name for the column's type, such as double or QString, taken from the table's
    // description and not from the cell clicked.
    TipoElegido = QString::fromLatin1(m_ctx.database.database()
                                          .record(QStringLiteral("Combinada"))
                                          .field(ColumnaElegida)
                                          .metaType()
                                          .name());
    Label1->setText(Tabla->headerData(index.column(), Qt::Horizontal).toString() +
                    QStringLiteral(" = ") + ValorElegido);
    BotonFiltro->setEnabled(true);
    BotonOrden->setEnabled(true);
}

// Works as a toggle. If another cell is clicked while a filter is on, the first press removes the
// old filter and a second one applies the new value.
void TFormaTablaComb::BotonFiltroClick() {
    if (BotonFiltro->text() == FilterOn) {
        Tabla->setFilter(ColumnaElegida, ValorElegido);
        BotonFiltro->setText(FilterOff);
    } else {
        Tabla->clearSelection();
        BotonFiltro->setText(FilterOn);
    }
}

void TFormaTablaComb::BotonOrdenClick() {
    // Uses just the column of the clicked cell; its value plays no part.
    Tabla->setOrder(ColumnaElegida);
}

void TFormaTablaComb::BotonBorrarClick() {
    const auto answer = showMessage(
        this, QMessageBox::Question, AttentionTitle,
        QStringLiteral("ESTA OPERACION ELIMINARA TODA LA INFORMACION DE LA TABLA DE DATOS.\n"
                       "¿ESTA SEGURO DE EFECTUAR ESTA OPREACION?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    // Without a WHERE clause this empties the whole table, including rows that the current filter
    // hides.
    m_ctx.database.exec(QStringLiteral("DELETE FROM Combinada"));
    // Journalled after the delete, so an exception there leaves no entry for a clearing that did
    // not happen.
    journalTableCleared(m_ctx.session, 0, QStringLiteral("Combinada"));
    m_sql = QStringLiteral("Select * FROM COMBINADA");
    Tabla->reload();
}

void TFormaTablaComb::BotonImpreClick() {
    // The report prints the grid's columns over the rows the grid shows, with
    // its filter and order.
    const RowSelection* rows = Tabla->selection();
    // Without a selection there is no statement to print from, so the button does nothing.
    if (!rows) return;
    const QStringList fields = Tabla->columnNames();
    QStringList titles;
    for (int c = 0; c < Tabla->columnCount(); ++c)
        titles << Tabla->headerData(c, Qt::Horizontal).toString();
    TFormaImpreComb report(m_ctx.database);
    // The statement and its values come from the same selection and belong together: the values
    // are bound to the statement's placeholders in order.
    report.fill(fields, titles, rows->fullPassSql(fields), rows->fullPassValues(), windowTitle());
    previewReport(report, this);
}

void TFormaTablaComb::BotonGraficoClick() {
    // The chart goes into the same work area; an open one is only restored.
    auto* sub = qobject_cast<QMdiSubWindow*>(mdiFrameOf(this));
    // Read before open(), which may create the chart; afterwards a new chart could not be told
    // from one already there.
    const bool wasOpen = !m_ctx.windows.VentanaGrafComb.isNull();
    // A window outside any MDI frame has no work area to share, and null is passed.
    TFormaGrafTabCom* chart = TFormaGrafTabCom::open(m_ctx, Tabla, sub ? sub->mdiArea() : nullptr);
    // Hooked up for a new chart only, so pressing the button again does not tie the same chart to
    // this window twice.
    if (chart && !wasOpen) returnToOpenerWhenGone(chart, this);
}

void TFormaTablaComb::BotonExportarClick() {
    CsvExportDialog::run(this, m_ctx.database, *Tabla, QStringLiteral("Combinada"));
}

void TFormaTablaComb::RefrescarTabla() {
    // Refreshed first, so that the last row shown is the one just stored.
    Tabla->refresh();
    showLastRow();
}

void TFormaTablaComb::closeEvent(QCloseEvent* event) {
    // The chart reads this window's rows: it goes with it.
    if (auto* chart = qobject_cast<TFormaGrafTabCom*>(m_ctx.windows.VentanaGrafComb.data()))
        chart->closeChart();
    if (!m_closed) {
        // Set before the signal: a slot that closes the window again, or a repeated close event,
        // does not emit closed() a second time. The flag also stops the refresh on new rows.
        m_closed = true;
        emit closed();
    }
    event->accept();
}
