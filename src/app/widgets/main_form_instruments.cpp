// Instrument commands of the main window: the instruments window, adding an
// instrument of a chosen type and removing the last one.
#include "app/widgets/main_form.h"

#include "instruments/widgets/forma_elegir.h"
#include "instruments/widgets/inst_form.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {

// The instruments window lives for the whole run: closing it only minimises it.
class MinimizeOnClose : public QObject {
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

// The size of the MDI area's viewport. Before the main window first shows,
// its layout has not run and the viewport is not placed yet: the layout is
// run here and the area's inner rectangle, which has no scroll bar yet, used.
QSize mdiViewportSize(QMainWindow& window, QMdiArea& area) {
    if (QLayout* l = window.layout()) l->activate();
    return area.isVisible() ? area.viewport()->size() : area.contentsRect().size();
}

// Add is possible below 20 instruments, remove while at least one exists.
void updateButtons(TMainForm& f) {
    const int count = f.model().CantidadAparatos.load();
    f.NewInstrument->setEnabled(count <= MaxInstruments);
    f.RemoveInstrument->setEnabled(count > 1);
}

} // namespace

void TMainForm::createInstrumentsWindow() {
    // Switching the database builds the window again from the reloaded settings.
    if (InstrumentsWindow) {
        if (auto* old = qobject_cast<QMdiSubWindow*>(InstrumentsWindow->parentWidget()))
            delete old; // with the window and its panels
        else
            delete InstrumentsWindow;
        InstrumentsWindow = nullptr;
    }
    InstrumentsWindow = new TInstForm(m_model, *m_session);
    InstrumentsWindow->setWindowRegistry(&m_windows);
    QMdiSubWindow* sub = mdiArea->addSubWindow(InstrumentsWindow);
    sub->setWindowTitle(QStringLiteral("Instrumentos"));
    sub->installEventFilter(new MinimizeOnClose(sub));
    InstrumentsWindow->DeleteValues = [this](int m) {
        if (DeleteInstrumentValues) DeleteInstrumentValues(m);
    };
    connect(InstrumentsWindow, &TInstForm::tableRequested, this, &TMainForm::openTableWindow);
    // The panels are tiled for the size the window takes: the MDI area's
    // viewport, so that its lowest row is never under the status bar.
    sub->setGeometry(QRect(QPoint(0, 0), mdiViewportSize(*this, *mdiArea)));
    InstrumentsWindow->resize(
        sub->contentsRect().size() -
        QSize(0, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub)));
    InstrumentsWindow->FormCreate();
    sub->show();
    if (!Timer1->isActive()) Timer1->start();
    updateButtons(*this);
}

void TMainForm::ToolButton6Click() {
    if (!InstrumentsWindow) return;
    {
        TFormaElegir chooser(*InstrumentsWindow, this);
        chooser.adjustSize();
        if (const QScreen* currentScreen = screen())
            chooser.move(currentScreen->availableGeometry().center() - chooser.rect().center());
        chooser.exec();
    }
    updateButtons(*this);
}

void TMainForm::ToolButton7Click() {
    if (!InstrumentsWindow) return;
    const int m = InstrumentsWindow->RemoveLast();
    if (m == 0) return;
    updateButtons(*this);
    InstrumentsWindow->AskToDelete(m);
}
