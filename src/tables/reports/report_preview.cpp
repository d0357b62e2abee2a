/*
 * Shows a report page by page in a modal window while its rows are still being read. Rows go from
 * m_source into m_rows through readRows, which is called by the constructor, a zero-interval
 * timer, page navigation and printing. Pages are painted from m_rows on demand, and page counts
 * come from its size, so they grow until m_done is set. Printing and saving a PDF both go through
 * printTo, which first reads whatever is left.
 */
#include "tables/reports/report_preview.h"

#include "gui/message_box.h"
#include "gui/print_output.h"
#include "gui/window_icons.h"
#include "tables/reports/report_form.h"
#include "tables/reports/report_rows.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The static lives inside the function, so it is built on first use. The reference returned lets
// setShowHook replace it; an empty function brings back the modal window.
std::function<void(ReportPreview&)>& showHook() {
    static std::function<void(ReportPreview&)> h;
    return h;
}

QToolButton* navigationButton(QToolBar* bar, const QString& name, const QString& text,
                              QStyle::StandardPixmap picture) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(text);
    b->setIcon(bar->style()->standardIcon(picture));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addWidget(b);
    return b;
}

} // namespace

// Only a reference to report is kept, so it must outlive the window. rows must not be null:
// readRows calls it without a check.
ReportPreview::ReportPreview(const BandedReport& report, std::unique_ptr<ReportRows> rows,
                             QWidget* parent)
    : QDialog(parent), m_report(report), m_source(std::move(rows)) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Vista previa: ") + report.jobName);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(24, 24));
    BotonImprimir = addToolButton(bar, QStringLiteral("BotonImprimir"), QStringLiteral("Imprimir"),
                                  WindowIcon::Print, QSize(90, 36), Qt::ToolButtonTextBesideIcon);
    BotonPdf = addToolButton(bar, QStringLiteral("BotonPdf"), QStringLiteral("Guardar PDF…"),
                             WindowIcon::Export, QSize(110, 36), Qt::ToolButtonTextBesideIcon);
    bar->addSeparator();
    BotonPrimera = navigationButton(bar, QStringLiteral("BotonPrimera"),
                                    QStringLiteral("Primera página"), QStyle::SP_MediaSkipBackward);
    BotonAnterior =
        navigationButton(bar, QStringLiteral("BotonAnterior"), QStringLiteral("Página anterior"),
                         QStyle::SP_MediaSeekBackward);
    Pagina = new QSpinBox(bar);
    Pagina->setObjectName(QStringLiteral("Pagina"));
    Pagina->setRange(1, 1);
    // A typed number takes effect when editing ends, so typing 12 does not show page 1 on the way.
    Pagina->setKeyboardTracking(false);
    Pagina->setMinimumWidth(70);
    bar->addWidget(Pagina);
    Paginas = new QLabel(bar);
    Paginas->setObjectName(QStringLiteral("Paginas"));
    Paginas->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(Paginas);
    BotonSiguiente =
        navigationButton(bar, QStringLiteral("BotonSiguiente"), QStringLiteral("Página siguiente"),
                         QStyle::SP_MediaSeekForward);
    BotonUltima = navigationButton(bar, QStringLiteral("BotonUltima"),
                                   QStringLiteral("Última página"), QStyle::SP_MediaSkipForward);
    bar->addSeparator();
    BotonCerrar = addToolButton(bar, QStringLiteral("BotonCerrar"), QStringLiteral("Cerrar"),
                                WindowIcon::Close, QSize(80, 36), Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);

    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    Hoja = new QLabel;
    Hoja->setObjectName(QStringLiteral("Hoja"));
    Hoja->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(Hoja);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    Hoja->setBackgroundRole(QPalette::Dark);
    Hoja->setAutoFillBackground(true);
    layout->addWidget(m_scroll, 1);

    connect(BotonPrimera, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(BotonAnterior, &QToolButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(BotonSiguiente, &QToolButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(BotonUltima, &QToolButton::clicked, this, [this] {
        // pageCount covers only the rows read so far, so the rest must be read before the last
        // page is known.
        readRows(-1);
        showPage(pageCount());
    });
    connect(Pagina, &QSpinBox::valueChanged, this, [this](int page) {
        // Skips the repaint when the box already agrees with the page shown.
        if (page != m_page) showPage(page);
    });
    connect(BotonImprimir, &QToolButton::clicked, this, &ReportPreview::printReport);
    connect(BotonPdf, &QToolButton::clicked, this, &ReportPreview::savePdf);
    connect(BotonCerrar, &QToolButton::clicked, this, &QDialog::accept);

    // The first page's rows now; the rest while the window is open.
    readRows(m_report.rowsOnPage(1));
    m_reader = new QTimer(this);
    // A zero interval fires whenever the event loop has nothing else waiting, so reading goes on
    // between the user's actions.
    m_reader->setInterval(0);
    connect(m_reader, &QTimer::timeout, this, &ReportPreview::readStep);
    // A report that ended within its first page needs no timer.
    if (!m_done) m_reader->start();
    showPage(1);

    // The window is sized to the painted page plus room for the frame and scroll bars, but kept
    // within the screen. A page 845 pixels wide asks for 905.
    const QSize page = pageImage(1, Zoom).size();
    const QRect screen = QApplication::primaryScreen()
                             ? QApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1280, 1024);
    resize(std::min(page.width() + 60, screen.width() - 40),
           std::min(page.height() + bar->sizeHint().height() + 60, screen.height() - 60));
}

// Defined here, where ReportRows is a complete type, as the unique_ptr needs in order to delete
// it.
ReportPreview::~ReportPreview() = default;

void ReportPreview::setShowHook(std::function<void(ReportPreview&)> hook) {
    showHook() = std::move(hook);
}

void ReportPreview::run() {
    if (showHook()) {
        showHook()(*this);
        return;
    }
    exec();
}

// upTo is the total wanted in m_rows, not a number to add; a negative value reads to the end.
// Returns whether the end was seen. Stopping exactly at the last row still returns false, since
// only a further next() finds that nothing follows.
bool ReportPreview::readRows(qint64 upTo) {
    QStringList row;
    while (!m_done && (upTo < 0 || m_rows.size() < upTo)) {
        if (!m_source->next(row)) {
            m_done = true;
            // m_done is set with it, and the loop tests m_done first, so the null source is not
            // used again.
            m_source.reset(); // lets go of the table
            break;
        }
        m_rows.append(row);
    }
    return m_done;
}

// Adds up to StepRows rows per tick, then lets the event loop run. With 12,000 rows left, three
// ticks read 5,000, 5,000 and 2,000, and the third stops the timer. If navigation or printing has
// already read everything, the next tick just stops it.
void ReportPreview::readStep() {
    if (readRows(m_rows.size() + StepRows)) m_reader->stop();
    updateCount();
}

int ReportPreview::pageCount() const {
    return m_report.pageCount(m_rows.size());
}

void ReportPreview::updateCount() {
    // At least 1, so that the spin box keeps a valid range when there are no rows.
    const int pages = std::max(1, pageCount());
    // Changing the range or value would otherwise emit valueChanged and lead back into showPage.
    Pagina->blockSignals(true);
    Pagina->setRange(1, pages);
    Pagina->setValue(m_page);
    Pagina->blockSignals(false);
    Paginas->setText(m_done ? QStringLiteral("de %1").arg(pages)
                            : QStringLiteral("de %1 (leyendo…)").arg(pages));
    BotonPrimera->setEnabled(m_page > 1);
    BotonAnterior->setEnabled(m_page > 1);
    // While reading goes on, a next page may exist beyond those counted, so the button stays
    // enabled; showPage reads the rows it needs.
    BotonSiguiente->setEnabled(m_page < pages || !m_done);
    BotonUltima->setEnabled(m_page < pages || !m_done);
}

// Accepts any number: below 1 becomes 1, and one past the end becomes the last page. The upper
// limit is applied only after reading, because until then the count may be too low.
void ReportPreview::showPage(int page) {
    if (page < 1) page = 1;
    // A page past those read so far is read at once.
    readRows(m_report.firstRowOf(page) + m_report.rowsOnPage(page));
    page = std::min(page, std::max(1, pageCount()));
    m_page = page;
    Hoja->setPixmap(QPixmap::fromImage(pageImage(page, Zoom)));
    // Comes after m_page is set, since the spin box and the buttons are updated from it.
    updateCount();
}

// Paints from the rows already in m_rows and reads none itself, so showPage reads first. At scale
// 0.8 there are 96 / 25.4 * 0.8, about 3.02, dots to the millimetre, which makes landscape Letter
// (279.4 by 215.9 mm) 845 by 653 pixels.
QImage ReportPreview::pageImage(int page, double scale) const {
    const QSizeF paperMm = m_report.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const double dotsPerMm = 96.0 / 25.4 * scale;
    QImage image(qRound(paperMm.width() * dotsPerMm), qRound(paperMm.height() * dotsPerMm),
                 QImage::Format_ARGB32_Premultiplied);
    // The image must carry its resolution, in dots per metre, because paintPage takes its scale
    // from the painter's device.
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::gray);
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    // paintPage expects its origin inside the margins; 10 mm is about 30 pixels at scale 0.8.
    painter.translate(BandedReport::MarginMm * dotsPerMm, BandedReport::MarginMm * dotsPerMm);
    const qint64 first = m_report.firstRowOf(page);
    // On the last page mid returns just the rows that remain.
    m_report.paintPage(painter, page, m_rows.mid(first, m_report.rowsOnPage(page)));
    return image;
}

// Prints from m_rows and leaves them in place, so the same preview can be printed or saved several
// times. The remaining rows are read in one go first, which holds up the window on a long report.
int ReportPreview::printTo(QPrinter& printer) {
    readRows(-1);
    // The job's name in the printer's queue, and the PDF's title.
    printer.setFullPage(false);
    printer.setDocName(m_report.jobName);
    qsizetype next = 0;
    return m_report.print(printer, [this, &next](QStringList& row) {
        if (next >= m_rows.size()) return false;
        row = m_rows.at(next++);
        return true;
    });
}

// An empty path returns false before the remaining rows are read. A result of 0 or -1 pages from
// printTo is passed on as a failure.
bool ReportPreview::savePdf() {
    const QString path = askPdfPath(this, m_report.jobName);
    if (path.isEmpty()) return false;
    return writePdf(this, path, [this](QPrinter& printer) { return printTo(printer) > 0; });
}

void ReportPreview::printReport() {
    if (!hasPrinter()) {
        if (offerPdfWithoutPrinter(this)) savePdf();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog is created, so that it opens with the report's own paper and
    // orientation.
    printer.setPageLayout(m_report.pageLayout());
    printer.setDocName(m_report.jobName);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    if (dialog.exec() == QDialog::Accepted) printTo(printer);
}

// Takes the rows out of the form, so a second preview needs the form filled again. The form must
// live until this returns, since the preview refers to its report.
int previewReport(ReportForm& form, QWidget* parent) {
    std::unique_ptr<ReportRows> rows = form.takeRows();
    if (!rows) return 0;
    ReportPreview preview(form.report(), std::move(rows), parent);
    // The constructor has already tried to read the first page's rows, so zero here means an empty
    // result.
    if (preview.rowsRead() == 0) {
        showMessage(parent, QMessageBox::Information, AttentionTitle,
                    QStringLiteral("La tabla no tiene datos para imprimir."));
        return 0;
    }
    preview.run();
    return preview.pageCount();
}
