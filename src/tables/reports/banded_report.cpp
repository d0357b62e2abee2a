#include "tables/reports/banded_report.h"

#include <QFontMetricsF>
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

int BandedReport::rowsOnPage(int page) const {
    double room = bodySizeMm().height() - PageHeaderMm - ColumnHeaderMm - PageFooterMm;
    if (page == 1) room -= TitleMm;
    return std::max(1, static_cast<int>(std::floor(room / detailHeightMm)));
}

int BandedReport::pageCount(qint64 rows) const {
    if (rows <= 0) return 0;
    const qint64 first = rowsOnPage(1);
    if (rows <= first) return 1;
    const qint64 other = rowsOnPage(2);
    return static_cast<int>(1 + (rows - first + other - 1) / other);
}

qint64 BandedReport::firstRowOf(int page) const {
    if (page <= 1) return 0;
    return rowsOnPage(1) + static_cast<qint64>(page - 2) * rowsOnPage(2);
}

void BandedReport::paintPage(QPainter& painter, int page, const QList<QStringList>& rows) const {
    const Scale s(painter.device());
    const QSizeF body = bodySizeMm();
    const double width = body.width() * s.x;
    painter.save();
    // Columns that run past the right edge are cut there, not wrapped.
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
    if (page == 1) centred(titleFont, titleColour, TitleMm);

    // Column header: each label centred over its column, a line under it.
    painter.setFont(headerFont);
    const QFontMetricsF header(headerFont, painter.device());
    const double headerHeight = ColumnHeaderMm * s.y;
    const double headerBase = top + (headerHeight + header.ascent() - header.descent()) / 2;
    const double lineY = headerBase + header.descent() + 0.4 * s.y;
    QPen line(Qt::black);
    line.setWidthF(0.2 * s.y);
    std::vector<std::pair<double, double>> spans; // each column's left and width, pixels
    spans.reserve(static_cast<std::size_t>(columns.size()));
    for (const ReportColumn& c : columns) {
        const double x = mm(c.x) * s.x;
        const double advance = header.horizontalAdvance(c.label);
        const double w = c.width > 0 ? mm(c.width) * s.x : advance;
        spans.emplace_back(x, w);
        painter.drawText(QPointF(x + (w - advance) / 2, headerBase), c.label);
        painter.setPen(line);
        painter.drawLine(QPointF(x, lineY), QPointF(x + w, lineY));
        painter.setPen(Qt::black);
    }
    top += headerHeight;

    // Details, one line per row.
    painter.setFont(detailFont);
    const QFontMetricsF detail(detailFont, painter.device());
    const double rowHeight = detailHeightMm * s.y;
    const double rowBase = (rowHeight + detail.ascent() - detail.descent()) / 2;
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < columns.size() && c < row.size(); ++c) {
            const QString& text = row.at(c);
            if (text.isEmpty()) continue;
            const ReportColumn& column = columns.at(c);
            const auto [x, w] = spans[static_cast<std::size_t>(c)];
            if (column.detailX >= 0) {
                painter.drawText(QPointF(mm(column.detailX) * s.x, top + rowBase), text);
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
    const QRectF band(0, (body.height() - PageFooterMm) * s.y, width, PageFooterMm * s.y);
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter,
                     footerPrefix + QLatin1Char(' ') +
                         printDate.toString(QStringLiteral("dd/MM/yyyy")));
    painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Página:  %1").arg(page));
    painter.restore();
}

int BandedReport::print(QPagedPaintDevice& device, const NextRow& next) const {
    QList<QStringList> rows;
    QStringList row;
    int page = 1;
    int capacity = rowsOnPage(page);
    rows.reserve(capacity);
    while (static_cast<int>(rows.size()) < capacity && next(row))
        rows.append(row);
    if (rows.isEmpty()) return 0;

    device.setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(&device)) return -1;
    for (;;) {
        paintPage(painter, page, rows);
        rows.clear();
        capacity = rowsOnPage(++page);
        while (static_cast<int>(rows.size()) < capacity && next(row))
            rows.append(row);
        if (rows.isEmpty()) break;
        if (!device.newPage()) return -1;
    }
    painter.end();
    return page - 1;
}
