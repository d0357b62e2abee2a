#pragma once
// Printing helpers every printing window shares: whether a printer is
// installed, the offer of a PDF file when none is, the choice of the file,
// and a PDF writer that never leaves a half-written file behind.
//
//   if (!hasPrinter()) {
//       if (!offerPdfWithoutPrinter(this)) return;      // the user said No
//       const QString path = askPdfPath(this, QStringLiteral("grafico"));
//       if (path.isEmpty()) return;                     // dialog cancelled
//       writePdf(this, path, [&](QPrinter& printer) {   // shows a failure itself
//           QPainter painter;
//           if (!painter.begin(&printer)) return false; // no file is left then
//           ...paint, printer.newPage() between pages...
//           return true;
//       });
//   }
//
// Tests replace the file dialog and the printer check with hooks
// (ScopedPdfPathHook, ScopedPrinterPresence), as they answer the message boxes
// with MessageBoxRecorder.

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QPrinter;
class QWidget;

// Whether the system has at least one printer installed.
bool hasPrinter();

// Says that there is no printer and asks whether to save a PDF file instead
// ("No hay ninguna impresora instalada. ¿Desea guardar el documento como
// PDF?", Yes/No). Returns true on Yes.
bool offerPdfWithoutPrinter(QWidget* parent);

// A file name any file system takes, FAT on a USB stick included: the
// characters FAT refuses (\ / : * ? " < > | and control characters) are
// left out, spaces run together and trailing dots and spaces dropped;
// "informe" when nothing is left. "Datos adquiridos de: Horno 1" becomes
// "Datos adquiridos de Horno 1", a time 12:30:45 "123045".
QString portableFileName(const QString& name);

// Asks for the PDF file to write, suggesting suggestedName made portable
// (portableFileName, ".pdf" added when missing) in the user's home folder. Returns the chosen path with ".pdf"
// added when the user typed none, or an empty string when cancelled.
QString askPdfPath(QWidget* parent, const QString& suggestedName);

// Paints the document on a printer already set to PDF output (file name,
// resolution). It may change the page layout before it begins its painter.
// Returns false when it painted nothing (for example no rows): the file is
// then removed without a message.
using PdfPaint = std::function<bool(QPrinter& printer)>;

// Writes the PDF to path through a temporary file in the same folder, renamed
// over path at the end. On any failure nothing is left: neither the temporary
// file nor a partial path (an older file of that name stays whole). Returns
// an empty string on success (or when paint returned false, with *painted set
// to false when given), else the message to show:
// "No se puede escribir el archivo: <path>" and the reason. No dialog: usable
// without a display (the command-line tool).
QString writePdfFile(const QString& path, const PdfPaint& paint, bool* painted = nullptr);

// writePdfFile, showing a failure in an error box. Returns true when the file
// was written.
bool writePdf(QWidget* parent, const QString& path, const PdfPaint& paint);

// ---- test hooks ----
// Answers askPdfPath in place of the file dialog; an empty hook restores it.
using PdfPathHook = std::function<QString(const QString& suggestedName)>;
void setPdfPathHook(PdfPathHook hook);
class ScopedPdfPathHook {
public:
    explicit ScopedPdfPathHook(PdfPathHook hook) { setPdfPathHook(std::move(hook)); }
    ~ScopedPdfPathHook() { setPdfPathHook({}); }
    ScopedPdfPathHook(const ScopedPdfPathHook&) = delete;
    ScopedPdfPathHook& operator=(const ScopedPdfPathHook&) = delete;
};

// Makes hasPrinter() answer present, whatever the system has; nullopt asks
// the system again.
void setPrinterPresence(std::optional<bool> present);
class ScopedPrinterPresence {
public:
    explicit ScopedPrinterPresence(bool present) { setPrinterPresence(present); }
    ~ScopedPrinterPresence() { setPrinterPresence(std::nullopt); }
    ScopedPrinterPresence(const ScopedPrinterPresence&) = delete;
    ScopedPrinterPresence& operator=(const ScopedPrinterPresence&) = delete;
};
