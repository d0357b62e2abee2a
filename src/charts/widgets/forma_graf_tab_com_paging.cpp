// TFormaGrafTabCom: pages, page length, zoom, readout, crosshair and
// scrolling with the right button.
#include "gui/app_context.h"
#include "charts/chart_time.h"
#include "charts/widgets/chart_overlay.h"
#include "charts/widgets/forma_graf_tab_com.h"
#include "gui/message_box.h"
#include "instruments/instrument_model.h"
#include "instruments/setpoint_value.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace {

// One step in and one step out do not cancel: 100/115 times 100/85 is about 1.023, which leaves
// the range 2.3 % wider. undoZoom() is the way back to the exact page.
constexpr double ZoomInPercent = 115.0;
constexpr double ZoomOutPercent = 85.0;

// A value as the axis writes its tick labels.
QString axisText(const QCPAxis* axis, double value) {
    // Only the first letter of a QCustomPlot format is a number format for QLocale; in "gb" the b
    // concerns how powers are drawn. The C locale keeps the decimal point whatever the system
    // uses. With 'g' and precision 6, 12.345678 becomes "12.3457".
    const QString format = axis->numberFormat();
    const char f = format.isEmpty() ? 'g' : format.at(0).toLatin1();
    return QLocale::c().toString(value, f, axis->numberPrecision());
}

} // namespace

// Gives nothing when the boxes do not convert, after telling the user. The window may be gone by
// the time the message is dismissed, so each caller holds a QPointer to itself and tests it before
// touching a member.
std::optional<double> TFormaGrafTabCom::pageLength() {
    try {
        return chartPageLength(dias->displayText(), Tiempo->displayText());
    } catch (const ConversionError& e) {
        // What the general handler would show; the pages stay as they were.
        showMessage(this, QMessageBox::NoIcon, QCoreApplication::applicationName(),
                    QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void TFormaGrafTabCom::showPage(const ChartPage& page) {
    // Must come before undoZoom(), which takes the time range from m_page.
    m_page = page;
    Label2->setText(QString::number(page.total));
    Label4->setText(QString::number(page.number));
    BotonAnterior->setEnabled(page.previousEnabled);
    BotonProxima->setEnabled(page.nextEnabled);
    undoZoom();
}

void TFormaGrafTabCom::Actualizar() {
    const QPointer<TFormaGrafTabCom> self(this);
    const auto length = pageLength();
    if (!self) return;
    // The zoom is undone even when the length was refused; only the change of page is skipped. The
    // three page buttons keep the same order.
    undoZoom();
    if (!length) return;
    showPage(chartLastPage(InicioPaginas, *length, largestX()));
}

void TFormaGrafTabCom::BotonPrimeraClick() {
    const QPointer<TFormaGrafTabCom> self(this);
    const auto length = pageLength();
    if (!self) return;
    undoZoom();
    if (!length) return;
    showPage(chartFirstPage(m_page, InicioPaginas, *length));
}

void TFormaGrafTabCom::BotonProximaClick() {
    const QPointer<TFormaGrafTabCom> self(this);
    const auto length = pageLength();
    if (!self) return;
    undoZoom();
    if (!length) return;
    ChartPage shown = m_page;
    // The step starts from the page number on show, while the page's limits come from m_page.
    shown.number = Label4->text().toLongLong();
    showPage(chartNextPage(shown, *length, largestX()));
}

void TFormaGrafTabCom::BotonAnteriorClick() {
    const QPointer<TFormaGrafTabCom> self(this);
    const auto length = pageLength();
    if (!self) return;
    undoZoom();
    if (!length) return;
    ChartPage shown = m_page;
    shown.number = Label4->text().toLongLong();
    // Going back is bounded by the smallest x on the chart, as going forward is by the largest.
    showPage(chartPreviousPage(shown, *length, smallestX()));
}

void TFormaGrafTabCom::TiempoChange() {
    // The box below takes the focus from Tiempo, which would run this again.
    if (m_inTiempoChange) return;
    m_inTiempoChange = true;
    const QPointer<TFormaGrafTabCom> self(this);
    const auto time = chartPageTime(Tiempo->displayText());
    // Text that is no time and a time of zero both send the user back to the box with its text
    // selected, but only the first brings up a message. Nothing is stored in either case.
    if (!time || *time == 0) {
        Tiempo->setFocus();
        Tiempo->selectAll();
        if (!time)
            showMessage(this, QMessageBox::NoIcon, QCoreApplication::applicationName(),
                        QStringLiteral("No es un valor valido de tiempo"));
        // Released only after the message has closed, so that the focus changes it causes are
        // ignored. The flag is a member, hence the test that the window still exists.
        if (self) m_inTiempoChange = false;
        return;
    }
    m_ctx.model.Config.Tiempo = Tiempo->text();
    m_ctx.model.Config.dias = dias->text();
    Actualizar();
    if (self) m_inTiempoChange = false;
}

bool TFormaGrafTabCom::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Tiempo) {
        // Leaving the box applies the page length just as Enter does, provided m_changeHandlers is
        // on.
        if (event->type() == QEvent::FocusOut && m_changeHandlers) {
            TiempoChange();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // TiempoKeyDown: Enter applies the page length.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                TiempoChange();
                // The key is consumed here and does not go on to the edit box.
                return true;
            }
        }
    } else if (watched == Chart1 && event->type() == QEvent::Resize) {
        // The readout and its arrow sit at pixel positions, which no longer match the curve once
        // the chart changes size.
        Chart1Zoom();
    }
    return QWidget::eventFilter(watched, event);
}

void TFormaGrafTabCom::undoZoom() {
    Chart1->xAxis->setRange(m_page.min, m_page.max);
    if (m_automaticAxes) {
        // rescale() fits each axis to the whole data of its graphs, not just to the part on the
        // current page.
        Chart1->yAxis->rescale();
        Chart1->yAxis2->rescale();
    } else {
        const Tconfig& c = m_ctx.model.Config;
        Chart1->yAxis->setRange(c.minimoizq, c.maximoizq);
        Chart1->yAxis2->setRange(c.minimoder, c.maximoder);
    }
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TFormaGrafTabCom::zoomBy(double percent) {
    // A zoom of p % shows 100/p of the range, about the centre of each axis.
    for (QCPAxis* axis : {Chart1->xAxis, Chart1->yAxis, Chart1->yAxis2})
        axis->scaleRange(100.0 / percent, axis->range().center());
    Chart1Zoom();
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TFormaGrafTabCom::BotonZoomMasClick() {
    zoomBy(ZoomInPercent);
}

void TFormaGrafTabCom::BotoZoomMenosClick() {
    zoomBy(ZoomOutPercent);
}

void TFormaGrafTabCom::BotonZom100Click() {
    undoZoom();
}

void TFormaGrafTabCom::Chart1Zoom() {
    hideReadout();
}

void TFormaGrafTabCom::hideReadout() {
    if (StaticText1->isHidden() && m_overlay->arrow().isNull()) return;
    StaticText1->hide();
    m_overlay->setArrow({});
}

void TFormaGrafTabCom::SeriesClick(QCPAbstractPlottable* clicked, QMouseEvent* event) {
    // The lines of every instrument; the alarm points have no readout.
    auto* graph = qobject_cast<QCPGraph*>(clicked);
    bool line = false;
    for (const auto& lines : SeriesLinea)
        for (QCPGraph* g : lines)
            line = line || (g && g == graph);
    if (!line) return;
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier) return;
    const QPoint at = event->position().toPoint();
    // The graph's own axis, left or right, turns the height of the click into a value. The readout
    // is therefore the value under the pointer, not that of the nearest stored point.
    const QCPAxis* axis = graph->valueAxis();
    // The unit is the left axis title, empty here: value, two blanks, (title).
    StaticText1->setText(axisText(axis, axis->pixelToCoord(at.y())) + QLatin1Char(' ') +
                         Chart1->yAxis->label() + QStringLiteral(" (") + graph->name() +
                         QLatin1Char(')'));
    StaticText1->adjustSize();
    StaticText1->move(at.x() + 10, at.y() + 10);
    StaticText1->show();
    StaticText1->raise();
    DibujarFlecha(at.x(), at.y());
}

void TFormaGrafTabCom::DibujarFlecha(int x, int y) {
    // Ends at the corner where SeriesClick() puts the label, so the offsets of 10 pixels in both
    // places must change together.
    m_overlay->setArrow(QLine(x, y, x + 10, y + 10));
}

void TFormaGrafTabCom::Chart1MouseDown(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        hideReadout();
    } else if (event->button() == Qt::RightButton) {
        m_rightDrag = true;
        m_dragStart = event->position().toPoint();
        // The ranges at the press are the fixed base from which Chart1MouseMove() works out every
        // later position.
        m_dragRanges = {std::pair{Chart1->xAxis->range().lower, Chart1->xAxis->range().upper},
                        std::pair{Chart1->yAxis->range().lower, Chart1->yAxis->range().upper},
                        std::pair{Chart1->yAxis2->range().lower, Chart1->yAxis2->range().upper}};
    }
}

void TFormaGrafTabCom::Chart1MouseMove(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Only the right button may be down; pressing another one as well pauses the drag.
    if (m_rightDrag && event->buttons() == Qt::RightButton) {
        Chart1->setCursor(Qt::ClosedHandCursor);
        QCPAxis* axes[] = {Chart1->xAxis, Chart1->yAxis, Chart1->yAxis2};
        for (std::size_t i = 0; i < 3; ++i) {
            QCPAxis* axis = axes[i];
            // Going back to the starting range first keeps both pixel conversions on one scale and
            // stops rounding from adding up. With 0 to 600 across 300 pixels, a drag of 50 pixels
            // to the right moves the range by -100, to -100 to 500.
            axis->setRange(m_dragRanges[i].first, m_dragRanges[i].second);
            const bool horizontal = axis->orientation() == Qt::Horizontal;
            const double from = axis->pixelToCoord(horizontal ? m_dragStart.x() : m_dragStart.y());
            const double to = axis->pixelToCoord(horizontal ? at.x() : at.y());
            axis->moveRange(from - to);
        }
        Chart1->replot(QCustomPlot::rpQueuedReplot);
    }
    if (!m_crosshair) return;
    // -1 in both stands for a pointer outside the plot area.
    CruzX = CruzY = -1;
    const QRect plot = Chart1->axisRect()->rect();
    if (plot.contains(at)) {
        CruzX = at.x();
        CruzY = at.y();
        m_overlay->setCrosshair(at, plot);
    } else {
        m_overlay->hideCrosshair();
    }
}

void TFormaGrafTabCom::Chart1MouseUp(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && m_rightDrag) {
        m_rightDrag = false;
        Chart1->unsetCursor();
    }
}
