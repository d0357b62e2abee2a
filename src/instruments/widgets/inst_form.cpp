/*
 * Tiles the instrument panels in rows inside a scroll area and keeps them in step with the
 * instrument count of the model. FormCreate builds the panels of the loaded configuration,
 * AparatoCreate appends one and RemoveLast takes the last away. They share a cursor, ProximaX and
 * ProximaY, which marks where the next panel goes, and FinFila, the end of the row closed last.
 * Instruments count from 1, so CantidadAparatos is one more than the highest number.
 */
#include "instruments/widgets/inst_form.h"

#include "gui/window_registry.h"

#include "config/config_file.h"
#include "gui/message_box.h"
#include "instruments/instrument_setup.h"
#include "instruments/widgets/form_prop_inst.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/panel_parts.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

Q_LOGGING_CATEGORY(lcInstForm, "movira.instruments.window", QtWarningMsg)

namespace {
// Room left under the lowest row when the window scrolls.
constexpr int VerticalMargin = 12;
} // namespace

TInstForm::TInstForm(InstrumentModel& model, AcquisitionSession& session, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_session(session) {
    setWindowTitle(QStringLiteral("Instrumentos"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setTracking(true);
    verticalScrollBar()->setSingleStep(VerticalMargin);
    m_contents = new QWidget;
    setWidget(m_contents);
    // The contents follow the width of the view, while the minimum height set by fitContents is
    // what makes the vertical scroll bar appear.
    setWidgetResizable(true);
    m_properties = new TFormPropInst(model, session, this);
}

int TInstForm::usableWidth() const {
    // Room for the scroll bar is taken off even while it is hidden, so its appearing does not
    // change how many panels fit in a row.
    return width() - 2 * frameWidth() -
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

TFormaInstP* TInstForm::panel(int n) const {
    // With a count of 4 the valid numbers are 1 to 3; anything else gives null, as does a removed
    // panel.
    if (n < 1 || n >= m_model.CantidadAparatos.load() ||
        static_cast<std::size_t>(n) >= m_panels.size())
        return nullptr;
    return m_panels[static_cast<std::size_t>(n)].data();
}

void TInstForm::HabilitarModulo(int n, bool enable) {
    if (TFormaInstP* p = panel(n)) p->HabilitarModulo(enable);
}

// Creates the panel of instrument n at the tiling cursor; its run-time state
// is prepared beforehand (instruments/instrument_setup.h).
TFormaInstP* TInstForm::makePanel(int n) {
    const auto i = static_cast<std::size_t>(n);
    // The panel number is the index itself, so slot 0 stays empty.
    if (m_panels.size() <= i) m_panels.resize(i + 1);
    auto* p = new TFormaInstP(m_model, m_session, n, m_contents);
    p->PropertiesDialog = m_properties;
    p->setWindowRegistry(m_windows);
    connect(p, &TFormaInstP::tableRequested, this, &TInstForm::tableRequested);
    p->move(ProximaX, ProximaY);
    p->show();
    m_panels[i] = p;
    return p;
}

// A row closes as soon as the next panel would not fit, both at start and when
// adding, so that no panel is ever partly hidden under the window's edge and a
// layout built by adding is the one rebuilt at the next start.
void TInstForm::closeRowIfFull() {
    // The cursor has already moved past the newest panel. With 600 usable pixels, 382 + 191 = 573
    // still fits; at 573 the next would end at 764, so the row closes with FinFila = 573.
    if (ProximaX + TFormaInstP::Width <= usableWidth()) return;
    FinFila = ProximaX;
    ProximaX = 0;
    ProximaY += TFormaInstP::Height;
}

void TInstForm::fitContents() {
    int background = 0;
    // QRect::bottom() is the last row of pixels inside the panel, hence the + 1.
    for (const auto& p : m_panels)
        if (p) background = std::max(background, p->geometry().bottom() + 1);
    m_contents->setMinimumHeight(background + VerticalMargin);
}

void TInstForm::FormCreate() {
    m_model.ActualizarMemoria();
    const int count = m_model.CantidadAparatos.load();
    for (int n = 1; n < count; ++n) {
        const auto i = static_cast<std::size_t>(n);
        prepareInstrument(m_model, n);
        TFormaInstP* p = makePanel(n);
        const TarrayConfig& c = m_model.ArrayConfig[i];
        p->GroupBox4->setTitle(c.Titulo);
        p->Unidad->setText(c.Unidad);
        if (c.SalvarTabla) p->Adquirir->setText(QStringLiteral("No Adquirir"));
        p->ShowElements();
        p->HabilitarModulo(m_model.Paneles[i].Habilitado);
        ProximaX += p->width();
        if (c.Tipo == ControllerType) p->LayOutController();
        closeRowIfFull();
    }
    // Cleared only now, so HabClick ignores presses until every panel is built.
    m_model.CargandoConfig = false;
    fitContents();
}

void TInstForm::AparatoCreate(int type) {
    const int m = m_model.CantidadAparatos.load();
    // The current count is also the number of the new instrument: a count of 1 means none yet, and
    // the first becomes number 1.
    if (m > MaxInstruments) return;
    m_model.ActualizarMemoria();
    granini(m_model, m, QString());
    prepareNewInstrument(m_model, m, type);
    verticalScrollBar()->setValue(0);
    TFormaInstP* p = makePanel(m);
    p->GroupBox4->setTitle(QStringLiteral("Instrumento%1").arg(m));
    p->Unidad->setText(QStringLiteral("ºC"));
    p->HabilitarModulo(false);
    ProximaX += p->width();
    if (type == ControllerType) p->LayOutController();
    closeRowIfFull();
    // The count rises only after state and panel exist, so code that goes by it does not meet an
    // instrument still being prepared.
    m_model.CantidadAparatos.store(static_cast<quint8>(m + 1));
    // Keep every array one element longer than the count, as everywhere else.
    m_model.ActualizarMemoria();
    fitContents();
    qCDebug(lcInstForm) << "added instrument" << m << "type" << type;
}

int TInstForm::RemoveLast() {
    const int count = m_model.CantidadAparatos.load();
    if (count <= 1) return 0;
    const int m = count - 1;
    // The count drops before the panel is deleted, so panel(m) already returns null by then.
    m_model.CantidadAparatos.store(static_cast<quint8>(m));
    const auto i = static_cast<std::size_t>(m);
    TFormaInstP* p = i < m_panels.size() ? m_panels[i].data() : nullptr;
    const int width = p ? p->width() : TFormaInstP::Width;
    const int height = p ? p->height() : TFormaInstP::Height;
    // A cursor at 0 means the last panel closed its row. Stepping back goes to the end of that row
    // first: from (0, 207) with FinFila 573 to (573, 0), then one width left to (382, 0), where
    // the removed panel stood.
    if (ProximaX == 0) {
        ProximaX = FinFila;
        ProximaY -= height;
    }
    if (ProximaX != 0) ProximaX -= width;
    delete p;
    if (i < m_panels.size()) m_panels[i] = nullptr;
    fitContents();
    qCDebug(lcInstForm) << "removed instrument" << m;
    return m;
}

void TInstForm::AskToDelete(int m) {
    if (showMessage(this, QMessageBox::Question, QuestionTitle,
                    QStringLiteral("¿Desea que se borren los valores capturados del "
                                   "instrumento?"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The table window closes only after a Yes, and does so even if no DeleteValues function is
    // set.
    if (DeleteValues) DeleteValues(m);
    closeTableWindow(m);
}

// Closing runs the table window's own close handling (open flag, chart,
// release). Whatever goes wrong there does not concern the removal.
void TInstForm::closeTableWindow(int m) {
    QWidget* w = m_windows ? m_windows->tableWindow(m) : nullptr;
    if (!w) return;
    try {
        // Inside an MDI area the table sits in a sub-window; closing that takes the frame away
        // together with the table.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->close();
        else
            w->close();
    } catch (const std::exception& e) {
        qCWarning(lcInstForm) << "closing the table window of" << m << "failed:" << e.what();
    }
}

void TInstForm::setWindowRegistry(WindowRegistry* windows) {
    m_windows = windows;
    // Panels made later get the registry in makePanel, so this may be called before or after
    // FormCreate.
    for (const auto& p : m_panels)
        if (p) p->setWindowRegistry(windows);
}
