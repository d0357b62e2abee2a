/*
 * Lays rows out as a landscape Letter report in horizontal bands and paints it page by page. A row
 * page is the run of rows that fits one page's height; when the columns are too wide,
 * columnLayout() shrinks the fonts or spreads the columns over several sheets, and a row page is
 * then painted once per sheet. Page counts, first rows and print() share rowsOnRowPage() and the
 * sheet count, so they agree on the numbering. print() pulls rows from a callback and hands them
 * to paintPage(), which works out sheet and row page from the page number alone.
 */
#include "tables/reports/banded_report.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The fonts the report asks for, with the metric-compatible families that
// stand in for them where they are not installed.
QFont reportFont(const QStringList& families, double points, bool bold) {
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// Millimetres to the painter's device pixels.
struct Scale {
    // An inch is 25.4 mm, so 300 dpi gives about 11.8 pixels to the millimetre. The axes are kept
    // apart because their resolutions may differ.
    double x, y;
    explicit Scale(const QPaintDevice* d)
        : x(d->logicalDpiX() / 25.4), y(d->logicalDpiY() / 25.4) {}
};

} // namespace

BandedReport::BandedReport()
    : titleFont(reportFont({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
                           26, true)),
      headerFont(reportFont({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
                            9, true)),
      detailFont(reportFont({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
                            10, false)),
      footerFont(reportFont({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
                            9, false)) {
    titleFont.setItalic(true);
    titleFont.setUnderline(true);
}

QPageLayout BandedReport::pageLayout() const {
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                       QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
}

QSizeF BandedReport::bodySizeMm() const {
    return pageLayout().paintRect(QPageLayout::Millimeter).size();
}

// The title band takes room on the first row page alone. One row is promised even when none fits,
// since print() would otherwise read nothing and pageCount() would divide by zero. With 152 mm
// left and lines of 5 mm, 30 rows fit.
int BandedReport::rowsOnRowPage(int rowPage) const {
    double room = bodySizeMm().height() - PageHeaderMm - ColumnHeaderMm - PageFooterMm;
    if (rowPage == 1) room -= TitleMm;
    return std::max(1, static_cast<int>(std::floor(room / detailHeightMm)));
}

// With three sheets, pages 1 to 3 carry row page 1 and pages 4 to 6 row page 2.
int BandedReport::rowsOnPage(int page) const {
    return rowsOnRowPage((std::max(page, 1) - 1) / columnSheets() + 1);
}

// With 30 rows on the first row page, 32 on the others and two sheets, 100 rows need 1 + (70 + 31)
// / 32 = 4 row pages, so 8 pages.
int BandedReport::pageCount(qint64 rows) const {
    if (rows <= 0) return 0;
    const qint64 first = rowsOnRowPage(1);
    const int sheets = columnSheets();
    if (rows <= first) return sheets;
    const qint64 other = rowsOnRowPage(2);
    return static_cast<int>(1 + (rows - first + other - 1) / other) * sheets;
}

// Counted from 0 and the same for the sheets of one row page. With 30 rows on the first and 32 on
// the second, row page 3 starts at row 62.
qint64 BandedReport::firstRowOf(int page) const {
    const int rowPage = (std::max(page, 1) - 1) / columnSheets() + 1;
    if (rowPage <= 1) return 0;
    return rowsOnRowPage(1) + static_cast<qint64>(rowPage - 2) * rowsOnRowPage(2);
}

// The right edge in design units, less the sheet's shift. A column without a width is as wide as
// its label, measured on a one-pixel image that only lends its resolution, so the layout and the
// page count do not depend on the output device.
double BandedReport::columnRight(const ReportColumn& c, double shift) const {
    if (c.width > 0) return c.x - shift + c.width;
    // Measured at design size, 96 dots to the inch.
    static const QImage design = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(UnitsPerInch / 0.0254));
        image.setDotsPerMeterY(qRound(UnitsPerInch / 0.0254));
        return image;
    }();
    return c.x - shift + QFontMetricsF(headerFont, &design).horizontalAdvance(c.label);
}

BandedReport::ColumnLayout BandedReport::columnLayout() const {
    ColumnLayout layout;
    const double room = bodySizeMm().width() * UnitsPerInch / 25.4;
    const int count = static_cast<int>(columns.size());
    const int repeated = std::clamp(repeatedColumns, 0, count);
    const auto sheetFrom = [repeated](double shift) {
        ColumnSheet sheet;
        for (int c = 0; c < repeated; ++c)
            sheet.columns << c;
        sheet.shift = shift;
        return sheet;
    };
    ColumnSheet all = sheetFrom(0);
    double right = 0;
    for (int c = 0; c < count; ++c) {
        right = std::max(right, columnRight(columns.at(c), 0));
        if (c >= repeated) all.columns << c;
    }
    // Everything fits, or fits at a font still easy to read.
    const double smallest = std::min(headerFont.pointSizeF(), detailFont.pointSizeF());
    // With nothing but repeated columns, a split could not help and columns.at(repeated) below
    // would be out of range, so they stay on one sheet even when too wide.
    if (right <= room || repeated == count) {
        layout.sheets << all;
        return layout;
    }
    // With room for 960 units, columns reaching 1200 and a smallest font of 9 points, the text
    // would shrink to 7.2 points at a scale of 0.8.
    if (smallest * room / right >= MinimumPoints) {
        layout.scale = room / right;
        layout.sheets << all;
        return layout;
    }
    // At full size over several sheets: each sheet's own columns start where
    // the first own column starts on the first sheet.
    const double firstOwn = columns.at(repeated).x;
    // If the first own column is at 200 and a later sheet begins with the column at 900, the shift
    // is 700 and that column lands at 200 again.
    ColumnSheet sheet = sheetFrom(0);
    for (int c = repeated; c < count; ++c) {
        const ReportColumn& column = columns.at(c);
        // The first test keeps at least one own column on a sheet; without it, a column wider than
        // the room would be preceded by a sheet of repeated columns alone.
        if (sheet.columns.size() > repeated && columnRight(column, sheet.shift) > room) {
            layout.sheets << sheet;
            sheet = sheetFrom(column.x - firstOwn);
        }
        sheet.columns << c;
    }
    layout.sheets << sheet;
    return layout;
}

// The rows must be those of the page's row page, starting at firstRowOf(page); more than
// rowsOnPage(page) would run into the footer. The painter's origin is the corner of the body,
// inside the margins.
void BandedReport::paintPage(QPainter& painter, int page, const QList<QStringList>& rows) const {
    const Scale s(painter.device());
    const QSizeF body = bodySizeMm();
    const double width = body.width() * s.x;
    const ColumnLayout layout = columnLayout();
    const int sheets = static_cast<int>(layout.sheets.size());
    const ColumnSheet& sheet = layout.sheets.at((std::max(page, 1) - 1) % sheets);
    const int rowPage = (std::max(page, 1) - 1) / sheets + 1;
    QFont headerSized = headerFont, detailSized = detailFont;
    if (layout.scale < 1) {
        headerSized.setPointSizeF(headerFont.pointSizeF() * layout.scale);
        detailSized.setPointSizeF(detailFont.pointSizeF() * layout.scale);
    }
    // A column's place on this sheet, device pixels.
    const auto placed = [&](int c, double units) {
        const double shift = c < repeatedColumns ? 0 : sheet.shift;
        return mm((units - shift) * layout.scale) * s.x;
    };
    // The clip below starts one margin left of the body, so a text wider than the first column can
    // spread into that margin.
    painter.save();
    // A column wider than a whole sheet is cut at the right edge, not wrapped.
    painter.setClipRect(QRectF(-MarginMm * s.x, 0, width + MarginMm * s.x, body.height() * s.y));
    painter.setPen(Qt::black);
    double top = 0;

    const auto centred = [&](const QFont& font, const QColor& colour, double bandMm) {
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRectF(0, top, width, bandMm * s.y), Qt::AlignCenter, title);
        painter.setPen(Qt::black);
        top += bandMm * s.y;
    };
    centred(titleFont, titleColour, PageHeaderMm);
    if (rowPage == 1) centred(titleFont, titleColour, TitleMm);

    // Column header: each label centred over its column, a line under it.
    painter.setFont(headerSized);
    const QFontMetricsF header(headerSized, painter.device());
    const double headerHeight = ColumnHeaderMm * s.y;
    // drawText() takes a baseline here. In a band of 40 with ascent 14 and descent 4 it lies at
    // 25, leaving 11 above and below the text.
    const double headerBase = top + (headerHeight + header.ascent() - header.descent()) / 2;
    const double lineY = headerBase + header.descent() + 0.4 * s.y;
    QPen line(Qt::black);
    line.setWidthF(0.2 * s.y);
    // Each column's left and width on this sheet, pixels, by column.
    std::vector<std::pair<double, double>> spans(static_cast<std::size_t>(columns.size()));
    for (const int index : sheet.columns) {
        const ReportColumn& c = columns.at(index);
        const double x = placed(index, c.x);
        const double advance = header.horizontalAdvance(c.label);
        const double w = c.width > 0 ? mm(c.width * layout.scale) * s.x : advance;
        spans[static_cast<std::size_t>(index)] = {x, w};
        painter.drawText(QPointF(x + (w - advance) / 2, headerBase), c.label);
        painter.setPen(line);
        painter.drawLine(QPointF(x, lineY), QPointF(x + w, lineY));
        painter.setPen(Qt::black);
    }
    top += headerHeight;

    // Details, one line per row.
    painter.setFont(detailSized);
    const QFontMetricsF detail(detailSized, painter.device());
    const double rowHeight = detailHeightMm * s.y;
    const double rowBase = (rowHeight + detail.ascent() - detail.descent()) / 2;
    for (const QStringList& row : rows) {
        for (const int c : sheet.columns) {
            if (c >= row.size()) continue;
            const QString& text = row.at(c);
            if (text.isEmpty()) continue;
            const ReportColumn& column = columns.at(c);
            const auto [x, w] = spans[static_cast<std::size_t>(c)];
            // A detailX of 0 or more sets where the text starts; a negative one asks for centring.
            if (column.detailX >= 0) {
                painter.drawText(QPointF(placed(c, column.detailX), top + rowBase), text);
                continue;
            }
            // Centred on its field; a wider text spreads past both edges, as
            // a field sized to its text does.
            const double advance = detail.horizontalAdvance(text);
            painter.drawText(QPointF(x + (w - advance) / 2, top + rowBase), text);
        }
        top += rowHeight;
    }

    // Page footer at the foot of the page.
    painter.setFont(footerFont);
    const QFontMetricsF footer(footerFont, painter.device());
    // Placed from the body's height, not from top, so a page with few rows has its footer in the
    // same place.
    const QRectF band(0, (body.height() - PageFooterMm) * s.y, width, PageFooterMm * s.y);
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter,
                     footerPrefix + QLatin1Char(' ') +
                         printDate.toString(QStringLiteral("dd/MM/yyyy")));
    painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Página:  %1").arg(page));
    painter.restore();
}

// Returns the pages printed, 0 when there are no rows, or -1 when the device cannot start or add a
// page. Memory holds one row page at a time.
int BandedReport::print(QPagedPaintDevice& device, const NextRow& next) const {
    const int sheets = columnSheets();
    QList<QStringList> rows;
    QStringList row;
    int rowPage = 1;
    const auto readPage = [&] {
        rows.clear();
        const int capacity = rowsOnRowPage(rowPage);
        rows.reserve(capacity);
        // The capacity is tested first, so no row is taken from next and then lost. After a partly
        // filled page next is called once more, so it must keep returning false at the end.
        while (static_cast<int>(rows.size()) < capacity && next(row))
            rows.append(row);
    };
    // Read before the device is touched, so an empty report starts no output.
    readPage();
    if (rows.isEmpty()) return 0;

    device.setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(&device)) return -1;
    int page = 0;
    for (;;) {
        // A row page, then its continuation sheets.
        for (int sheet = 0; sheet < sheets; ++sheet) {
            // The painter's begin() has already opened the first page.
            if (page > 0 && !device.newPage()) return -1;
            paintPage(painter, ++page, rows);
        }
        ++rowPage;
        readPage();
        if (rows.isEmpty()) break;
    }
    painter.end();
    return page;
}
