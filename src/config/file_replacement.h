#pragma once
// A file written whole or not at all: the new content goes to a temporary
// file in the destination's folder, renamed over the destination at the end
// (one file system, one step). On any failure nothing is left: neither the
// temporary file nor a partial destination (an older file of that name stays
// whole). Used for the PDF files, written by the windows and by movira-cli.

#include <QString>

#include <functional>

// What the writer of the temporary file reports.
enum class FillResult {
    Written, // the content is complete
    Nothing, // nothing to write (no rows, say): no file, no error
    Failed,  // the content could not be written
};

// fill writes the whole content into the file it is given. Returns an empty
// string on success or on Nothing (with *written telling which, when given),
// else "No se puede escribir el archivo: <path>" and the reason. An exception
// from fill removes the temporary file and passes on.
QString replaceFile(const QString& path, const std::function<FillResult(const QString& temporary)>& fill,
                    bool* written = nullptr);
