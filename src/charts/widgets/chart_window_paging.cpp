// ChartWindow: pages, page length, zoom.
#include "charts/widgets/chart_window.h"

#include "gui/message_box.h"
#include "instruments/setpoint_value.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Zoom steps of the zoom buttons, as percentages of the range shown.
constexpr double ZoomInPercent = 115.0;
constexpr double ZoomOutPercent = 85.0;

} // namespace

std::optional<double> ChartWindow::pageLength() {
    // The last accepted length: a half-typed edit is not in effect yet.
    const auto [storedDias, storedTiempo] = storedPageLength();
    try {
        return chartPageLength(storedDias, storedTiempo);
    } catch (const ConversionError& e) {
        // What the general handler would show; the pages stay as they were.
        showMessage(this, QMessageBox::NoIcon, QCoreApplication::applicationName(),
                    QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void ChartWindow::showPage(const ChartPage& page) {
    m_page = page;
    Label2->setText(QString::number(page.total));
    Label4->setText(QString::number(page.number));
    BotonAnterior->setEnabled(page.previousEnabled);
    BotonProxima->setEnabled(page.nextEnabled);
    undoZoom();
}

void ChartWindow::turnPage(const std::function<ChartPage(double length)>& turn) {
    const QPointer<ChartWindow> self(this);
    const auto length = pageLength();
    if (!self) return;
    undoZoom();
    if (length) showPage(turn(*length));
}

void ChartWindow::Actualizar() {
    turnPage([this](double length) { return chartLastPage(InicioPaginas, length, largestX()); });
}

void ChartWindow::BotonPrimeraClick() {
    turnPage([this](double length) { return chartFirstPage(m_page, InicioPaginas, length); });
}

void ChartWindow::BotonProximaClick() {
    turnPage([this](double length) { return chartNextPage(m_page, length, largestX()); });
}

void ChartWindow::BotonAnteriorClick() {
    turnPage([this](double length) { return chartPreviousPage(m_page, length, smallestX()); });
}

void ChartWindow::TiempoChange() {
    // The box below takes the focus from the edit, which would run this again.
    if (m_inTiempoChange) return;
    m_inTiempoChange = true;
    const QPointer<ChartWindow> self(this);
    const auto refuse = [this](QLineEdit* edit, const QString& message) {
        edit->setFocus();
        edit->selectAll();
        if (!message.isEmpty())
            showMessage(this, QMessageBox::NoIcon, QCoreApplication::applicationName(), message);
    };
    const auto time = chartPageTime(Tiempo->displayText());
    if (!time || *time == 0) {
        // A time of zero is refused without a word.
        refuse(Tiempo, time ? QString() : QStringLiteral("No es un valor valido de tiempo"));
    } else if (const auto daysError = pageDaysError()) {
        // Checked before anything is stored: the last valid length stays in effect.
        refuse(dias, *daysError);
    } else {
        storePageLength(dias->text(), Tiempo->text());
        Actualizar();
    }
    if (self) m_inTiempoChange = false;
}

// Why the typed dias cannot make a page length with the typed Tiempo, if it cannot.
std::optional<QString> ChartWindow::pageDaysError() const {
    try {
        chartPageLength(dias->displayText(), Tiempo->displayText());
        return std::nullopt;
    } catch (const ConversionError& e) {
        return QString::fromUtf8(e.what());
    }
}

// The user finished an edit of the page length by moving on to another control
// of this window; closing the window, or leaving it, is no such move.
bool ChartWindow::pageLengthFinishedByFocus(const QObject* edit) const {
    if (!m_changeHandlers || m_closedSent || !isVisible()) return false;
    const QWidget* next = QApplication::focusWidget();
    return next && next != edit && isAncestorOf(next);
}

bool ChartWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Tiempo || watched == dias) {
        if (event->type() == QEvent::FocusOut && pageLengthFinishedByFocus(watched)) {
            TiempoChange();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // TiempoKeyDown: Enter applies the page length.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                TiempoChange();
                return true;
            }
        }
    } else if (watched == Chart1 && event->type() == QEvent::Resize) {
        Chart1Zoom();
    }
    return QWidget::eventFilter(watched, event);
}

void ChartWindow::undoZoom() {
    Chart1->xAxis->setRange(m_page.min, m_page.max);
    if (m_automaticAxes) {
        Chart1->yAxis->rescale();
        Chart1->yAxis2->rescale();
    } else {
        const AxisLimits limits = axisLimits();
        Chart1->yAxis->setRange(limits.leftMin, limits.leftMax);
        Chart1->yAxis2->setRange(limits.rightMin, limits.rightMax);
    }
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void ChartWindow::zoomBy(double percent) {
    // A zoom of p % shows 100/p of the range, about the centre of each axis.
    for (QCPAxis* axis : {Chart1->xAxis, Chart1->yAxis, Chart1->yAxis2})
        axis->scaleRange(100.0 / percent, axis->range().center());
    Chart1Zoom();
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void ChartWindow::BotonZoomMasClick() {
    zoomBy(ZoomInPercent);
}

void ChartWindow::BotoZoomMenosClick() {
    zoomBy(ZoomOutPercent);
}

void ChartWindow::BotonZom100Click() {
    undoZoom();
}

void ChartWindow::Chart1Zoom() {
    hideReadout();
}
