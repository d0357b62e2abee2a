#include "tables/widgets/forma_base.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/recorder.h"
#include "charts/widgets/graf_form.h"
#include "gui/mdi_child.h"
#include "gui/message_box.h"
#include "gui/window_icons.h"
#include "gui/window_registry.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "tables/paged_table_model.h"
#include "tables/reports/forma_impre.h"
#include "tables/reports/report_preview.h"
#include "tables/widgets/csv_export_dialog.h"
#include "tables/widgets/record_grid.h"
#include "tables/widgets/table_buttons.h"
#include "tables/widgets/table_edit_journal.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int MinGridWidth = 600;
constexpr int MaxGridWidth = 1180;
constexpr int GridHeight = 420;

// The readings the grid titles with the instrument's own names, columns 4 to
// 10 of every instrument table, in table order.
QStringList valueTitles(const TAvanzadas1& a) {
    return {a.NombreVA,  a.NombreSP,  a.NombrePot, a.NombreAl1,
            a.NombreAl2, a.NombreAl3, a.NombreAl4};
}

constexpr QSize ButtonSize(96, 36);
constexpr Qt::ToolButtonStyle ButtonStyle = Qt::ToolButtonTextBesideIcon;

QToolButton* toolButton(QToolBar* bar, const QString& name, const QString& text, WindowIcon icon) {
    return addToolButton(bar, name, text, icon, ButtonSize, ButtonStyle);
}

} // namespace

TFormaBase* TFormaBase::open(const AppContext& ctx, int n, const QString& panelTitle,
                             QMdiArea* area) {
    if (auto* shown = qobject_cast<TFormaBase*>(ctx.windows.tableWindow(n))) {
        bringMdiFrameToFront(shown);
        return shown;
    }
    auto* w = new TFormaBase(ctx, n, area);
    try {
        w->openTable();
    } catch (...) {
        // The rest of the opening is skipped and the window is not marked open.
        delete w;
        throw;
    }
    const bool readOnly = ctx.tablesReadOnly();
    w->BotonBorrar->setEnabled(!readOnly);
    w->titleColumns();
    w->setWindowTitle(QStringLiteral("Datos adquiridos de: ") + panelTitle);
    ctx.windows.setTableWindow(n, w);
    w->Tabla->setReadOnly(readOnly);
    w->DBGrid1->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                         : QAbstractItemView::DoubleClicked |
                                               QAbstractItemView::EditKeyPressed |
                                               QAbstractItemView::AnyKeyPressed);
    showMdiChild(area, w);
    w->showLastRow();
    return w;
}

TFormaBase::TFormaBase(const AppContext& ctx, int n, QMdiArea* area)
    : m_ctx(ctx), m_n(n), m_area(area) {
    FormCreate();
    m_closeListener = m_ctx.database.addCloseListener([this] { databaseClosing(); });
    // Each row stored for this instrument is taken in, and drawn by the chart.
    connect(&m_ctx.session, &AcquisitionSession::recorded, this,
            [this](int n, const StoredReading& row) {
                if (n == m_n && m_ctx.windows.tableWindow(m_n) == this) takeRecordedRow(row);
            });
}

TFormaBase::~TFormaBase() {
    m_ctx.database.removeCloseListener(m_closeListener);
}

void TFormaBase::FormCreate() {
    setObjectName(QStringLiteral("FormaBase"));
    setWindowTitle(QStringLiteral("Base de datos de instrumentos"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    const TableButtons buttons = TableButtons::addTo(ToolBar1, ButtonSize, ButtonStyle);
    BotonImpre = buttons.BotonImpre;
    BotonBorrar = buttons.BotonBorrar;
    BotonGrafico = buttons.BotonGrafico;
    BotonExportar = toolButton(ToolBar1, QStringLiteral("BotonExportar"),
                               QStringLiteral("Exportar CSV"), WindowIcon::Export);
    layout->addWidget(ToolBar1);

    Tabla = new PagedTableModel(m_ctx.database, this);
    DBGrid1 = new RecordGrid(Tabla, this);
    DBGrid1->setMinimumHeight(GridHeight);
    DBGrid1->installEventFilter(this);
    layout->addWidget(DBGrid1);

    connect(BotonImpre, &QToolButton::clicked, this, &TFormaBase::BotonImpreClick);
    connect(BotonBorrar, &QToolButton::clicked, this, &TFormaBase::BotonBorrarClick);
    connect(BotonGrafico, &QToolButton::clicked, this, &TFormaBase::BotonGraficoClick);
    connect(BotonExportar, &QToolButton::clicked, this, [this] {
        CsvExportDialog::run(this, m_ctx.database, *Tabla, TDatabase::instrumentTable(m_n));
    });
    connect(Tabla, &PagedTableModel::editRefused, this, [this](const QString& why) {
        showMessage(this, QMessageBox::Critical, ErrorTitle, why);
    });
    journalTableEdits(*Tabla, m_ctx.session, m_n, TDatabase::instrumentTable(m_n));
}

void TFormaBase::openTable() {
    m_sql = QStringLiteral("SELECT * FROM Instrumento%1").arg(m_n);
    Tabla->setTable(TDatabase::instrumentTable(m_n));
    fitColumns();
}

void TFormaBase::titleColumns() {
    const QStringList titles =
        valueTitles(m_ctx.model.Avanzadas1.at(static_cast<std::size_t>(m_n)));
    for (int i = 0; i < titles.size() && 3 + i < Tabla->columnCount(); ++i)
        Tabla->setColumnTitle(3 + i, titles.at(i));
    fitColumns();
}

// Widths from the titles and the widest text a column holds (a date, a
// reading), never from the rows themselves, which may be millions.
void TFormaBase::fitColumns() {
    const QFontMetrics fm(DBGrid1->font());
    const QFontMetrics header(DBGrid1->horizontalHeader()->font());
    for (int c = 0; c < Tabla->columnCount(); ++c) {
        const QString title = Tabla->headerData(c, Qt::Horizontal).toString();
        const int content =
            fm.horizontalAdvance(c == 0 ? QStringLiteral("0000000") : QStringLiteral("00/00/0000"));
        DBGrid1->setColumnWidth(c, std::max(header.horizontalAdvance(title), content) + 18);
    }
    // A dialog border: the window takes the width of every column (up to a
    // limit that fits a plant PC's screen) and keeps it.
    int width = DBGrid1->verticalHeader()->width() + 2 * DBGrid1->frameWidth() +
                DBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    for (int c = 0; c < Tabla->columnCount(); ++c)
        width += DBGrid1->columnWidth(c);
    DBGrid1->setMinimumWidth(std::min(std::max(width, MinGridWidth), MaxGridWidth));
    setFixedSize(sizeHint());
}

void TFormaBase::showLastRow() {
    DBGrid1->showLastRow();
}

void TFormaBase::BotonImpreClick() {
    // The report runs the window's statement again; a query error reaches the
    // general handler before any preview.
    TFormaImpre report(m_ctx.database);
    report.fill(m_sql, windowTitle());
    previewReport(report, this);
}

void TFormaBase::BotonBorrarClick() {
    const auto answer = showMessage(this, QMessageBox::Question, QuestionTitle,
                                    QStringLiteral("¿Desea que se borren los valores capturados "
                                                   "del instrumento?"),
                                    QMessageBox::Yes | QMessageBox::No);
    // A load running over the table must not read it while it is emptied.
    if (chartOpen() && VentanaGrafico) VentanaGrafico->stopLoading();
    if (answer == QMessageBox::Yes) {
        m_ctx.database.deleteInstrumentRows(m_n);
        journalTableCleared(m_ctx.session, m_n, TDatabase::instrumentTable(m_n));
        m_sql = QStringLiteral("SELECT * FROM INSTRUMENTO%1").arg(m_n);
        Tabla->reload();
    }
    reloadChart();
}

bool TFormaBase::chartOpen() const {
    return m_ctx.windows.ChartOpen(m_n);
}

void TFormaBase::reloadChart() {
    if (chartOpen() && VentanaGrafico) VentanaGrafico->BotonActualizarClick();
}

void TFormaBase::BotonGraficoClick() {
    if (VentanaGrafico) return;
    VentanaGrafico = TGrafForm::open(m_ctx, m_n, windowTitle(), m_area);
    if (!VentanaGrafico) return;
    BotonGrafico->setEnabled(false);
    connect(VentanaGrafico, &TGrafForm::closed, this, [this] { BotonGrafico->setEnabled(true); });
    returnToOpenerWhenGone(VentanaGrafico, this);
}

void TFormaBase::ActualizarGrafico(const StoredReading& reading) {
    if (VentanaGrafico) VentanaGrafico->ActualizarGrafico(reading);
}

// A stored row of this instrument: the chart draws it when it follows the
// recording (Actualizacion_Automatica), and the grid takes it in.
void TFormaBase::takeRecordedRow(const StoredReading& row) {
    const auto i = static_cast<std::size_t>(m_n);
    if (chartOpen() && i < m_ctx.model.Gindividual.size() &&
        m_ctx.model.Gindividual[i].Actualizacion_Automatica)
        ActualizarGrafico(row);
    RefrescarTabla();
}

void TFormaBase::RefrescarTabla() {
    // An editable grid keeps the row the user is on (and any open editor):
    // a row arriving under a double-click must not make it edit another row.
    const bool follow = Tabla->isReadOnly() || DBGrid1->followsLastRow();
    Tabla->refresh();
    if (follow) showLastRow();
}

// Delete (or Ctrl+Delete) on a row of an editable grid removes it after a
// question. While a cell is being edited the key goes to the editor instead.
bool TFormaBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && !Tabla->isReadOnly() &&
            DBGrid1->currentIndex().isValid()) {
            deleteCurrentRow();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormaBase::deleteCurrentRow() {
    const int row = DBGrid1->currentIndex().row();
    const auto answer =
        showMessage(this, QMessageBox::Question, QuestionTitle,
                    QStringLiteral("¿Borrar el registro?"), QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) Tabla->removeRows(row, 1);
}

// Closing runs in a fixed order: the open mark goes first, then the chart,
// then the window itself.
void TFormaBase::closeEvent(QCloseEvent* event) {
    if (!m_closed) {
        m_closed = true;
        // The open mark goes first (the panel's Activafalse step).
        if (m_ctx.windows.tableWindow(m_n) == this) m_ctx.windows.setTableWindow(m_n, nullptr);
        if (VentanaGrafico) VentanaGrafico->closeChart();
    }
    event->accept();
}

// The connection is about to close (another database, the end of the
// program): nothing may read it any more, and the window goes.
void TFormaBase::databaseClosing() {
    if (VentanaGrafico) VentanaGrafico->stopLoading();
    Tabla->detach();
    mdiFrameOf(this)->close();
}
