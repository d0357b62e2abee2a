/*
 * Carries a document from the check for a printer to a finished PDF file. The dialog side settles
 * a path, and the writing side runs the caller's paint callback on a printer aimed at a temporary
 * file. writePdf adds only the error box to writePdfFile, so the latter also works without a
 * window. Two function-local statics hold the test overrides, which are looked up on each call and
 * so take effect at once.
 */
#include "gui/print_output.h"

#include "config/file_replacement.h"
#include "gui/message_box.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

PdfPathHook& pathHook() {
    static PdfPathHook h;
    return h;
}

std::optional<bool>& printerPresence() {
    static std::optional<bool> present;
    return present;
}

QString withPdfSuffix(const QString& name) {
    return name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
               ? name
               : name + QStringLiteral(".pdf");
}

} // namespace

QString portableFileName(const QString& name) {
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    QString kept;
    kept.reserve(name.size());
    // Tabs and line breaks are dropped here as control characters, before simplified() could turn
    // them into spaces: "a", tab, "b" becomes "ab".
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && !refused.contains(c)) kept += c;
    kept = kept.simplified();
    // A loop, because removing a dot can expose a space and the reverse: "acta. ." loses the dot,
    // the space and the dot again, and ends as "acta".
    while (kept.endsWith(QLatin1Char('.')) || kept.endsWith(QLatin1Char(' ')))
        kept.chop(1);
    return kept.isEmpty() ? QStringLiteral("informe") : kept;
}

bool hasPrinter() {
    // Tests whether an override is set, not its value: an override of false answers false without
    // asking the system.
    if (printerPresence()) return *printerPresence();
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool offerPdfWithoutPrinter(QWidget* parent) {
    return showMessage(parent, QMessageBox::Question, QuestionTitle,
                       QStringLiteral("No hay ninguna impresora instalada.\n"
                                      "¿Desea guardar el documento como PDF?"),
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString askPdfPath(QWidget* parent, const QString& suggestedName) {
    const QString name = portableFileName(suggestedName);
    // The hook gets the portable name without ".pdf" added, and its answer is returned as it is.
    if (pathHook()) return pathHook()(name);
    const QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Guardar PDF"), QDir::home().filePath(withPdfSuffix(name)),
        QStringLiteral("Documentos PDF (*.pdf);;Todos los archivos (*)"));
    if (path.isEmpty()) return {};
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".pdf") : path;
}

QString writePdfFile(const QString& path, const PdfPaint& paint, bool* painted) {
    return replaceFile(
        path,
        [&paint](const QString& temporary) {
            // The printer ends the file when it goes, before the file is judged.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(temporary);
            printer.setCreator(QStringLiteral("Movira"));
            bool ok = false;
            try {
                ok = paint(printer);
            } catch (...) {
                // A failure while painting (a database error) leaves nothing behind.
                printer.abort();
                // Passed on, so the caller sees the original exception and not a FillResult.
                throw;
            }
            if (!ok) return FillResult::Nothing;
            return printer.printerState() == QPrinter::Error ? FillResult::Failed
                                                             : FillResult::Written;
        },
        painted);
}

bool writePdf(QWidget* parent, const QString& path, const PdfPaint& paint) {
    bool painted = false;
    const QString error = writePdfFile(path, paint, &painted);
    if (!error.isEmpty()) {
        showMessage(parent, QMessageBox::Critical, ErrorTitle, error);
        return false;
    }
    // An empty error also covers a paint that returned false; painted tells the two apart.
    return painted;
}

void setPdfPathHook(PdfPathHook hook) {
    pathHook() = std::move(hook);
}

void setPrinterPresence(std::optional<bool> present) {
    printerPresence() = present;
}
