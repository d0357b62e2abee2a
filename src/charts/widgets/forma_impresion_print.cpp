// TFormaImpresion: the print run ("Aceptar", "Guardar PDF...") and the
// drawing of a chart on a printed page.
#include "charts/widgets/forma_impresion.h"

#include "gui/print_output.h"
#include "instruments/setpoint_value.h"
#include "touch/widgets/edit_kbr.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <qcustomplot.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// The sheets of one run on one printer: the painter begins with the first
// sheet and every later one starts a new sheet, so that a run is one job
// (one PDF file). The painter ends when the run does, whatever way.
class SheetWriter {
public:
    SheetWriter(QPrinter& printer, bool failLoudly) : m_printer(printer), m_loud(failLoudly) {}
    ~SheetWriter() {
        if (m_painter.isActive()) m_painter.end();
    }
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    // False when the printer could not start (and it may not throw).
    bool print(QCustomPlot& chart, int resolution) {
        if (m_failed) return false;
        if (m_sheets == 0) {
            // Laid out at the screen's pixels per inch, so that fonts given in
            // points and sizes given in pixels keep the proportions they have
            // on screen.
            m_printer.setResolution(chart.logicalDpiY());
            if (!m_painter.begin(&m_printer)) return fail();
            m_painter.setMode(QCPPainter::pmVectorized);
            m_painter.setMode(QCPPainter::pmNoCaching);
        } else if (!m_printer.newPage()) {
            return fail();
        }
        TFormaImpresion::paintPage(chart, m_printer, m_painter, resolution);
        ++m_sheets;
        return true;
    }
    int sheets() const { return m_sheets; }
    bool failed() const { return m_failed; }

private:
    bool fail() {
        m_failed = true;
        if (m_loud) throw std::runtime_error("No se pudo imprimir el gráfico en la impresora");
        return false;
    }

    QPrinter& m_printer;
    const bool m_loud;
    QCPPainter m_painter;
    int m_sheets = 0;
    bool m_failed = false;
};

// Switches the printer to landscape for a run and back afterwards; declared
// before the sheets so that the job has ended when the orientation returns.
class LandscapeForRun {
public:
    LandscapeForRun(QPrinter& printer, bool on) : m_printer(printer) {
        if (!on) return;
        m_saved = printer.pageLayout().orientation();
        printer.setPageOrientation(QPageLayout::Landscape);
    }
    ~LandscapeForRun() {
        if (m_saved) m_printer.setPageOrientation(*m_saved);
    }
    LandscapeForRun(const LandscapeForRun&) = delete;
    LandscapeForRun& operator=(const LandscapeForRun&) = delete;

private:
    QPrinter& m_printer;
    std::optional<QPageLayout::Orientation> m_saved;
};

// The layout pixels per screen pixel of a print resolution (0 to -100).
double layoutScale(int resolution) {
    return 1.0 + double(-std::clamp(resolution, -100, 0)) / 100.0;
}

} // namespace

void TFormaImpresion::paintPage(QCustomPlot& chart, QPrinter& printer, QCPPainter& painter,
                                int resolution) {
    const QSize area = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    if (area.isEmpty()) return;
    const double scale = layoutScale(resolution);
    const QSize canvas(std::max(1, int(area.width() * scale + 0.5)),
                       std::max(1, int(area.height() * scale + 0.5)));
    painter.save();
    // The chart is laid out on the canvas (more room, smaller text and lines
    // at a higher resolution) and the canvas fills the printable area.
    painter.setWindow(QRect(QPoint(0, 0), canvas));
    painter.setViewport(QRect(QPoint(0, 0), area));
    chart.toPainter(&painter, canvas.width(), canvas.height());
    painter.restore();
}

bool TFormaImpresion::printerReady() const {
    if (m_printer->outputFormat() == QPrinter::PdfFormat)
        return !m_printer->outputFileName().isEmpty();
    return hasPrinter();
}

void TFormaImpresion::setRunning(bool on) {
    m_printing = on;
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox2, GroupBox1, BotonAceptar,
                                                      BotonConfigurar, pdfButton})
        w->setEnabled(!on);
}

void TFormaImpresion::print(bool toPdf) {
    if (m_printing || !GraficoAImprimir) return;
    CancelarImpresion = false;
    Gauge1->setValue(0);
    TituloOriginal = titleText();
    const Pages pages = RadioParcial->isChecked()  ? Pages::Range
                        : RadioActual->isChecked() ? Pages::Current
                                                   : Pages::All;
    qint64 from = 1, to = 1;
    if (pages == Pages::Range) {
        try {
            from = integerFromText(EditDesde->text());
            to = integerFromText(EditHasta->text());
        } catch (const ConversionError&) {
            // Nothing printed, the title untouched; the dialog closes and the
            // error goes on to the general handler.
            QDialog::accept();
            throw;
        }
    }

    QString pdfPath;
    if (!toPdf && !printerReady()) {
        if (!offerPdfWithoutPrinter(this)) return;
        toPdf = true;
    }
    if (toPdf) {
        pdfPath = askPdfPath(this, QStringLiteral("grafico"));
        if (pdfPath.isEmpty()) return;
    }

    setRunning(true);
    try {
        if (toPdf) {
            // A PDF printer of its own, with the paper the printer setup chose.
            writePdf(this, pdfPath, [&](QPrinter& pdf) {
                pdf.setPageLayout(m_printer->pageLayout());
                return printPages(pdf, pages, from, to, false);
            });
        } else {
            printPages(*m_printer, pages, from, to, true);
        }
    } catch (...) {
        // A title left with the page line would gain a second one at the
        // next print.
        setRunning(false);
        setTitle(TituloOriginal);
        setChartPage(PaginaOriginal);
        GraficoAImprimir->replot(QCustomPlot::rpQueuedReplot);
        throw;
    }
    setRunning(false);
    // The printed layout was the page's; the screen gets its own back.
    GraficoAImprimir->replot(QCustomPlot::rpQueuedReplot);
    setTitle(TituloOriginal);
    // "Cancelar" during the run has closed the dialog; the page printed after
    // it had put its line back in the title, gone again above.
    if (CancelarImpresion) {
        setChartPage(PaginaOriginal);
        return;
    }
    if (pages != Pages::Current) setChartPage(PaginaOriginal);
    QDialog::accept();
}

bool TFormaImpresion::printPages(QPrinter& target, Pages pages, qint64 from, qint64 to,
                                 bool failLoudly) {
    LandscapeForRun landscape(target, pages == Pages::Range);
    SheetWriter sheets(target, failLoudly);
    QCustomPlot& chart = *GraficoAImprimir;
    const int resolution = printResolution(chart);
    const auto printed = [&] {
        Gauge1->setValue(Gauge1->value() + 1);
        emit pagePrinted(chartPage());
    };

    switch (pages) {
    case Pages::All: {
        const int count = chartPageCount();
        Gauge1->setRange(0, count);
        for (int i = 1; i <= count; ++i) {
            setChartPage(i);
            setPageTitle(chartPage());
            if (!sheets.print(chart, resolution)) break;
            printed();
            if (CancelarImpresion) break;
            if (i % 10 == 0) QCoreApplication::processEvents();
        }
        break;
    }
    case Pages::Range: {
        const qint64 total = std::max<qint64>(0, to - from + 1);
        // An empty range shows an empty bar (a bar of no length would show
        // the busy animation).
        Gauge1->setRange(0, int(std::clamp<qint64>(total, 1, std::numeric_limits<int>::max())));
        for (qint64 a = from; a <= to; ++a) {
            setChartPage(int(std::clamp<qint64>(a, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max())));
            setPageTitle(chartPage());
            if (!sheets.print(chart, resolution)) break;
            printed();
            if (CancelarImpresion) break;
            QCoreApplication::processEvents();
        }
        break;
    }
    case Pages::Current:
        setPageTitle(chartPage());
        if (sheets.print(chart, resolution)) printed();
        break;
    }
    // The PDF writer reports a printer that could not start.
    return sheets.sheets() > 0 || sheets.failed();
}
