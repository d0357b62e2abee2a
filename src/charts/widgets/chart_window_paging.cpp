// ChartWindow: pages, page length, zoom.
#include "charts/widgets/chart_window.h"

#include "gui/message_box.h"
#include "instruments/setpoint_value.h"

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
    try {
        return chartPageLength(dias->displayText(), Tiempo->displayText());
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
    // The box below takes the focus from Tiempo, which would run this again.
    if (m_inTiempoChange) return;
    m_inTiempoChange = true;
    const QPointer<ChartWindow> self(this);
    const auto time = chartPageTime(Tiempo->displayText());
    if (!time || *time == 0) {
        Tiempo->setFocus();
        Tiempo->selectAll();
        if (!time)
            showMessage(this, QMessageBox::NoIcon, QCoreApplication::applicationName(),
                        QStringLiteral("No es un valor valido de tiempo"));
        if (self) m_inTiempoChange = false;
        return;
    }
    storePageLength(dias->text(), Tiempo->text());
    Actualizar();
    if (self) m_inTiempoChange = false;
}

bool ChartWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Tiempo) {
        if (event->type() == QEvent::FocusOut && m_changeHandlers) {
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
