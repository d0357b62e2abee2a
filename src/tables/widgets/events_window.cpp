/*
 * Builds the "Eventos" window: a filter bar over a grid of journal events, with CSV export and
 * printing. The choices in the bar take effect only when FilterButton passes them to the model
 * through applyFilter(). Export and print take the filter from the model, not from the bar, and so
 * cover what the grid shows. Both run their own query, so they are not limited to the rows the
 * grid has loaded. The journal's appended signal feeds new events to the model, and the database's
 * close listener empties it.
 */
#include "tables/widgets/events_window.h"

#include "gui/message_box.h"
#include "gui/print_output.h"
#include "storage/database.h"
#include "storage/event_journal.h"
#include "tables/csv_export.h"
#include "tables/reports/events_report.h"
#include "tables/widgets/event_table_model.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

EventsWindow::EventsWindow(const AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("EventsWindow"));
    setWindowTitle(QStringLiteral("Eventos"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 480);
    auto* layout = new QVBoxLayout(this);
    // Must come before the next line, which reaches the bar as the parent of the FilterButton made
    // in here.
    buildFilterBar();
    layout->addWidget(FilterButton->parentWidget());
    Model = new EventTableModel(m_ctx.database, this);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(Model);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    Grid->verticalHeader()->hide();
    // One width for each entry of EventTableModel::Column, in that order; a new column needs a
    // width here too.
    const int widths[] = {80, 90, 80, 150, 45, 360, 80, 80};
    for (int c = 0; c < EventTableModel::ColumnCount; ++c)
        Grid->setColumnWidth(c, widths[c]);
    layout->addWidget(Grid, 1);
    CountLabel = new QLabel(this);
    layout->addWidget(CountLabel);

    // Events the journal stores from now on come in at the top.
    connect(&m_ctx.journal, &EventJournal::appended, this, [this](const StoredEvent& e) {
        Model->takeEvent(e);
        showCount();
    });
    // Flushed before the model has a filter: an event announced during the flush is ignored by
    // takeEvent() and then counted by setFilter(), so it is not counted twice.
    m_ctx.journal.flush(); // what waits is shown too
    Model->setFilter({}); // throws before anything outside refers to this window
    // Registered after setFilter() because a constructor that throws does not run the destructor,
    // and the listener would be left pointing at a dead window.
    m_closeListener = m_ctx.database.addCloseListener([this] { Model->detach(); });
    showCount();
}

EventsWindow::~EventsWindow() {
    // The listener captures this window, so it must go before the window does.
    m_ctx.database.removeCloseListener(m_closeListener);
}

void EventsWindow::buildFilterBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    InstrumentChoice = new QComboBox(bar);
    InstrumentChoice->setObjectName(QStringLiteral("InstrumentChoice"));
    // The item data is the filter value itself: -1 matches any instrument, while 0 matches only
    // events stored with instrument 0.
    InstrumentChoice->addItem(QStringLiteral("Todos"), -1);
    InstrumentChoice->addItem(QStringLiteral("Estación"), 0);
    for (int n = 1; n <= TDatabase::InstrumentTableCount; ++n)
        InstrumentChoice->addItem(QStringLiteral("Instrumento %1").arg(n), n);
    KindChoice = new QComboBox(bar);
    KindChoice->setObjectName(QStringLiteral("KindChoice"));
    // The empty code stands for any kind, as the model's filter reads it.
    KindChoice->addItem(QStringLiteral("Todos los tipos"), QString());
    for (const QString& code : eventKindCodes())
        KindChoice->addItem(eventKindLabel(code), code);
    // Makes a check box and a date field and hands them back through the two pointer references.
    // The date can be edited only while its box is checked.
    const auto dateChooser = [bar](const QString& name, QCheckBox*& set, QDateEdit*& edit) {
        set = new QCheckBox(name, bar);
        edit = new QDateEdit(QDate::currentDate(), bar);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
        QObject::connect(set, &QCheckBox::toggled, edit, &QWidget::setEnabled);
    };
    dateChooser(QStringLiteral("Desde"), FromSet, FromDate);
    dateChooser(QStringLiteral("Hasta"), ToSet, ToDate);
    const auto button = [bar](const QString& text) {
        auto* b = new QToolButton(bar);
        b->setText(text);
        b->setMinimumHeight(32); // a finger's width on the plant's touch screens
        return b;
    };
    FilterButton = button(QStringLiteral("Filtrar"));
    ExportButton = button(QStringLiteral("Exportar CSV"));
    PrintButton = button(QStringLiteral("Imprimir"));
    for (QWidget* w : std::initializer_list<QWidget*>{InstrumentChoice, KindChoice, FromSet,
                                                      FromDate, ToSet, ToDate, FilterButton})
        row->addWidget(w);
    row->addStretch(1);
    row->addWidget(ExportButton);
    row->addWidget(PrintButton);
    connect(FilterButton, &QToolButton::clicked, this, &EventsWindow::applyFilter);
    connect(ExportButton, &QToolButton::clicked, this, &EventsWindow::exportCsv);
    connect(PrintButton, &QToolButton::clicked, this, &EventsWindow::print);
}

// Reads the bar's present choices. An unchecked date is left unset, which leaves that end of the
// range open.
EventFilter EventsWindow::filter() const {
    EventFilter f;
    if (FromSet->isChecked()) f.from = FromDate->date();
    if (ToSet->isChecked()) f.to = ToDate->date();
    f.instrument = InstrumentChoice->currentData().toInt();
    f.kind = KindChoice->currentData().toString();
    return f;
}

// After a failure the model is empty, so the count is refreshed on that path too and shows 0.
void EventsWindow::applyFilter() {
    try {
        Model->setFilter(filter());
    } catch (const TDatabaseError& e) {
        showMessage(this, QMessageBox::Warning, QStringLiteral("Eventos"), e.text());
    }
    showCount();
}

void EventsWindow::showCount() {
    CountLabel->setText(QStringLiteral("%1 eventos").arg(Model->rowCount()));
}

void EventsWindow::exportCsv() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar CSV"),
                                                      QStringLiteral("eventos.csv"),
                                                      QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty()) exportCsvTo(path);
}

// Writes the events without asking for a path, and returns true only once the file is in place. An
// exception before commit() destroys the QSaveFile uncommitted, which leaves an older file at path
// as it was.
bool EventsWindow::exportCsvTo(const QString& path) {
    try {
        QVariantList binds;
        // selectSql() supplies the values for its placeholders through binds, so it has to run
        // before the write below.
        const QString sql = EventJournal::selectSql(m_ctx.database, Model->filter(), binds, false);
        const QStringList columns = EventJournal::columns();
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw std::runtime_error(out.errorString().toStdString());
        // The journal's column names serve both as the fields to read and as the titles.
        CsvExport::write(m_ctx.database, {sql, binds, columns, columns}, out);
        if (!out.commit()) throw std::runtime_error(out.errorString().toStdString());
        return true;
    } catch (const TDatabaseError& e) {
        showMessage(this, QMessageBox::Warning, QStringLiteral("Exportar CSV"), e.text());
    } catch (const std::runtime_error& e) {
        showMessage(this, QMessageBox::Warning, QStringLiteral("Exportar CSV"),
                    QStringLiteral("No se puede escribir el archivo: %1\n%2")
                        .arg(path, QString::fromUtf8(e.what())));
    }
    return false;
}

void EventsWindow::print() {
    if (Model->rowCount() == 0) {
        showMessage(this, QMessageBox::Information, QStringLiteral("Eventos"),
                    QStringLiteral("La tabla no tiene datos para imprimir."));
        return;
    }
    // Copied before any dialog opens its own event loop, so the whole print keeps to one filter.
    const EventFilter shown = Model->filter();
    try {
        // With a printer the user confirms the print dialog, which puts the choices into printer.
        // Without one the same report can go to a PDF; declining the offer or giving no path ends
        // quietly.
        if (hasPrinter()) {
            QPrinter printer(QPrinter::HighResolution);
            QPrintDialog dialog(&printer, this);
            if (dialog.exec() != QDialog::Accepted) return;
            EventsReport::print(printer, m_ctx.database, shown);
            return;
        }
        if (!offerPdfWithoutPrinter(this)) return;
        const QString path = askPdfPath(this, QStringLiteral("eventos"));
        if (path.isEmpty()) return;
        // The callback reports success only when the report returns more than 0.
        writePdf(this, path, [&](QPrinter& printer) {
            return EventsReport::print(printer, m_ctx.database, shown) > 0;
        });
    } catch (const TDatabaseError& e) {
        showMessage(this, QMessageBox::Warning, QStringLiteral("Eventos"), e.text());
    }
}

void EventsWindow::closeEvent(QCloseEvent* event) {
    // Emitted while the window is still whole: with WA_DeleteOnClose an accepted close leads to
    // its deletion.
    Q_EMIT closed();
    event->accept();
}
