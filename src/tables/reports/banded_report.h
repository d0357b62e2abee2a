#pragma once
// BandedReport: a report laid out in bands on Letter paper, landscape, with
// 10 mm margins: the page header (every page), the title (first page only),
// the column header (every page), one detail line per row and the page
// footer (every page, the last included: the print date after a prefix on
// the left, "Página:  " and the page number on the right).
//
// Column positions are kept in the units the report was designed in, 96 to
// the inch (a screen at its usual size), and turned into millimetres here;
// everything else is laid out in millimetres. One paint path serves the
// preview (a QImage), the printer and the PDF file: paintPage() on a
// QPainter whose device tells its resolution. Qt GUI only, no widgets.

#include <QColor>
#include <QDate>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QPainter;

struct ReportColumn {
    QString label;
    double x = 0;        // from the band's left edge, design units
    double width = 0;    // design units; 0: as wide as the label's text
    double detailX = -1; // where the detail starts when it is not centred under
                         // the label (a generated column: from the label's middle)
};

class BandedReport {
public:
    static constexpr double UnitsPerInch = 96.0;
    static constexpr double MarginMm = 10.0;
    static double mm(double units) { return units * 25.4 / UnitsPerInch; }

    BandedReport();

    QString title;        // the page header's and the title band's label
    QString jobName;      // the print job's name
    QString footerPrefix; // before the print date
    QDate printDate = QDate::currentDate();
    QFont titleFont, headerFont, detailFont, footerFont;
    QColor titleColour = QColor(0, 0, 128); // navy
    QList<ReportColumn> columns;
    double detailHeightMm = 5.0;

    QPageLayout pageLayout() const;
    // The printable area inside the margins, in millimetres.
    QSizeF bodySizeMm() const;
    int rowsOnPage(int page) const; // page counted from 1
    int pageCount(qint64 rows) const;
    qint64 firstRowOf(int page) const;

    // Paints page (from 1) holding rows, one text per column, with the
    // painter's origin at the top left corner inside the margins.
    void paintPage(QPainter& painter, int page, const QList<QStringList>& rows) const;

    // Reads rows one at a time from next (false: no more) and prints them
    // page by page on device (a printer, a PDF writer), whose page layout it
    // sets. Paints nothing, and does not begin the device, when there are no
    // rows. Returns the pages printed, or -1 when the device could not begin.
    using NextRow = std::function<bool(QStringList& row)>;
    int print(QPagedPaintDevice& device, const NextRow& next) const;

    // Band heights, millimetres.
    static constexpr double PageHeaderMm = 13.0;
    static constexpr double TitleMm = 13.0;
    static constexpr double ColumnHeaderMm = 7.0;
    static constexpr double PageFooterMm = 7.0;
};
