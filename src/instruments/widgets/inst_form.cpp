#include "instruments/widgets/inst_form.h"

#include "app/config_file.h"
#include "gui/message_box.h"
#include "instruments/instrument_setup.h"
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
constexpr int MargenVertical = 12;
} // namespace

TInstForm::TInstForm(InstrumentModel& model, TMoviraComm& comm, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_comm(comm) {
    setWindowTitle(QStringLiteral("Instrumentos"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setTracking(true);
    verticalScrollBar()->setSingleStep(MargenVertical);
    m_contenido = new QWidget;
    setWidget(m_contenido);
    setWidgetResizable(true);
}

int TInstForm::anchoUtil() const {
    return width() - 2 * frameWidth() -
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

TFormaInstP* TInstForm::panel(int n) const {
    if (n < 1 || n >= m_model.CantidadAparatos.load() ||
        static_cast<std::size_t>(n) >= m_paneles.size())
        return nullptr;
    return m_paneles[static_cast<std::size_t>(n)].data();
}

void TInstForm::HabilitarModulo(int n, bool enable) {
    if (TFormaInstP* p = panel(n)) p->HabilitarModulo(enable);
}

// Creates the panel of instrument n at the tiling cursor; its run-time state
// is prepared beforehand (instruments/instrument_setup.h).
TFormaInstP* TInstForm::crearPanel(int n) {
    const auto i = static_cast<std::size_t>(n);
    if (m_paneles.size() <= i) m_paneles.resize(i + 1);
    auto* p = new TFormaInstP(m_model, m_comm, n, m_contenido);
    p->move(m_model.ProximaX, m_model.ProximaY);
    p->show();
    m_paneles[i] = p;
    return p;
}

// A row closes as soon as the next panel would not fit, both at start and when
// adding, so that no panel is ever partly hidden under the window's edge and a
// layout built by adding is the one rebuilt at the next start.
void TInstForm::cerrarFilaSiLlena() {
    if (m_model.ProximaX + TFormaInstP::Ancho <= anchoUtil()) return;
    m_model.FinFila = m_model.ProximaX;
    m_model.ProximaX = 0;
    m_model.ProximaY += TFormaInstP::Alto;
}

void TInstForm::ajustarContenido() {
    int fondo = 0;
    for (const auto& p : m_paneles)
        if (p) fondo = std::max(fondo, p->geometry().bottom() + 1);
    m_contenido->setMinimumHeight(fondo + MargenVertical);
}

void TInstForm::FormCreate() {
    m_model.ActualizarMemoria();
    const int cantidad = m_model.CantidadAparatos.load();
    for (int n = 1; n < cantidad; ++n) {
        const auto i = static_cast<std::size_t>(n);
        prepareInstrument(m_model, n);
        TFormaInstP* p = crearPanel(n);
        const TarrayConfig& c = m_model.ArrayConfig[i];
        p->GroupBox4->setTitle(c.Titulo);
        p->Unidad->setText(c.Unidad);
        if (c.SalvarTabla) p->Adquirir->setText(QStringLiteral("No Adquirir"));
        p->MostrarElementos();
        p->HabilitarModulo(m_model.Paneles[i].Habilitado);
        m_model.ProximaX += p->width();
        if (c.Tipo == ControllerType) p->LayoutControlador();
        cerrarFilaSiLlena();
    }
    m_model.CargandoConfig = false;
    ajustarContenido();
}

void TInstForm::AparatoCreate(int tipo) {
    const int m = m_model.CantidadAparatos.load();
    if (m > MaxInstruments) return;
    m_model.ActualizarMemoria();
    granini(m_model, m, QString());
    prepareNewInstrument(m_model, m, tipo);
    verticalScrollBar()->setValue(0);
    TFormaInstP* p = crearPanel(m);
    p->GroupBox4->setTitle(QStringLiteral("Instrumento%1").arg(m));
    p->Unidad->setText(QStringLiteral("ºC"));
    p->HabilitarModulo(false);
    m_model.ProximaX += p->width();
    if (tipo == ControllerType) p->LayoutControlador();
    cerrarFilaSiLlena();
    m_model.CantidadAparatos.store(static_cast<quint8>(m + 1));
    // Keep every array one element longer than the count, as everywhere else.
    m_model.ActualizarMemoria();
    ajustarContenido();
    qCDebug(lcInstForm) << "added instrument" << m << "type" << tipo;
}

int TInstForm::EliminarUltimo() {
    const int cantidad = m_model.CantidadAparatos.load();
    if (cantidad <= 1) return 0;
    const int m = cantidad - 1;
    m_model.CantidadAparatos.store(static_cast<quint8>(m));
    const auto i = static_cast<std::size_t>(m);
    TFormaInstP* p = i < m_paneles.size() ? m_paneles[i].data() : nullptr;
    const int ancho = p ? p->width() : TFormaInstP::Ancho;
    const int alto = p ? p->height() : TFormaInstP::Alto;
    if (m_model.ProximaX == 0) {
        m_model.ProximaX = m_model.FinFila;
        m_model.ProximaY -= alto;
    }
    if (m_model.ProximaX != 0) m_model.ProximaX -= ancho;
    delete p;
    if (i < m_paneles.size()) m_paneles[i] = nullptr;
    ajustarContenido();
    qCDebug(lcInstForm) << "removed instrument" << m;
    return m;
}

void TInstForm::PreguntarBorrado(int m) {
    if (mostrarMensaje(this, QMessageBox::Question, TituloPregunta,
                       QStringLiteral("¿Desea que se borren los valores capturados del "
                                      "instrumento?"),
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (BorrarValores) BorrarValores(m);
    cerrarVentanaTabla(m);
}

// Closing runs the table window's own close handling (open flag, chart,
// release). Whatever goes wrong there does not concern the removal.
void TInstForm::cerrarVentanaTabla(int m) {
    const auto i = static_cast<std::size_t>(m);
    if (i >= m_model.TableWindows.size()) return;
    TTableWindow& t = m_model.TableWindows[i];
    if (!t.Open || !t.Form) return;
    try {
        auto* w = qobject_cast<QWidget*>(t.Form.data());
        if (!w) return;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->close();
        else
            w->close();
    } catch (const std::exception& e) {
        qCWarning(lcInstForm) << "closing the table window of" << m << "failed:" << e.what();
    }
}
