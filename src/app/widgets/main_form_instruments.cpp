// Instrument commands of the main window: the instruments window, adding an
// instrument of a chosen type and removing the last one.
#include "app/widgets/main_form.h"

#include "instruments/widgets/forma_elegir.h"
#include "instruments/widgets/inst_form.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {

// The instruments window lives for the whole run: closing it only minimises it.
class TMinimizarAlCerrar : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        event->ignore();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched)) sub->showMinimized();
        return true;
    }
};

// Add is possible below 20 instruments, remove while at least one exists.
void actualizarBotones(TMainForm& f) {
    const int cantidad = f.model().CantidadAparatos.load();
    f.NuevoInstrumento->setEnabled(cantidad <= MaxInstruments);
    f.EliminarInstrumento->setEnabled(cantidad > 1);
}

} // namespace

void TMainForm::createInstForm() {
    // Switching the database builds the window again from the reloaded settings.
    if (InstForm) {
        if (auto* viejo = qobject_cast<QMdiSubWindow*>(InstForm->parentWidget()))
            delete viejo; // with the window and its panels
        else
            delete InstForm;
        InstForm = nullptr;
        m_model.ProximaX = m_model.ProximaY = m_model.FinFila = 0;
    }
    InstForm = new TInstForm(m_model, ModComm1);
    QMdiSubWindow* sub = mdiArea->addSubWindow(InstForm);
    sub->setWindowTitle(QStringLiteral("Instrumentos"));
    sub->installEventFilter(new TMinimizarAlCerrar(sub));
    InstForm->BorrarValores = [this](int m) {
        if (BorrarValoresInstrumento) BorrarValoresInstrumento(m);
    };
    // The panels are tiled for the size the window takes, main window size - 40.
    sub->resize(width() - 40, height() - 40);
    InstForm->resize(sub->contentsRect().size() -
                     QSize(0, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub)));
    InstForm->FormCreate();
    sub->show();
    if (!Timer1->isActive()) Timer1->start();
    actualizarBotones(*this);
}

void TMainForm::ToolButton6Click() {
    if (!InstForm) return;
    {
        TFormaElegir elegir(*InstForm, this);
        elegir.adjustSize();
        if (const QScreen* pantalla = screen())
            elegir.move(pantalla->availableGeometry().center() - elegir.rect().center());
        elegir.exec();
    }
    actualizarBotones(*this);
}

void TMainForm::ToolButton7Click() {
    if (!InstForm) return;
    const int m = InstForm->EliminarUltimo();
    if (m == 0) return;
    actualizarBotones(*this);
    InstForm->PreguntarBorrado(m);
}
