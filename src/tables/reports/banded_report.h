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
//
// Every column reaches paper. Columns that run past the right edge first
// make the header and detail fonts (and the columns' places) smaller, down
// to MinimumPoints; when even that is too wide, the columns go on over more
// sheets at their own size, as a spreadsheet prints: each row page is
// followed by its continuation sheets (column group 2, 3 ...), each with the
// first repeatedColumns (the date and time) again at the left and the
// group's own columns moved left to follow them. Pages are numbered sheet by
// sheet; the title band is on every sheet of the first row page, so the
// rows of a row page line up across its sheets.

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
    int repeatedColumns = 0; // leading columns printed on every column sheet
    double detailHeightMm = 5.0;

    // The smallest header and detail font a report is shrunk to, points.
    static constexpr double MinimumPoints = 7.0;
    // The columns of one sheet of a row page: indexes into columns, the
    // repeated ones first, and how far the others move left (design units).
    struct ColumnSheet {
        QList<int> columns;
        double shift = 0;
    };
    struct ColumnLayout {
        double scale = 1; // of the header and detail fonts and the columns' places
        QList<ColumnSheet> sheets;
    };
    // How the columns go onto paper (see above).
    ColumnLayout columnLayout() const;
    // Sheets per row page: 1 when every column fits.
    int columnSheets() const { return static_cast<int>(columnLayout().sheets.size()); }

    QPageLayout pageLayout() const;
    // The printable area inside the margins, in millimetres.
    QSizeF bodySizeMm() const;
    // Pages are the sheets, counted from 1; the rows of a page are those of
    // its row page.
    int rowsOnPage(int page) const;
    int pageCount(qint64 rows) const;
    qint64 firstRowOf(int page) const;

    // Paints page (from 1, a sheet) holding the rows of its row page, one
    // text per column, with the painter's origin at the top left corner
    // inside the margins.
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

private:
    int rowsOnRowPage(int rowPage) const;
    // The widest a column reaches at design size, in design units.
    double columnRight(const ReportColumn& c, double shift) const;
};
