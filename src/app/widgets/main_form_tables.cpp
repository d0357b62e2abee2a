// TMainForm: the data windows: the instrument tables the panels and the
// command line open, and the combined table with its chooser.
#include "app/widgets/main_form.h"

#include "gui/mdi_child.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/inst_form.h"
#include "storage/database_error.h"
#include "tables/widgets/events_window.h"
#include "tables/widgets/forma_base.h"
#include "tables/widgets/forma_elecc_inst.h"
#include "tables/widgets/forma_tabla_comb.h"

#include <QAction>
#include <QTextStream>
#include <QToolButton>

// Connected to the instruments window's tableRequested signal, which supplies the number and the
// title.
void TMainForm::openTableWindow(int n, const QString& title) {
    TFormaBase::open(context(), n, title, mdiArea);
}

// Needs the instruments window built beforehand: a number without a panel is reported on stderr
// and skipped, and the rest still open.
void TMainForm::openStartWindows() {
    QList<int> wanted = m_options.tables;
    wanted += m_options.charts;
    for (const int n : std::as_const(wanted)) {
        TFormaInstP* panel = InstrumentsWindow ? InstrumentsWindow->panel(n) : nullptr;
        if (!panel) {
            QTextStream(stderr) << "movira: no hay instrumento " << n << '\n';
            continue;
        }
        TFormaBase* table = TFormaBase::open(context(), n, panel->title(), mdiArea);
        // A chart is reached through its table, so the table is opened first and its chart
        // button's handler then run.
        if (m_options.charts.contains(n)) table->BotonGraficoClick();
    }
}

void TMainForm::TablaMultipleExecute() {
    // The chooser is made once and kept, but its titles are gathered at each use, because
    // instruments can be added or removed in between.
    if (!FormaEleccInst) FormaEleccInst = new TFormaEleccInst(m_model, this);
    QStringList titles;
    for (int n = 1; n <= m_model.instrumentCount(); ++n) {
        const TFormaInstP* panel = InstrumentsWindow ? InstrumentsWindow->panel(n) : nullptr;
        // Without a panel the configured Titulo stands in, so the list keeps one entry per
        // instrument, in number order.
        titles << (panel ? panel->title()
                         : m_model.ArrayConfig[static_cast<std::size_t>(n)].Titulo);
    }
    FormaEleccInst->setTitles(titles);
    if (FormaEleccInst->exec() != QDialog::Accepted) return;
    if (!m_windows.VentanaTablaComb) {
        // A table that cannot be read leaves the command available.
        auto* table = new TFormaTablaComb(context());
        m_windows.VentanaTablaComb = table;
        // Closing the table gives the command back and empties the pointer, so the next use builds
        // a new table.
        connect(table, &TFormaTablaComb::closed, this, [this] {
            TablaMultiple->setEnabled(true);
            m_windows.VentanaTablaComb = nullptr;
        });
        showMdiChild(mdiArea, table);
    }
    // Stays disabled until the closed handler above runs, which keeps the combined table to one
    // window.
    TablaMultiple->setEnabled(false);
    auto* table = static_cast<TFormaTablaComb*>(m_windows.VentanaTablaComb.data());
    table->BotonBorrar->setEnabled(!context().tablesReadOnly());
}

void TMainForm::EventosExecute() {
    // An events window that already exists is brought to the front, its MDI frame first, instead
    // of opening a second one.
    if (m_eventsWindow) {
        mdiFrameOf(m_eventsWindow)->raise();
        m_eventsWindow->activateWindow();
        return;
    }
    // A journal that cannot be read throws to the general handler: no window.
    auto* window = new EventsWindow(context());
    // Stored after the constructor has returned, so a throw there leaves the pointer null.
    m_eventsWindow = window;
    showMdiChild(mdiArea, window);
}
