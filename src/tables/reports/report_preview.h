#pragma once
// ReportPreview: the report's modal print preview at 80 %. Pages are painted
// when they are looked at, from the rows read so far: the first page shows as
// soon as its rows are read, and the rest of the query is read in steps while
// the window is open, so a report of a hundred thousand rows opens at once.
// What was read is what prints, even if the table changes meanwhile.
// "Imprimir" prints to a printer (or, with none installed, offers a PDF);
// "Guardar PDF…" writes the same pages to a PDF file.

#include "tables/reports/banded_report.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class ReportForm;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolButton;
class ReportRows;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    static constexpr double Zoom = 0.8;
    static constexpr int StepRows = 5000;

    ReportPreview(const BandedReport& report, std::unique_ptr<ReportRows> rows,
                  QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Shows the preview modally (or hands it to the test hook) and returns
    // when it is closed.
    void run();

    int currentPage() const { return m_page; }
    // Pages known so far; final once every row is read.
    int pageCount() const;
    bool readingDone() const { return m_done; }
    qint64 rowsRead() const { return m_rows.size(); }
    void showPage(int page);
    // A page painted at scale (1 = the paper's size at 96 dots to the inch).
    QImage pageImage(int page, double scale) const;

    // "Imprimir": a printer when one is installed; else the offer of a PDF.
    void printReport();
    // "Guardar PDF…": asks for the file and writes every page. Returns
    // whether the file was written.
    bool savePdf();
    // Every page on printer; returns the pages printed (-1 on a printer error).
    int printTo(QPrinter& printer);

    QToolButton *BotonPrimera = nullptr, *BotonAnterior = nullptr, *BotonSiguiente = nullptr,
                *BotonUltima = nullptr, *BotonImprimir = nullptr, *BotonPdf = nullptr,
                *BotonCerrar = nullptr;
    QSpinBox* Pagina = nullptr;
    QLabel* Paginas = nullptr;
    QLabel* Hoja = nullptr;

    // Tests: called with the preview in place of showing it modally.
    static void setShowHook(std::function<void(ReportPreview&)> hook);

private:
    bool readRows(qint64 upTo);
    void readStep();
    void updateCount();

    const BandedReport& m_report;
    std::unique_ptr<ReportRows> m_source;
    QList<QStringList> m_rows;
    bool m_done = false;
    int m_page = 1;
    QScrollArea* m_scroll = nullptr;
    QTimer* m_reader = nullptr;
};

// Shows form's modal preview, from which the user prints or saves a PDF. An
// empty result shows no page: a message says there is nothing to print
// instead. Returns the pages the report has (0 when the form was not filled).
int previewReport(ReportForm& form, QWidget* parent);
