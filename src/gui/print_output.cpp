#include "gui/print_output.h"

#include "gui/message_box.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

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

QString cannotWrite(const QString& path, const QString& reason) {
    QString text =
        QStringLiteral("No se puede escribir el archivo: %1").arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty()) text += QStringLiteral("\n") + reason;
    return text;
}

} // namespace

bool hasPrinter() {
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
    if (pathHook()) return pathHook()(suggestedName);
    const QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Guardar PDF"), QDir::home().filePath(withPdfSuffix(suggestedName)),
        QStringLiteral("Documentos PDF (*.pdf);;Todos los archivos (*)"));
    if (path.isEmpty()) return {};
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".pdf") : path;
}

QString writePdfFile(const QString& path, const PdfPaint& paint, bool* painted) {
    if (painted) *painted = false;
    const QFileInfo target(path);
    if (path.isEmpty() || target.isDir())
        return cannotWrite(path, QStringLiteral("No es un archivo."));
    // The temporary sits in the destination folder so that the final rename
    // stays on one file system and replaces the file in one step.
    QTemporaryFile reserve(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!reserve.open()) return cannotWrite(path, reserve.errorString());
    const QString temporary = reserve.fileName();
    reserve.close();
    reserve.setAutoRemove(false);
    const auto discard = [&temporary] { QFile::remove(temporary); };

    bool ok = false;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temporary);
        printer.setCreator(QStringLiteral("Movira"));
        try {
            ok = paint(printer);
        } catch (...) {
            // A failure while painting (a database error) leaves nothing behind.
            printer.abort();
            discard();
            throw;
        }
        if (ok && printer.printerState() == QPrinter::Error) {
            discard();
            return cannotWrite(path, {});
        }
    }
    if (!ok) {
        discard();
        return {};
    }
    if (QFileInfo(temporary).size() <= 0) {
        discard();
        return cannotWrite(path, {});
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporary).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error) {
        discard();
        return cannotWrite(path, QString::fromLocal8Bit(error.message()));
    }
    if (painted) *painted = true;
    return {};
}

bool writePdf(QWidget* parent, const QString& path, const PdfPaint& paint) {
    bool painted = false;
    const QString error = writePdfFile(path, paint, &painted);
    if (!error.isEmpty()) {
        showMessage(parent, QMessageBox::Critical, ErrorTitle, error);
        return false;
    }
    return painted;
}

void setPdfPathHook(PdfPathHook hook) {
    pathHook() = std::move(hook);
}

void setPrinterPresence(std::optional<bool> present) {
    printerPresence() = present;
}
