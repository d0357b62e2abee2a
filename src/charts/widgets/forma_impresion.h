#pragma once
// TFormaImpresion: prints the chart of an instrument chart window or of the
// combined chart window, on the printer or into a PDF file. It chooses the
// chart's pages to print, the print resolution and the printer, shows the
// progress, and marks every printed page with an extra title line ("1)").
//
// The pages here are the chart's point pages, not the time pages of the
// chart windows. The charts never cut their points into pages, so a chart
// always has exactly one: every choice prints the chart as shown (the time
// page and zoom on screen), "Todas" and "Página actual" once, "Parcial"
// once for every number from "Desde" to "Hasta".
//
// One dialog serves the whole run: instance() makes it on first use as a
// child of the main window, and every chart window's "Imprimir" reuses it
// (printChart). The chart is painted with the same drawing code as on screen
// (QCustomPlot::toPainter), as vectors and text.

#include <QDialog>
#include <QPrinter>
#include <QString>

#include <memory>

class QCPPainter;
class QCPTextElement;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class TEditKbr;

class TFormaImpresion : public QDialog {
    Q_OBJECT
public:
    explicit TFormaImpresion(QWidget* parent = nullptr);
    ~TFormaImpresion() override;

    // The one dialog of the run, made on first use as a child of owner's
    // top-level window (the main window) and kept with it.
    static TFormaImpresion& instance(QWidget* owner);

    // What a chart window's "Imprimir" does: hands over the chart and its
    // title element, sets the caption "Impresión: " + window's caption and
    // shows the dialog modally, centred on the screen. Returns its result.
    static int printChart(QWidget* window, QCustomPlot* chart, QCPTextElement* title);

    // ---- state ----
    // The chart to print and its title element; set before each opening, not
    // owned, valid while the dialog is shown (it is modal, so the chart
    // window cannot close meanwhile).
    QCustomPlot* GraficoAImprimir = nullptr;
    QCPTextElement* chartTitle = nullptr;
    // The title's text when the print started, lines separated by "\n".
    QString TituloOriginal;
    // The chart's page when the dialog was opened.
    int PaginaOriginal = 1;
    // Set by "Cancelar"; looked at after every printed page.
    bool CancelarImpresion = false;

    // ---- controls ----
    QGroupBox* GroupBox2;
    QRadioButton *RadioTodas, *RadioActual, *RadioParcial;
    QLabel *Label4, *Label1, *Label2;
    TEditKbr *EditDesde, *EditHasta;
    QGroupBox* GroupBox1;
    QLabel *Label5, *Label6;
    QSlider* TrackBar1;
    QLabel* Label3;
    QProgressBar* Gauge1;
    QPushButton *BotonAceptar, *BotonCancelar, *BotonConfigurar;
    // Writes the same pages into a PDF file instead of printing them.
    QPushButton* pdfButton;

    // ---- handlers ----
    void FormCreate();
    void FormActivate();
    // Prints the chosen pages and closes with OK. "Desde" or "Hasta" not a
    // whole number with "Parcial": ConversionError, after the dialog closed,
    // for the general error handler; nothing is printed.
    void BotonAceptarClick();
    void BotonCancelarClick();
    // Escape and the close box cancel as "Cancelar" does.
    void reject() override;
    void BotonConfigurarClick();
    void RadioTodasClick();
    void RadioActualClick();
    void RadioParcialClick();
    void EditDesdeChange();
    void EditHastaChange();
    void TrackBar1Change();
    // Asks for a PDF file and prints the chosen pages into it.
    void pdfButtonClick();

    // The printer the prints go to, with the setup "Configurar Impresora" chose.
    QPrinter& printer() { return *m_printer; }

    // The chart's print resolution, 0 to -100 (0 until the slider is moved
    // for that chart): how many layout pixels the printed chart gets per
    // inch, from the screen's (0) to twice as many (-100), so that fonts and
    // lines come out from their own size down to half of it.
    static int printResolution(const QCustomPlot& chart);
    static void setPrintResolution(QCustomPlot& chart, int resolution);

    // Paints chart over the printable area of printer's current page with
    // painter, begun on it at the chart's screen resolution (printer's
    // resolution set to the chart's logical DPI before begin()).
    static void paintPage(QCustomPlot& chart, QPrinter& printer, QCPPainter& painter,
                          int resolution);

signals:
    // After each page has been handed to the printer (page: the chart page).
    void pagePrinted(int page);

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Pages { All, Current, Range };

    // The chart's point pages: the charts never set a number of points per
    // page, so there is one page and setting it changes nothing.
    int chartPageCount() const { return 1; }
    int chartPage() const { return m_chartPage; }
    void setChartPage(int page);

    QString titleText() const;
    void setTitle(const QString& text);
    void setPageTitle(int page);
    void enableRange(bool on);
    void checkWholeNumber(TEditKbr* edit);

    // "Aceptar" (toPdf false) and the PDF button: reads the choice, finds
    // where the pages go and prints them.
    void print(bool toPdf);
    // The pages of one run onto target, one sheet each; false when nothing
    // was printed. failLoudly: a printer that cannot start is an error
    // (thrown), else it is left to the caller (the PDF writer reports it).
    bool printPages(QPrinter& target, Pages pages, qint64 from, qint64 to, bool failLoudly);
    // Whether "Aceptar" can print: a printer installed, or the printer set
    // to write a PDF file.
    bool printerReady() const;
    void setRunning(bool on);

    std::unique_ptr<QPrinter> m_printer;
    int m_chartPage = 1;
    // A run of this opening changed the chart's title.
    bool m_titleChanged = false;
    bool m_printing = false;
};
