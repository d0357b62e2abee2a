// The banded reports: the instrument report and the combined report printed
// to PDF and read back as text (bands on the right pages, every row once and
// in order, the page numbers), the preview and its PDF, the offer of a PDF
// without a printer, an unwritable file, and the empty table.

#include "gui/print_output.h"
#include "storage/database.h"
#include "support/gui/message_box_recorder.h"
#include "support/recorded_database.h"
#include "support/test_app_context.h"
#include "tables/paged_table_model.h"
#include "tables/reports/forma_impre.h"
#include "tables/reports/forma_impre_comb.h"
#include "tables/reports/report_preview.h"
#include "tables/widgets/forma_base.h"
#include "tables/widgets/forma_tabla_comb.h"

#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMdiArea>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Sends the text to standard output, laid out as on the page. A tool that cannot start gives an
// empty string, so the checks for expected text fail.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's text, page by page.
QStringList pdfPages(const QString& path) {
    // The form feed ends each page instead of separating two, so "a", feed, "b", feed splits into
    // three parts with an empty last one. Only that tail is dropped; a blank page in the middle is
    // kept and still counts.
    QStringList pages = pdfText(path).split(QChar(0x0c));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The detail lines of a page: those starting with a date or a key.
QStringList detailLines(const QString& page, const QString& startPattern) {
    // The pattern is a regular expression, tried after leading white space. Each match is reduced
    // to single spaces, because the gaps left by the page layout vary with the columns; the tests
    // can then compare whole lines as strings.
    QStringList lines;
    const QRegularExpression start(QStringLiteral("^\\s*") + startPattern);
    for (const QString& line : page.split(QLatin1Char('\n')))
        if (start.match(line).hasMatch()) lines << line.simplified();
    return lines;
}

// Installs the preview hook for the lifetime of the object.
struct PreviewHook {
    // The hook is static, shared by every preview, and the destructor clears it instead of
    // restoring an earlier one, so these objects must not be nested. The hooks capture locals by
    // reference: declare the hook after those locals, so that it is cleared before they go.
    explicit PreviewHook(std::function<void(ReportPreview&)> h) {
        ReportPreview::setShowHook(std::move(h));
    }
    ~PreviewHook() { ReportPreview::setShowHook({}); }
};

// Counts from midnight, with two digits for each part: 65 gives 00:01:05. Different row numbers
// therefore give different times, up to one day of seconds.
QString timeOf(int second) {
    return QTime(0, 0).addSecs(second).toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

// Drives the reports both directly and through the windows' print buttons. A preview is not
// operated by hand: a hook receives it and presses its buttons, while other hooks answer the file
// dialog and record message boxes. What was written is then read back from the PDF as text. Each
// test and each data row gets a new context, database and window area from init(), but the folder
// is shared, so cleanup() has to empty it of PDFs.
class TestReports : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the area so that it is destroyed after it: the windows in the area were
    // opened on this context.
    std::unique_ptr<TestAppContext> m_app;
    std::unique_ptr<QMdiArea> m_area;

    // count rows of instrument n: measured value "v<i>", power "777" (never printed).
    void addRows(int n, int count, int from = 0) {
        // The row number appears in both the time and the measured value, so a printed line tells
        // which row it came from and a lost, doubled or misplaced one can be named.
        QList<TestRow> rows;
        for (int i = from; i < from + count; ++i)
            rows.append({QStringLiteral("02/03/2024"), timeOf(i), QStringLiteral("v%1").arg(i),
                         QStringLiteral("20.5"), QStringLiteral("777"), QStringLiteral("a1"),
                         QStringLiteral("a2"), QStringLiteral("a3"), QStringLiteral("a4")});
        insertRows(m_app->database, n, rows);
    }
    // The values form one flat list with seven places for each instrument: 0 to 6 for the first, 7
    // to 13 for the second. Places past the end of the list become "0". In a list of nine values,
    // the eighth is thus the measured value of instrument 2 and the ninth its set point.
    void addCombinedRow(const QString& date, const QString& time, const QStringList& values) {
        QStringList columns = {QStringLiteral("Fecha"), QStringLiteral("Hora")};
        // The table holds ISO dates, while the callers and the printed report use day/month/year.
        QVariantList bound = {TDatabase::dateToIso(date), time};
        for (int n = 1; n <= 2; ++n) {
            for (int k = 0; k < 7; ++k) {
                // Names such as V_medido(Ins1) contain parentheses, so they must be quoted to be
                // read as column names.
                columns << TDatabase::quotedIdentifier(TDatabase::combinedColumns(n).at(k));
                bound << values.value((n - 1) * 7 + k, QStringLiteral("0"));
            }
        }
        // One placeholder for each column, built from the same list, so names, marks and bound
        // values stay equal in number: 2 + 2 × 7 = 16.
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        m_app->database.exec(QStringLiteral("INSERT INTO Combinada (%1) VALUES (%2)")
                                 .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                             bound);
    }
    // With the default name, every print in a test goes to the same path and replaces the one
    // before, so read a PDF before printing the next.
    QString pdfPath(const QString& name = QStringLiteral("informe.pdf")) {
        return m_dir.filePath(name);
    }
    // Prints the instrument window's report through its preview's "Guardar PDF…".
    QString printFromWindow(TFormaBase* w, const QString& path) {
        ScopedPdfPathHook file([&path](const QString&) { return path; });
        bool shown = false;
        PreviewHook hook([&](ReportPreview& preview) {
            shown = true;
            QVERIFY(preview.savePdf());
        });
        w->BotonImpre->click();
        return shown ? path : QString();
    }

private slots:
    // Runs before every test and again before every data row. The configuration is indexed by
    // instrument number, starting at 1. The titles set here come back in the combined column
    // headings, such as "(Horno 1)".
    void init() {
        m_app = std::make_unique<TestAppContext>(2);
        m_app->model.ArrayConfig[1].Titulo = QStringLiteral("Horno 1");
        m_app->model.ArrayConfig[2].Titulo = QStringLiteral("Horno 2");
        openTemplateCopy(m_app->database, m_dir.path());
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1200, 800);
    }
    void cleanup() {
        // The order matters: the windows go first, then the objects waiting for deferred deletion,
        // and only then the context and database they may still use.
        m_area.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app.reset();
        // The folder outlives the single test. A PDF left by the "accepted" row would make the
        // "declined" row find a file it did not write.
        for (const QString& f : QDir(m_dir.path()).entryList({QStringLiteral("*.pdf")}))
            QFile::remove(m_dir.filePath(f));
    }

    void instrumentReportPagesBandsAndRows() {
        addRows(1, 120);
        TFormaImpre report(m_app->database);
        // Only the first line of the query is used; the second one is not valid SQL and would make
        // the query fail if it were passed on.
        report.fill(QStringLiteral("SELECT * FROM Instrumento1\nignored line"),
                    QStringLiteral("Datos adquiridos de: Horno 1"));
        QCOMPARE(report.sql(), QStringLiteral("SELECT * FROM Instrumento1"));
        const QString path = pdfPath();
        // A positive result from print() means that something was painted, which is the bool the
        // writer expects.
        QVERIFY(writePdfFile(path, [&](QPrinter& p) { return report.print(p) > 0; }).isEmpty());
        const QStringList pages = pdfPages(path);
        const BandedReport& layout = report.report();
        QCOMPARE(pages.size(), layout.pageCount(120));
        // With three pages or more, the loop sees a first page, a full middle page and a last
        // page, whose row counts follow different rules.
        QVERIFY(pages.size() >= 3);
        const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        QStringList times;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QString& page = pages.at(i);
            // Page header on every page, the title band on the first only.
            QCOMPARE(page.count(QStringLiteral("Datos adquiridos de: Horno 1")), i == 0 ? 2 : 1);
            // The labels are plain UTF-8 bytes, so they go through fromUtf8 to keep the accent in
            // "Día".
            for (const char* label :
                 {"Día", "Hora", "Partida", "Valor medido", "Set point", "Alarma 1", "Alarma 4"})
                QVERIFY2(page.contains(QString::fromUtf8(label)), label);
            QVERIFY(page.contains(QStringLiteral("Impressao o dia: ") + today));
            // The number must end its line, so "Página: 12" is not taken for page 1. The multiline
            // option lets $ match at the end of any line, not just at the end of the page.
            QVERIFY2(QRegularExpression(QStringLiteral("Página:\\s+%1\\s*$").arg(i + 1),
                                        QRegularExpression::MultilineOption)
                         .match(page)
                         .hasMatch(),
                     qPrintable(page.right(200)));
            QVERIFY(!page.contains(QStringLiteral("777"))); // the output power
            const QStringList lines = detailLines(page, QStringLiteral("02/03/2024"));
            // The first page has less room because of the title band. A later page holds either
            // its full count or what is left: if its first row were 90, the 120 rows would leave
            // 30 for it.
            QCOMPARE(lines.size(), i == 0
                                       ? layout.rowsOnPage(1)
                                       : std::min<qsizetype>(layout.rowsOnPage(2),
                                                             120 - layout.firstRowOf(int(i) + 1)));
            // Splitting at single spaces works because the line was simplified and no value in
            // these rows contains a space.
            for (const QString& line : lines) {
                const QStringList parts = line.split(QLatin1Char(' '));
                QCOMPARE(parts.size(), 8); // date, time, value, set point, four alarms
                times << parts.at(1);
                // The time has just been appended, so the size less one is the row number counted
                // over all pages: the first line of the report gives v0.
                QCOMPARE(parts.at(2), QStringLiteral("v%1").arg(times.size() - 1));
                QCOMPARE(parts.mid(3), (QStringList{"20.5", "a1", "a2", "a3", "a4"}));
            }
        }
        QStringList expected;
        for (int i = 0; i < 120; ++i)
            expected << timeOf(i);
        // Comparing the whole list in order catches a row lost, repeated or swapped at a page
        // break, which the counts for each page could miss.
        QCOMPARE(times, expected);
    }

    void emptyTableGivesNoPageAndNoPreview() {
        TFormaImpre report(m_app->database);
        report.fill(QStringLiteral("SELECT * FROM Instrumento1"), QStringLiteral("Datos"));
        const QString path = pdfPath();
        // Starts as true, so the check below passes only if the writer really sets it to false. No
        // rows is not an error: the returned text stays empty.
        bool painted = true;
        QVERIFY(writePdfFile(
                    path, [&](QPrinter& p) { return report.print(p) > 0; }, &painted)
                    .isEmpty());
        QVERIFY(!painted);
        QVERIFY(!QFile::exists(path));

        // The same empty table, now through the window: here the user is told, and the preview is
        // never created for the hook to receive.
        TFormaBase* w =
            TFormaBase::open(m_app->context, 1, QStringLiteral("Horno 1"), m_area.get());
        MessageBoxRecorder boxes;
        bool shown = false;
        PreviewHook hook([&](ReportPreview&) { shown = true; });
        w->BotonImpre->click();
        QVERIFY(!shown);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("La tabla no tiene datos para imprimir."));
    }

    void fontsResolveToTheRequestedOrMetricCompatibleFamilies() {
        // Each report is a temporary that dies at the end of its statement, so its layout is
        // copied into a value and not bound by reference.
        const BandedReport instrument = TFormaImpre(m_app->database).report();
        const BandedReport combined = TFormaImpreComb(m_app->database).report();
        const QStringList serif{QStringLiteral("Times New Roman"),
                                QStringLiteral("Liberation Serif")};
        const QStringList sans{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
        // QFontInfo gives the family the system really uses, while QFont would just repeat the
        // name asked for. The Liberation families have the same character widths as the ones they
        // stand in for, so the columns keep their fit.
        for (const QFont& f : {instrument.titleFont, instrument.headerFont, instrument.detailFont,
                               combined.titleFont})
            QVERIFY2(serif.contains(QFontInfo(f).family()), qPrintable(QFontInfo(f).family()));
        for (const QFont& f : {combined.headerFont, combined.detailFont})
            QVERIFY2(sans.contains(QFontInfo(f).family()), qPrintable(QFontInfo(f).family()));
        QVERIFY(instrument.titleFont.bold() && instrument.titleFont.italic() &&
                instrument.titleFont.underline());
        QCOMPARE(instrument.titleFont.pointSizeF(), 26.0);
        QCOMPARE(instrument.titleColour, QColor(0, 0, 128));
    }

    void missingTableFailsBeforeAnyPreview() {
        TFormaImpre report(m_app->database);
        // The error comes from fill(), before anything is painted, so a caller never reaches the
        // point of showing an empty preview.
        QVERIFY_THROWS_EXCEPTION(
            TDatabaseError,
            report.fill(QStringLiteral("SELECT * FROM Instrumento99"), QStringLiteral("x")));
    }

    void windowPreviewShowsPagesAndSavesThePdf() {
        addRows(1, 100);
        TFormaBase* w =
            TFormaBase::open(m_app->context, 1, QStringLiteral("Horno 1"), m_area.get());
        const QString path = pdfPath();
        // A failing QCOMPARE executes a bare return, which does not compile in a lambda that
        // returns a QString. The inner lambda returns nothing and is called on the spot, so a
        // wrong name is recorded as a failure and the path is still handed back.
        ScopedPdfPathHook file([&path](const QString& name) {
            // A name any file system takes: no ':' for a FAT stick.
            [&] { QCOMPARE(name, QStringLiteral("Datos adquiridos de Horno 1")); }();
            return path;
        });
        // The checks inside the hook say nothing if the hook is never called; this flag turns that
        // case into a failure.
        bool shown = false;
        PreviewHook hook([&](ReportPreview& preview) {
            shown = true;
            QCOMPARE(preview.currentPage(), 1);
            // The first page is already drawn at this point, without waiting for the rest of the
            // rows.
            QVERIFY(!preview.Hoja->pixmap().isNull());
            // Rows go on being read while the preview is up. The wait runs the event loop until
            // that is done, since the row total and the page count are final only then.
            QTRY_VERIFY(preview.readingDone());
            QCOMPARE(preview.rowsRead(), qint64(100));
            QCOMPARE(preview.Paginas->text(), QStringLiteral("de %1").arg(preview.pageCount()));
            preview.BotonSiguiente->click();
            QCOMPARE(preview.currentPage(), 2);
            preview.BotonUltima->click();
            QCOMPARE(preview.currentPage(), preview.pageCount());
            preview.BotonSiguiente->click(); // stays on the last page
            QCOMPARE(preview.currentPage(), preview.pageCount());
            preview.BotonPrimera->click();
            QCOMPARE(preview.currentPage(), 1);
            preview.resize(1000, 760);
            preview.show();
            // These images are kept for a person to look at; no check depends on them.
            QDir().mkpath(QStringLiteral("/tmp/shots"));
            preview.grab().save(QStringLiteral("/tmp/shots/report_preview.png"));
            preview.pageImage(1, 1.0).save(QStringLiteral("/tmp/shots/report_page.png"));
            QVERIFY(preview.savePdf());
        });
        w->BotonImpre->click();
        QVERIFY(shown);
        const QStringList pages = pdfPages(path);
        // The expected page count comes from a separate report object given the same number of
        // rows, so the preview is not compared with itself.
        QCOMPARE(pages.size(), TFormaImpre(m_app->database).report().pageCount(100));
        QVERIFY(pages.first().contains(QStringLiteral("v0")));
        // Rows are numbered from 0, so v99 is the last of the hundred and belongs on the last
        // page.
        QVERIFY(pages.last().contains(QStringLiteral("v99")));
    }

    void noPrinterOffersThePdf_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("accepted") << int(QMessageBox::Yes) << true;
        QTest::newRow("declined") << int(QMessageBox::No) << false;
    }
    void noPrinterOffersThePdf() {
        QFETCH(int, answer);
        QFETCH(bool, written);
        addRows(1, 10);
        TFormaBase* w =
            TFormaBase::open(m_app->context, 1, QStringLiteral("Horno 1"), m_area.get());
        const QString path = pdfPath();
        ScopedPdfPathHook file([&path](const QString&) { return path; });
        // Forces the answer to be "no printer", so the test behaves alike on machines with and
        // without one.
        ScopedPrinterPresence none(false);
        MessageBoxRecorder boxes(static_cast<QMessageBox::StandardButton>(answer));
        // Presses print, not save: the PDF can be written here only by way of the offer.
        PreviewHook hook([](ReportPreview& preview) { preview.BotonImprimir->click(); });
        w->BotonImpre->click();
        // One box in both rows: after a yes the file is written without a further message, and
        // after a no nothing else is said.
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].text.startsWith(QStringLiteral("No hay ninguna impresora instalada.")));
        QCOMPARE(QFile::exists(path), written);
        // v9 is the last of the ten rows, so finding it shows that the reading reached the end of
        // the table.
        if (written) QVERIFY(pdfText(path).contains(QStringLiteral("v9")));
    }

    void unwritablePdfPathIsReportedAndLeavesNothing() {
        addRows(1, 10);
        TFormaBase* w =
            TFormaBase::open(m_app->context, 1, QStringLiteral("Horno 1"), m_area.get());
        // The parent folders do not exist, and the writer is expected not to create them.
        const QString path = m_dir.filePath(QStringLiteral("no/such/folder/informe.pdf"));
        ScopedPdfPathHook file([&path](const QString&) { return path; });
        MessageBoxRecorder boxes;
        PreviewHook hook([](ReportPreview& preview) { QVERIFY(!preview.savePdf()); });
        w->BotonImpre->click();
        // The preview reports the failure once; neither it nor the window adds a second box when
        // savePdf() returns false.
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].text.startsWith(QStringLiteral("No se puede escribir el archivo: ")));
        QVERIFY(!QFile::exists(path));
    }

    void tableEmptiedDuringThePreviewPrintsWhatWasRead() {
        addRows(1, 200);
        TFormaBase* w =
            TFormaBase::open(m_app->context, 1, QStringLiteral("Horno 1"), m_area.get());
        const QString path = pdfPath();
        ScopedPdfPathHook file([&path](const QString&) { return path; });
        PreviewHook hook([&](ReportPreview& preview) {
            // The rows must all be in memory before the table is emptied; deleting earlier would
            // leave a shorter report and test something else.
            QTRY_VERIFY(preview.readingDone());
            m_app->database.deleteInstrumentRows(1);
            // The table has no rows by now, so whatever reaches the PDF comes from what the
            // preview had already read.
            QVERIFY(preview.savePdf());
        });
        w->BotonImpre->click();
        const QString text = pdfText(path);
        QVERIFY(text.contains(QStringLiteral("v0 ")));
        // The trailing space makes the whole value match, so a longer number that merely begins
        // the same way would not do.
        QVERIFY(text.contains(QStringLiteral("v199 ")));
    }

    void combinedReportPrintsTheFilteredRowsInGridOrder() {
        // Set before the window is built, because the columns it shows follow these flags; the set
        // point then comes after the two measured values.
        m_app->model.Gcombinada[2].SetPointT = true;
        // Measured values of instrument 1 and 2, set point of 2.
        addCombinedRow(QStringLiteral("01/03/2024"), QStringLiteral("10:00:00"),
                       {"11", "0", "0", "0", "0", "0", "0", "21", "5"});
        // Set point 7 makes this the one row the filter leaves out.
        addCombinedRow(QStringLiteral("01/03/2024"), QStringLiteral("10:00:01"),
                       {"12", "0", "0", "0", "0", "0", "0", "22", "7"});
        addCombinedRow(QStringLiteral("01/03/2024"), QStringLiteral("10:00:02"),
                       {"13", "0", "0", "0", "0", "0", "0", "23", "5"});
        addCombinedRow(QStringLiteral("02/03/2024"), QStringLiteral("09:00:00"),
                       {"14", "0", "0", "0", "0", "0", "0", "24", "5"});
        TFormaTablaComb w(m_app->context);
        // These are the names of the database columns, which setFilter() and setOrder() take, not
        // the headings shown to the user.
        QCOMPARE(w.Tabla->columnNames(), (QStringList{"Id", "Fecha", "Hora", "V_medido(Ins1)",
                                                      "V_medido(Ins2)", "SP(Ins2)"}));
        // Filtered on the set point 5 of instrument 2, then ordered by time
        // descending is not offered; filter alone keeps key order.
        w.Tabla->setFilter(QStringLiteral("SP(Ins2)"), QStringLiteral("5"));
        const QString path = pdfPath();
        ScopedPdfPathHook file([&path](const QString& name) {
            [&] { QCOMPARE(name, QStringLiteral("instrumentos")); }();
            return path;
        });
        PreviewHook hook([](ReportPreview& preview) { QVERIFY(preview.savePdf()); });
        w.BotonImpreClick();
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), 1);
        const QString& page = pages.first();
        // Once in the page header and once in the title band, as on the first page of the
        // instrument report.
        QCOMPARE(page.count(QStringLiteral("Tabla combinada")), 2);
        QVERIFY(page.contains(QStringLiteral("Impreso el día:")));
        QVERIFY(page.contains(QStringLiteral("Dia")));
        // Detail lines begin with the key here, so the pattern is a number and a space instead of
        // a date.
        const QStringList lines = detailLines(page, QStringLiteral("\\d+ "));
        // Keys 1, 3 and 4 remain, each followed by the measured values of instruments 1 and 2 and
        // the set point of 2. The columns that are switched off hold "0" and must not appear.
        QCOMPARE(lines,
                 (QStringList{"1 01/03/2024 10:00:00 11 21 5", "3 01/03/2024 10:00:02 13 23 5",
                              "4 02/03/2024 09:00:00 14 24 5"}));

        // Ordered by the measured value of instrument 2, descending values
        // first inserted: the order of the grid is the order printed.
        m_app->database.exec(QStringLiteral("UPDATE Combinada SET \"V_medido(Ins2)\" = CASE Id "
                                            "WHEN 1 THEN '9' WHEN 2 THEN '3' WHEN 3 THEN '7' "
                                            "ELSE '1' END"));
        // The update gave keys 1 to 4 the values 9, 3, 7 and 1, so ascending order is 4, 2, 3, 1.
        // Single digits sort alike as text and as numbers. Row 2 is back in the result, so setting
        // an order also ends the earlier filter.
        w.Tabla->setOrder(QStringLiteral("V_medido(Ins2)"));
        w.BotonImpreClick();
        QCOMPARE(detailLines(pdfPages(path).first(), QStringLiteral("\\d+ ")),
                 (QStringList{"4 02/03/2024 09:00:00 14 1 5", "2 01/03/2024 10:00:01 12 3 7",
                              "3 01/03/2024 10:00:02 13 7 5", "1 01/03/2024 10:00:00 11 9 5"}));
    }

    void combinedReportReopenedWithOtherColumnsShowsOnlyThem() {
        // Instrument 1 has measured value 11 and set point 31, instrument 2 has 21 and 41. All
        // four differ, so a printed number shows which column it was taken from.
        addCombinedRow(QStringLiteral("01/03/2024"), QStringLiteral("10:00:00"),
                       {"11", "31", "0", "0", "0", "0", "0", "21", "41"});
        const QString path = pdfPath();
        ScopedPdfPathHook file([&path](const QString&) { return path; });
        PreviewHook hook([](ReportPreview& preview) { QVERIFY(preview.savePdf()); });
        // A heading is the configured name of the quantity followed by the instrument's title in
        // parentheses.
        const QString vm1 = m_app->model.Avanzadas1[1].NombreVA + QStringLiteral("(Horno 1)");
        const QString sp2 = m_app->model.Avanzadas1[2].NombreSP + QStringLiteral("(Horno 2)");
        {
            // This window is closed by the end of the block, so the second print comes from a new
            // one built after the flags have changed.
            TFormaTablaComb w(m_app->context);
            w.BotonImpreClick();
        }
        QString page = pdfPages(path).first();
        QVERIFY2(page.contains(vm1), qPrintable(page));
        QVERIFY(!page.contains(sp2));
        m_app->model.Gcombinada[1].ValorMedidoT = false;
        m_app->model.Gcombinada[2].ValorMedidoT = false;
        m_app->model.Gcombinada[2].SetPointT = true;
        TFormaTablaComb w(m_app->context);
        w.BotonImpreClick();
        page = pdfPages(path).first();
        QVERIFY(page.contains(sp2));
        QVERIFY(!page.contains(vm1));
        // Only 41 may follow the time: both measured values are now off, and the set point of
        // instrument 1 was never switched on.
        QCOMPARE(detailLines(page, QStringLiteral("\\d+ ")),
                 QStringList{QStringLiteral("1 01/03/2024 10:00:00 41")});
    }

    // Every column of three instruments: too wide for one sheet even at the
    // smallest font, so each row page goes on over further sheets, each with
    // Id, Dia and Hora again; the placement of the first sheet is unchanged.
    void manyCombinedColumnsGoOnOverFurtherSheets() {
        // init() prepared two instruments. That context is released before one with three is built
        // and a database copy is opened in the same folder.
        m_app.reset();
        m_app = std::make_unique<TestAppContext>(3);
        openTemplateCopy(m_app->database, m_dir.path());
        QStringList fields{QStringLiteral("Fecha"), QStringLiteral("Hora")};
        // Already in ISO form, since this row does not go through addCombinedRow.
        QVariantList values{QStringLiteral("2024-03-01"), QStringLiteral("10:00:00")};
        QStringList third; // the values of instrument 3
        for (int n = 1; n <= 3; ++n) {
            m_app->model.ArrayConfig[static_cast<std::size_t>(n)].Titulo =
                QStringLiteral("Horno %1").arg(n);
            TGcombinada& g = m_app->model.Gcombinada[static_cast<std::size_t>(n)];
            g.ValorMedidoT = g.SetPointT = g.PotenciaT = g.Alarma1T = g.Alarma2T = g.Alarma3T =
                g.Alarma4T = true;
            for (int k = 0; k < 7; ++k) {
                fields << TDatabase::quotedIdentifier(TDatabase::combinedColumns(n).at(k));
                // Instrument and position form the number, so instrument 3 at position 4 gives
                // 34.5. The 21 values are all different, and each can be searched for on its own.
                values << QStringLiteral("%1%2.5").arg(n).arg(k);
                if (n == 3) third << values.last().toString();
            }
        }
        QStringList marks;
        for (qsizetype i = 0; i < fields.size(); ++i)
            marks << QStringLiteral("?");
        m_app->database.exec(QStringLiteral("INSERT INTO Combinada (%1) VALUES (%2)")
                                 .arg(fields.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                             values);

        TFormaImpreComb report(m_app->database);
        // Serves only as the source of column names and headings; the report is filled directly,
        // without a preview.
        TFormaTablaComb w(m_app->context);
        QStringList titles;
        for (int c = 0; c < w.Tabla->columnCount(); ++c)
            titles << w.Tabla->headerData(c, Qt::Horizontal).toString();
        report.fill(w.Tabla->columnNames(), titles,
                    QStringLiteral("SELECT * FROM Combinada ORDER BY Id"), {},
                    QStringLiteral("Tabla combinada"));
        // The first three headings belong to the fixed columns Id, Dia and Hora, so the labels
        // begin with the fourth.
        QCOMPARE(report.labels(), titles.mid(3));
        const QList<ReportColumn>& columns = report.report().columns;
        QCOMPARE(columns.size(), 3 + 21);
        QCOMPARE(columns.at(3).x, 145.0);
        // Starts at 4 because each column is placed from the one before it: a column at 145 with
        // width 100 puts the next one at 255. Its detail text is placed at its middle, 195.
        for (qsizetype c = 4; c < columns.size(); ++c) {
            QCOMPARE(columns.at(c).x, columns.at(c - 1).x + columns.at(c - 1).width + 10);
            QCOMPARE(columns.at(c).detailX, columns.at(c).x + columns.at(c).width / 2);
        }
        const BandedReport::ColumnLayout layout = report.report().columnLayout();
        QCOMPARE(layout.scale, 1.0); // too wide for 7 pt: full size over sheets
        QVERIFY(layout.sheets.size() >= 2);
        // With no shift, the first sheet draws its columns exactly where the design puts them.
        QCOMPARE(layout.sheets.first().shift, 0.0);

        const QString path = pdfPath();
        QVERIFY(writePdfFile(path, [&](QPrinter& p) { return report.print(p) > 0; }).isEmpty());
        QDir().mkpath(QStringLiteral("/tmp/shots"));
        // QFile::copy does not overwrite, so the copy of an earlier run has to go first. The copy
        // is for viewing only.
        QFile::remove(QStringLiteral("/tmp/shots/informe_combinado_3.pdf"));
        QFile::copy(path, QStringLiteral("/tmp/shots/informe_combinado_3.pdf"));
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), int(layout.sheets.size())); // one row page
        // A value may be on any sheet, so the search goes over all of them together.
        const QString text = pages.join(QLatin1Char('\n'));
        for (const QString& title : titles.mid(3))
            QVERIFY2(text.contains(title), qPrintable(title));
        for (const QString& value : third)
            QVERIFY2(text.contains(value), qPrintable(value));
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QString& page = pages.at(i);
            QVERIFY(page.contains(QStringLiteral("Dia")));
            QVERIFY(page.contains(QStringLiteral("Hora")));
            QCOMPARE(page.count(QStringLiteral("Tabla combinada")), 2); // sheets of row page 1
            // The row on every sheet starts with its key, date and time.
            QCOMPARE(detailLines(page, QStringLiteral("1\\s+01/03/2024\\s+10:00:00\\s")).size(), 1);
            // The printed number runs on over the sheets, even though they all belong to the same
            // row page.
            QVERIFY(QRegularExpression(QStringLiteral("Página:\\s+%1\\s*$").arg(i + 1),
                                       QRegularExpression::MultilineOption)
                        .match(page)
                        .hasMatch());
        }
        // Each value is printed once, on the sheet of its column.
        for (const QString& value : third)
            QCOMPARE(text.count(QLatin1Char(' ') + value), 1);
    }

    // The rule on plain columns of known widths: fits as designed, fits at a
    // smaller font no smaller than the minimum, or goes on over sheets.
    void columnsFitShrinkOrGoOnOverSheets_data() {
        QTest::addColumn<int>("own");       // columns after the three repeated ones
        QTest::addColumn<bool>("shrunk");   // a smaller font on one sheet
        QTest::addColumn<QList<int>>("sheetSizes");
        // The sizes include the three repeated columns, so three own columns make a sheet of six.
        QTest::newRow("fits") << 3 << false << QList<int>{6};
        QTest::newRow("fits at a smaller font") << 9 << true << QList<int>{12};
        // Each sheet spends three places on the repeated columns, so 10, 10 and 9 carry 7 + 7 + 6
        // = 20 own columns.
        QTest::newRow("three sheets") << 20 << false << QList<int>{10, 10, 9};
    }
    void columnsFitShrinkOrGoOnOverSheets() {
        QFETCH(int, own);
        QFETCH(bool, shrunk);
        QFETCH(QList<int>, sheetSizes);
        BandedReport report;
        report.repeatedColumns = 3;
        report.columns = {{QStringLiteral("Id"), 8, 25, -1},
                          {QStringLiteral("Dia"), 32, 63, -1},
                          {QStringLiteral("Hora"), 96, 49, -1}};
        // Own columns are 100 wide and 10 apart. Their right edge is at 465 for three of them,
        // 1125 for nine and 2335 for twenty, which leads to the three outcomes.
        for (int c = 0; c < own; ++c)
            report.columns.append({QStringLiteral("C%1").arg(c), 145.0 + c * 110, 100, -1});
        const BandedReport::ColumnLayout layout = report.columnLayout();
        QList<int> sizes;
        for (const BandedReport::ColumnSheet& sheet : layout.sheets) {
            sizes << int(sheet.columns.size());
            // The repeated columns lead every sheet, so the first own column of a sheet is found
            // at position 3. On the second of three sheets that is C7, at 145 + 7 × 110 = 915, and
            // the shift must be 770 to bring it back to 145.
            QCOMPARE(sheet.columns.mid(0, 3), (QList<int>{0, 1, 2}));
            // The sheet's own columns start where the first one does.
            QCOMPARE(report.columns.at(sheet.columns.at(3)).x - sheet.shift, 145.0);
        }
        QCOMPARE(sizes, sheetSizes);
        const double points = report.detailFont.pointSizeF() * layout.scale;
        // The scale drops below 1 only when that saves a second sheet; once several sheets are
        // needed, the text stays at full size.
        QCOMPARE(layout.scale < 1, shrunk);
        QVERIFY(points >= BandedReport::MinimumPoints);
        // Sheets follow their row page: 40 rows, two row pages.
        const int sheets = int(sizes.size());
        // Every row page takes as many printed pages as there are sheets: two row pages on three
        // sheets make six.
        QCOMPARE(report.pageCount(40), 2 * sheets);
        // All sheets of the first row page begin at row 0, the last one included. The next printed
        // page starts the second row page, after the rows that fitted on the first. With three
        // sheets these are pages 3 and 4.
        QCOMPARE(report.firstRowOf(sheets), qint64(0));
        QCOMPARE(report.firstRowOf(sheets + 1), qint64(report.rowsOnPage(1)));
    }

    // A report that fits is drawn as designed: one sheet at full size.
    void instrumentReportStaysOneSheet() {
        // No fill() is needed: the columns of this report are already in place once it is
        // constructed.
        TFormaImpre report(m_app->database);
        const BandedReport::ColumnLayout layout = report.report().columnLayout();
        QCOMPARE(layout.sheets.size(), 1);
        QCOMPARE(layout.scale, 1.0);
        QCOMPARE(layout.sheets.first().columns.size(), report.report().columns.size());
    }
};

// QTEST_MAIN creates the application object before the test object, so the widgets built in init()
// have one to run under.
QTEST_MAIN(TestReports)
#include "test_reports.moc"
