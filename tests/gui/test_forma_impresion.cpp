// The chart print dialog, offscreen, printing the instrument chart and the
// combined chart into PDF files that pdftotext and pdfinfo read back: the page
// count and the page texts, the extra title line of every sheet and the title
// restored after, the orientation of each choice and of the printer after,
// cancelling before and during a run, a zoomed chart, the print resolution,
// a "Desde" that is no number reaching the general error handler, and the
// PDF offered when no printer is installed.
#include "app/widgets/movira_application.h"
#include "charts/chart_time.h"
#include "charts/widgets/forma_graf_tab_com.h"
#include "charts/widgets/forma_impresion.h"
#include "charts/widgets/graf_form.h"
#include "gui/print_output.h"
#include "storage/database.h"
#include "support/gui/chart_parts.h"
#include "support/gui/message_box_recorder.h"
#include "support/recorded_database.h"
#include "support/test_app_context.h"
#include "tables/widgets/forma_tabla_comb.h"
#include "touch/widgets/edit_kbr.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcustomplot.h>

#include <functional>
#include <memory>

namespace {

constexpr int Instruments = 2;

// What a tool of poppler prints for a file; empty when it is missing.
QString runTool(const QString& tool, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) return {};
    QProcess p;
    p.start(exe, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool havePoppler() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

// The text of page `page` of a PDF.
QString pdfText(const QString& path, int page) {
    const QString n = QString::number(page);
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), n, QStringLiteral("-l"), n, path, QStringLiteral("-")});
}

// Whether each page of a PDF is wider than high, in page order.
QList<bool> pdfLandscape(const QString& path) {
    const QString info =
        runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                            QStringLiteral("-l"), QStringLiteral("1000"), path});
    QList<bool> pages;
    static const QRegularExpression size(
        QStringLiteral(R"(Page\s+\d+\s+size:\s+([\d.]+)\s+x\s+([\d.]+))"));
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        pages << (m.captured(1).toDouble() > m.captured(2).toDouble());
    }
    return pages;
}

// The height of the first word `word` on page 1 (pdftotext's word boxes).
double wordHeight(const QString& path, const QString& word) {
    const QString html =
        runTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                 QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    const QRegularExpression box(QStringLiteral(R"RX(yMin="([\d.]+)"[^>]*yMax="([\d.]+)">%1<)RX")
                                     .arg(QRegularExpression::escape(word)));
    const auto m = box.match(html);
    return m.hasMatch() ? m.captured(2).toDouble() - m.captured(1).toDouble() : 0.0;
}

// The times of day printed on page 1 (the time axis' labels), in seconds.
QList<int> printedTimes(const QString& path) {
    QList<int> times;
    static const QRegularExpression time(QStringLiteral(R"(\b(\d\d):(\d\d):(\d\d)\b)"));
    for (auto it = time.globalMatch(pdfText(path, 1)); it.hasNext();) {
        const auto m = it.next();
        times << m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
    }
    return times;
}

enum class Choice { Todas, Actual, Parcial };

} // namespace

Q_DECLARE_METATYPE(Choice)

class TestFormaImpresion : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TestAppContext> m_app;
    std::unique_ptr<QMdiArea> m_area;
    int m_files = 0;

    InstrumentModel& model() { return m_app->model; }
    WindowRegistry& windows() { return m_app->windows; }

    // count readings of instrument n a minute apart from 06/05/2024 10:00:07.
    void fill(int n, int count) {
        m_app->database.database().transaction();
        for (int i = 0; i < count; ++i)
            m_app->database.exec(
                QStringLiteral("INSERT INTO %1 (Fecha, Hora, Valor_medido, Set_point, Potencia, "
                               "Alarma_1, Alarma_2, Alarma_3, Alarma_4) VALUES "
                               "(?,?,?,?,?,?,?,?,?)")
                    .arg(TDatabase::instrumentTable(n)),
                {QStringLiteral("2024-05-06"), chartTimeText(36007 + i * 60),
                 QString::number(100 + i), QStringLiteral("300"), QString::number(i % 100),
                 i % 2 ? QStringLiteral("100") : QStringLiteral("0"), QStringLiteral("0"),
                 QStringLiteral("100"), QStringLiteral("0")});
        m_app->database.database().commit();
    }

    // count combined rows a minute apart: measured values 100 + i and 200 + i.
    void fillCombined(int count) {
        m_app->database.database().transaction();
        for (int i = 0; i < count; ++i) {
            QStringList columns = {QStringLiteral("Fecha"), QStringLiteral("Hora")};
            QVariantList bound = {QStringLiteral("2024-05-06"), chartTimeText(36007 + i * 60)};
            QStringList marks = {QStringLiteral("?"), QStringLiteral("?")};
            for (int n = 1; n <= Instruments; ++n) {
                for (int k = 0; k < 7; ++k) {
                    columns << TDatabase::quotedIdentifier(TDatabase::combinedColumns(n).at(k));
                    bound << (k == 0 ? QString::number(n * 100 + i) : QStringLiteral("0"));
                    marks << QStringLiteral("?");
                }
            }
            m_app->database.exec(
                QStringLiteral("INSERT INTO Combinada (%1) VALUES (%2)")
                    .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                bound);
        }
        m_app->database.database().commit();
    }

    TGrafForm* openChart(int n) {
        TGrafForm* form =
            TGrafForm::open(m_app->context, n, QStringLiteral("Horno %1").arg(n), m_area.get());
        QElapsedTimer t;
        t.start();
        while (form->loading() && t.elapsed() < 10000)
            QTest::qWait(5);
        return form;
    }

    QString newPdfPath() { return m_dir.filePath(QStringLiteral("print%1.pdf").arg(++m_files)); }

    // Presses "Imprimir" of window (which shows the dialog modally) and runs
    // inside() in the dialog; a dialog still open after it is cancelled, so
    // that a failing check never hangs the test. Returns the dialog's result.
    int printFrom(QWidget* window, const std::function<void(TFormaImpresion&)>& inside) {
        QTimer::singleShot(0, this, [window, inside] {
            TFormaImpresion& d = TFormaImpresion::instance(window);
            QVERIFY(d.isVisible());
            inside(d);
            if (d.isVisible()) d.BotonCancelar->click();
        });
        if (auto* chart = qobject_cast<TGrafForm*>(window))
            ChartParts(chart).BotonImprimir->click();
        else if (auto* combined = qobject_cast<TFormaGrafTabCom*>(window))
            ChartParts(combined).BotonImprimir->click();
        return TFormaImpresion::instance(window).result();
    }

    // The dialog's printer set to write path, in orientation.
    static void toPdf(TFormaImpresion& d, const QString& path,
                      QPageLayout::Orientation orientation = QPageLayout::Portrait) {
        d.printer().setOutputFormat(QPrinter::PdfFormat);
        d.printer().setOutputFileName(path);
        d.printer().setPageOrientation(orientation);
    }

    static void choose(TFormaImpresion& d, Choice choice, const QString& from = {},
                       const QString& to = {}) {
        switch (choice) {
        case Choice::Todas:
            d.RadioTodas->click();
            break;
        case Choice::Actual:
            d.RadioActual->click();
            break;
        case Choice::Parcial:
            d.RadioParcial->click();
            d.EditDesde->setText(from);
            d.EditHasta->setText(to);
            break;
        }
    }

private slots:
    void initTestCase() {
        MoviraApplication::setFonts();
        MoviraApplication::setNumberFormat();
        QDir().mkpath(QStringLiteral("/tmp/shots"));
    }
    void init() {
        m_app = std::make_unique<TestAppContext>(Instruments);
        openTemplateCopy(m_app->database, m_dir.path());
        for (int n = 1; n <= Instruments; ++n) {
            model().ArrayConfig[std::size_t(n)].Titulo = QStringLiteral("Horno %1").arg(n);
            // Ten-minute pages.
            model().Gindividual[std::size_t(n)].dias = QStringLiteral("00");
            fill(n, 60);
        }
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1000, 700);
        m_area->show();
    }
    void cleanup() {
        m_area.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app.reset();
    }

    void eitherChartPrintsOneMarkedSheet_data();
    void eitherChartPrintsOneMarkedSheet();
    void pageChoices_data();
    void pageChoices();
    void cancelWithoutPrintingKeepsThisChartsTitle();
    void cancelDuringPartialStopsAfterThePageBeingPrinted();
    void zoomedChartPrintsZoomed();
    void resolutionScalesTextAndStaysWithItsChart();
    void pageNumberChecks_data();
    void pageNumberChecks();
    void desdeNotANumberReachesTheErrorHandler();
    void noPrinterOffersPdf_data();
    void noPrinterOffersPdf();
    void pdfButtonWritesOneFileForSeveralPages();
    void pictures();
};

// Any chart: "(1)", "Desde" and "Hasta" 1, "Todas" prints one sheet whose
// title has the extra line "1)", and the title is back afterwards.
void TestFormaImpresion::eitherChartPrintsOneMarkedSheet_data() {
    QTest::addColumn<bool>("combined");
    QTest::newRow("instrument chart") << false;
    QTest::newRow("combined chart") << true;
}

void TestFormaImpresion::eitherChartPrintsOneMarkedSheet() {
    if (!havePoppler()) QSKIP("pdftotext and pdfinfo are needed to read the printed files");
    QFETCH(bool, combined);
    QWidget* window = nullptr;
    QCPTextElement* title = nullptr;
    QString firstLine;
    if (combined) {
        auto* table = new TFormaTablaComb(m_app->context);
        windows().VentanaTablaComb = table;
        m_area->addSubWindow(table)->show();
        fillCombined(20);
        table->BotonGraficoClick();
        auto* chart = qobject_cast<TFormaGrafTabCom*>(windows().VentanaGrafComb.data());
        QVERIFY(chart);
        QTRY_VERIFY_WITH_TIMEOUT(!chart->loading(), 10000);
        window = chart;
        title = ChartParts(chart).ChartTitle;
    } else {
        TGrafForm* chart = openChart(1);
        window = chart;
        title = ChartParts(chart).ChartTitle;
    }
    const QString before = title->text();
    const QString path = newPdfPath();
    QString caption, count, from, to;
    bool rangeEnabled = true, centred = false;
    QString where;
    const int result = printFrom(window, [&](TFormaImpresion& d) {
        caption = d.windowTitle();
        count = d.Label4->text();
        from = d.EditDesde->text();
        to = d.EditHasta->text();
        rangeEnabled = d.EditDesde->isEnabled() || d.EditHasta->isEnabled();
        const QRect g = d.geometry(), a = d.screen()->availableGeometry();
        where = QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                    .arg(g.x())
                    .arg(g.y())
                    .arg(g.width())
                    .arg(g.height())
                    .arg(a.x())
                    .arg(a.y())
                    .arg(a.width())
                    .arg(a.height());
        centred = (g.center() - a.center()).manhattanLength() <= 6; // a frame's pixel or two
        toPdf(d, path);
        choose(d, Choice::Todas);
        d.BotonAceptar->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(caption, QStringLiteral("Impresión: ") + window->windowTitle());
    QCOMPARE(count, QStringLiteral("(1)"));
    QCOMPARE(from, QStringLiteral("1"));
    QCOMPARE(to, QStringLiteral("1"));
    QVERIFY(!rangeEnabled);
    QVERIFY2(centred, qPrintable(where));
    QCOMPARE(pdfLandscape(path).size(), 1);
    const QStringList lines = before.split(QLatin1Char('\n'));
    const QString printed = pdfText(path, 1);
    QVERIFY2(printed.contains(lines.join(QLatin1Char('\n')) + QStringLiteral("\n1)\n")),
             qPrintable(printed));
    QCOMPARE(title->text(), before);
    // The dialog lets go of the chart once closed.
    QVERIFY(!TFormaImpresion::instance(window).GraficoAImprimir);
}

// Which sheets each choice prints, in which orientation, and the printer's
// orientation after the print.
void TestFormaImpresion::pageChoices_data() {
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("landscapePrinter");
    QTest::addColumn<QList<bool>>("landscapeSheets");
    const bool P = false, L = true;
    QTest::newRow("Todas, portrait") << Choice::Todas << ""
                                     << "" << P << QList<bool>{false};
    QTest::newRow("Todas, landscape") << Choice::Todas << ""
                                      << "" << L << QList<bool>{true};
    QTest::newRow("Página actual, portrait") << Choice::Actual << ""
                                             << "" << P << QList<bool>{false};
    QTest::newRow("Página actual, landscape") << Choice::Actual << ""
                                              << "" << L << QList<bool>{true};
    QTest::newRow("Parcial 2 to 3") << Choice::Parcial << "2"
                                    << "3" << P << QList<bool>{true, true};
    QTest::newRow("Parcial 1 to 3") << Choice::Parcial << "1"
                                    << "3" << P << QList<bool>{true, true, true};
    QTest::newRow("Parcial 0 to 1, page clamped") << Choice::Parcial << "0"
                                                  << "1" << P << QList<bool>{true, true};
    QTest::newRow("Parcial 3 to 2, nothing") << Choice::Parcial << "3"
                                             << "2" << L << QList<bool>{};
}

void TestFormaImpresion::pageChoices() {
    if (!havePoppler()) QSKIP("pdftotext and pdfinfo are needed to read the printed files");
    QFETCH(Choice, choice);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, landscapePrinter);
    const auto orientation = landscapePrinter ? QPageLayout::Landscape : QPageLayout::Portrait;
    QFETCH(QList<bool>, landscapeSheets);
    TGrafForm* chart = openChart(1);
    ChartParts(chart).ChartTitle->setText(QStringLiteral("Horno 1\nSegunda línea"));
    const QString path = newPdfPath();
    QPageLayout::Orientation after = QPageLayout::Portrait;
    int gauge = -1;
    const int result = printFrom(chart, [&](TFormaImpresion& d) {
        toPdf(d, path, orientation);
        choose(d, choice, from, to);
        d.BotonAceptar->click();
        after = d.printer().pageLayout().orientation();
        gauge = d.Gauge1->value();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(after, orientation);
    QCOMPARE(gauge, landscapeSheets.size());
    QCOMPARE(ChartParts(chart).ChartTitle->text(), QStringLiteral("Horno 1\nSegunda línea"));
    if (landscapeSheets.isEmpty()) {
        QVERIFY(!QFile::exists(path));
        return;
    }
    QCOMPARE(pdfLandscape(path), landscapeSheets);
    for (int page = 1; page <= landscapeSheets.size(); ++page)
        QVERIFY(pdfText(path, page).contains(QStringLiteral("Horno 1\nSegunda línea\n1)\n")));
}

// "Cancelar" without printing leaves the title of the chart at hand as it is,
// even right after another chart was printed (whose title the dialog kept).
void TestFormaImpresion::cancelWithoutPrintingKeepsThisChartsTitle() {
    TGrafForm* first = openChart(1);
    TGrafForm* second = openChart(2);
    const QString path = newPdfPath();
    QCOMPARE(printFrom(first,
                       [&](TFormaImpresion& d) {
                           toPdf(d, path);
                           d.BotonAceptar->click();
                       }),
             int(QDialog::Accepted));
    QVERIFY(QFile::exists(path));
    QCOMPARE(ChartParts(first).ChartTitle->text(), QStringLiteral("Horno 1"));

    for (const bool escape : {false, true}) {
        int page = 0;
        const int result = printFrom(second, [&](TFormaImpresion& d) {
            if (escape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.BotonCancelar->click();
            page = d.PaginaOriginal;
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(ChartParts(second).ChartTitle->text(), QStringLiteral("Horno 2"));
        QCOMPARE(ChartParts(first).ChartTitle->text(), QStringLiteral("Horno 1"));
        QCOMPARE(page, 1);
    }
}

// "Cancelar" pressed while "Parcial" prints is seen when the run next lets
// events run, after a sheet: the following sheet is the last one.
void TestFormaImpresion::cancelDuringPartialStopsAfterThePageBeingPrinted() {
    if (!havePoppler()) QSKIP("pdfinfo is needed to count the printed sheets");
    TGrafForm* chart = openChart(1);
    const QString path = newPdfPath();
    int sheets = 0;
    QPageLayout::Orientation after = QPageLayout::Landscape;
    const int result = printFrom(chart, [&](TFormaImpresion& d) {
        toPdf(d, path);
        choose(d, Choice::Parcial, QStringLiteral("1"), QStringLiteral("5"));
        const auto c = connect(&d, &TFormaImpresion::pagePrinted, this, [&d, &sheets] {
            // A click queued as a person's would be, seen between two sheets.
            if (++sheets == 1)
                QMetaObject::invokeMethod(d.BotonCancelar, &QPushButton::click,
                                          Qt::QueuedConnection);
        });
        d.BotonAceptar->click();
        disconnect(c);
        after = d.printer().pageLayout().orientation();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(sheets, 2);
    QCOMPARE(pdfLandscape(path), (QList<bool>{true, true}));
    QCOMPARE(ChartParts(chart).ChartTitle->text(), QStringLiteral("Horno 1"));
    QCOMPARE(after, QPageLayout::Portrait);
}

// Printing neither undoes the zoom nor prints anything outside it.
void TestFormaImpresion::zoomedChartPrintsZoomed() {
    if (!havePoppler()) QSKIP("pdftotext is needed to read the printed axis");
    TGrafForm* chart = openChart(1);
    chart->BotonZoomMasClick();
    chart->BotonZoomMasClick();
    chart->BotonZoomMasClick();
    const QCPRange x = ChartParts(chart).Chart1->xAxis->range();
    const QCPRange y = ChartParts(chart).Chart1->yAxis->range();
    const QCPRange y2 = ChartParts(chart).Chart1->yAxis2->range();
    QVERIFY(x.size() < chart->page().max - chart->page().min - 1);
    const QString path = newPdfPath();
    printFrom(chart, [&](TFormaImpresion& d) {
        toPdf(d, path, QPageLayout::Landscape);
        d.BotonAceptar->click();
    });
    QCOMPARE(ChartParts(chart).Chart1->xAxis->range(), x);
    QCOMPARE(ChartParts(chart).Chart1->yAxis->range(), y);
    QCOMPARE(ChartParts(chart).Chart1->yAxis2->range(), y2);
    // The time labels printed lie within the zoomed range, which is narrower
    // than the page's.
    const QList<int> times = printedTimes(path);
    QVERIFY2(times.size() >= 2, qPrintable(pdfText(path, 1)));
    const double day = std::floor(x.lower / 86400.0) * 86400.0;
    for (int t : times) {
        QVERIFY2(day + t >= x.lower - 0.5 && day + t <= x.upper + 0.5,
                 qPrintable(QStringLiteral("%1 outside the zoom").arg(chartTimeText(t))));
    }
}

// The slider sets the resolution of the chart at hand only; a higher
// resolution lays the chart out on more pixels, so its text is smaller.
void TestFormaImpresion::resolutionScalesTextAndStaysWithItsChart() {
    if (!havePoppler()) QSKIP("pdftotext is needed to measure the printed text");
    TGrafForm* first = openChart(1);
    TGrafForm* second = openChart(2);
    QCOMPARE(TFormaImpresion::printResolution(*ChartParts(first).Chart1), 0);
    const QString coarse = newPdfPath();
    const QString fine = newPdfPath();
    printFrom(first, [&](TFormaImpresion& d) {
        // The slider untouched: the chart's own setting.
        toPdf(d, coarse, QPageLayout::Landscape);
        d.BotonAceptar->click();
    });
    printFrom(first, [&](TFormaImpresion& d) {
        d.TrackBar1->setValue(100);
        toPdf(d, fine, QPageLayout::Landscape);
        d.BotonAceptar->click();
    });
    QCOMPARE(TFormaImpresion::printResolution(*ChartParts(first).Chart1), -100);
    QCOMPARE(TFormaImpresion::printResolution(*ChartParts(second).Chart1), 0);
    const double big = wordHeight(coarse, QStringLiteral("Horno"));
    const double small = wordHeight(fine, QStringLiteral("Horno"));
    QVERIFY(big > 0 && small > 0);
    QVERIFY2(std::abs(small / big - 0.5) < 0.08, qPrintable(QString::number(small / big)));
    // The title's 11 points print at 11 points, give or take the line's room.
    QVERIFY2(big > 10 && big < 17, qPrintable(QString::number(big)));
}

// Every change of "Desde" and "Hasta" is checked: a text that is no whole
// number is selected whole and keeps the focus.
void TestFormaImpresion::pageNumberChecks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("whole number") << "12" << false;
    QTest::newRow("negative") << "-3" << false;
    QTest::newRow("blanks around") << " 4 " << false;
    QTest::newRow("emptied while typing") << "" << false;
    QTest::newRow("letters") << "1a" << true;
    QTest::newRow("decimal") << "2.5" << true;
    QTest::newRow("too large") << "99999999999" << true;
}

void TestFormaImpresion::pageNumberChecks() {
    QFETCH(QString, text);
    QFETCH(bool, refused);
    TGrafForm* chart = openChart(1);
    bool desdeSelected = false, hastaSelected = false;
    printFrom(chart, [&](TFormaImpresion& d) {
        choose(d, Choice::Parcial, QStringLiteral("1"), QStringLiteral("1"));
        d.EditDesde->deselect();
        d.EditDesde->setText(text);
        desdeSelected = d.EditDesde->hasSelectedText() && d.EditDesde->selectedText() == text;
        d.EditHasta->deselect();
        d.EditHasta->setText(text);
        hastaSelected = d.EditHasta->hasSelectedText() && d.EditHasta->selectedText() == text;
        d.BotonCancelar->click();
    });
    QCOMPARE(desdeSelected, refused);
    QCOMPARE(hastaSelected, refused);
}

// "Desde" not a whole number at print time: the conversion error reaches the
// general error handler, nothing is printed, the title stays, the dialog closes.
void TestFormaImpresion::desdeNotANumberReachesTheErrorHandler() {
    TGrafForm* chart = openChart(1);
    const QString path = newPdfPath();
    MessageBoxRecorder boxes;
    bool closed = false;
    const int result = printFrom(chart, [&](TFormaImpresion& d) {
        toPdf(d, path);
        choose(d, Choice::Parcial, QStringLiteral("x1"), QStringLiteral("2"));
        // Through the event loop, as a click is: the error leaves the handler
        // and reaches the application's notify().
        QMetaObject::invokeMethod(&d, &TFormaImpresion::BotonAceptarClick, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        closed = !d.isVisible();
    });
    QVERIFY(closed);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("'x1' no es un valor entero válido")});
    QVERIFY(!QFile::exists(path));
    QCOMPARE(ChartParts(chart).ChartTitle->text(), QStringLiteral("Horno 1"));
}

// With no printer installed "Aceptar" says so and offers a PDF file; "No"
// prints nothing and leaves the dialog open.
void TestFormaImpresion::noPrinterOffersPdf_data() {
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("PDF accepted") << QMessageBox::Yes;
    QTest::newRow("PDF refused") << QMessageBox::No;
}

void TestFormaImpresion::noPrinterOffersPdf() {
    if (!havePoppler()) QSKIP("pdfinfo is needed to count the printed sheets");
    QFETCH(QMessageBox::StandardButton, answer);
    TGrafForm* chart = openChart(1);
    const ScopedPrinterPresence noPrinter(false);
    const QString path = newPdfPath();
    const ScopedPdfPathHook pdfPath([&path](const QString&) { return path; });
    MessageBoxRecorder boxes(answer);
    bool openAfter = false;
    const int result = printFrom(chart, [&](TFormaImpresion& d) {
        d.printer().setOutputFileName(QString());
        d.printer().setOutputFormat(QPrinter::NativeFormat);
        choose(d, Choice::Todas);
        d.BotonAceptar->click();
        openAfter = d.isVisible();
    });
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes[0].text.contains(QStringLiteral("impresora")));
    QCOMPARE(ChartParts(chart).ChartTitle->text(), QStringLiteral("Horno 1"));
    if (answer == QMessageBox::Yes) {
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(pdfLandscape(path).size(), 1);
        QVERIFY(pdfText(path, 1).contains(QStringLiteral("Horno 1\n1)")));
    } else {
        QVERIFY(openAfter);
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!QFile::exists(path));
    }
}

// "Guardar PDF..." writes every sheet of a run into one file, whatever the
// printer is, and leaves the printer's orientation as it was.
void TestFormaImpresion::pdfButtonWritesOneFileForSeveralPages() {
    if (!havePoppler()) QSKIP("pdfinfo is needed to count the printed sheets");
    TGrafForm* chart = openChart(1);
    const QString path = newPdfPath();
    const ScopedPdfPathHook pdfPath([&path](const QString&) { return path; });
    QPageLayout::Orientation after = QPageLayout::Landscape;
    const int result = printFrom(chart, [&](TFormaImpresion& d) {
        d.printer().setOutputFileName(QString());
        d.printer().setPageOrientation(QPageLayout::Portrait);
        choose(d, Choice::Parcial, QStringLiteral("2"), QStringLiteral("3"));
        d.pdfButton->click();
        after = d.printer().pageLayout().orientation();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(pdfLandscape(path), (QList<bool>{true, true}));
    QCOMPARE(pdfText(path, 2).count(QStringLiteral("1)")), 1);
    QCOMPARE(after, QPageLayout::Portrait);
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden),
             QStringList());
}

// The dialog as shown, and a printed sheet as a picture.
void TestFormaImpresion::pictures() {
    TGrafForm* chart = openChart(1);
    ChartParts(chart).VPuntos->setChecked(true);
    const QString path = QStringLiteral("/tmp/shots/chart_pdf.pdf");
    QFile::remove(path);
    printFrom(chart, [&](TFormaImpresion& d) {
        choose(d, Choice::Todas);
        QVERIFY(d.grab().save(QStringLiteral("/tmp/shots/forma_impresion.png")));
        toPdf(d, path, QPageLayout::Landscape);
        d.BotonAceptar->click();
    });
    QVERIFY(QFile::exists(path));
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        runTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                 QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), path, QStringLiteral("/tmp/shots/chart_pdf")});
}

int main(int argc, char** argv) {
    // The general error handler is the application's.
    MoviraApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestFormaImpresion test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_forma_impresion.moc"
