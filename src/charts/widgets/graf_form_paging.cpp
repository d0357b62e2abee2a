// TGrafForm: pages, page length, zoom.
#include "gui/app_context.h"
#include "charts/chart_time.h"
#include "charts/widgets/graf_form.h"
#include "gui/message_box.h"
#include "instruments/instrument_model.h"
#include "instruments/setpoint_value.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <qcustomplot.h>

namespace {

// Zoom steps of the zoom buttons, as percentages of the range shown.
constexpr double ZoomInPercent = 115.0;
// The two steps are not exact inverses: a range of 500 goes to about 434.8 on zooming in and to
// about 511.5 on zooming out again. BotonZom100Click() returns to the exact page.
constexpr double ZoomOutPercent = 85.0;

} // namespace

// Turns a failed conversion into a message and an empty result. The message box runs an event loop
// in which the window can be destroyed, so callers test their QPointer before they look at the
// result or touch a member.
std::optional<double> TGrafForm::pageLength() {
    try {
        return chartPageLength(dias->displayText(), Tiempo->displayText());
    } catch (const ConversionError& e) {
        // What the general handler would show; the pages stay as they were.
        showMessage(this, QMessageBox::NoIcon, QCoreApplication::applicationName(),
                    QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void TGrafForm::showPage(const ChartPage& page) {
    // Stored before undoZoom() is called, since that takes the x range from m_page.
    m_page = page;
    Label2->setText(QString::number(page.total));
    Label4->setText(QString::number(page.number));
    BotonAnterior->setEnabled(page.previousEnabled);
    BotonProxima->setEnabled(page.nextEnabled);
    undoZoom();
}

// Shows the last page for the length now in the boxes. The zoom is undone even when the length is
// invalid, but then the page itself stays the same.
void TGrafForm::Actualizar() {
    const QPointer<TGrafForm> self(this);
    const auto length = pageLength();
    if (!self) return;
    undoZoom();
    if (!length) return;
    showPage(chartLastPage(InicioPaginas, *length, largestX()));
}

void TGrafForm::BotonPrimeraClick() {
    const QPointer<TGrafForm> self(this);
    const auto length = pageLength();
    if (!self) return;
    undoZoom();
    if (!length) return;
    showPage(chartFirstPage(m_page, InicioPaginas, *length));
}

void TGrafForm::BotonProximaClick() {
    const QPointer<TGrafForm> self(this);
    const auto length = pageLength();
    if (!self) return;
    undoZoom();
    if (!length) return;
    ChartPage shown = m_page;
    // The current number is read back from the label that showPage() filled; text that is no
    // number would count as 0.
    shown.number = Label4->text().toLongLong();
    showPage(chartNextPage(shown, *length, largestX()));
}

void TGrafForm::BotonAnteriorClick() {
    const QPointer<TGrafForm> self(this);
    const auto length = pageLength();
    if (!self) return;
    undoZoom();
    if (!length) return;
    ChartPage shown = m_page;
    shown.number = Label4->text().toLongLong();
    // Going back is bounded by the smallest x, as going forward is by the largest.
    showPage(chartPreviousPage(shown, *length, smallestX()));
}

void TGrafForm::TiempoChange() {
    // The box below takes the focus from Tiempo, which would run this again.
    if (m_inTiempoChange) return;
    m_inTiempoChange = true;
    const QPointer<TGrafForm> self(this);
    const auto time = chartPageTime(Tiempo->displayText());
    // Both an unreadable time and a zero put the focus back in the box with its text selected, but
    // only the unreadable one brings up a message.
    if (!time || *time == 0) {
        Tiempo->setFocus();
        Tiempo->selectAll();
        if (!time)
            showMessage(this, QMessageBox::NoIcon, QCoreApplication::applicationName(),
                        QStringLiteral("No es un valor valido de tiempo"));
        if (self) m_inTiempoChange = false;
        return;
    }
    // The texts are stored as typed, and before Actualizar(), so they are kept even if the days
    // text then fails to convert.
    settings().Tiempo = Tiempo->text();
    settings().dias = dias->text();
    Actualizar();
    // The flag is a member, so it may be cleared only if the window outlived the message box that
    // Actualizar() can open.
    if (self) m_inTiempoChange = false;
}

bool TGrafForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Tiempo) {
        // Leaving the box applies the length as Enter does, but only while m_changeHandlers is
        // set. The focus event still goes on to the widget, whereas Enter is consumed.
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

// Returns to the current page: x always from m_page, the value axes either fitted to the data or
// set to the instrument's stored limits.
void TGrafForm::undoZoom() {
    Chart1->xAxis->setRange(m_page.min, m_page.max);
    if (m_automaticAxes) {
        Chart1->yAxis->rescale();
        Chart1->yAxis2->rescale();
    } else {
        const TGindividual& g = settings();
        Chart1->yAxis->setRange(g.MinimoTemp, g.MaximoTemp);
        Chart1->yAxis2->setRange(g.MinimoAl, g.MaximoAl);
    }
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TGrafForm::zoomBy(double percent) {
    // A zoom of p % shows 100/p of the range, about the centre of each axis.
    for (QCPAxis* axis : {Chart1->xAxis, Chart1->yAxis, Chart1->yAxis2})
        axis->scaleRange(100.0 / percent, axis->range().center());
    Chart1Zoom();
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TGrafForm::BotonZoomMasClick() {
    zoomBy(ZoomInPercent);
}

void TGrafForm::BotoZoomMenosClick() {
    zoomBy(ZoomOutPercent);
}

void TGrafForm::BotonZom100Click() {
    undoZoom();
}

void TGrafForm::Chart1Zoom() {
    hideReadout();
}
