#pragma once
// CsvExport: rows of a recorded table as a CSV file a spreadsheet opens with
// the right columns: RFC 4180 (a comma between fields, a field with the
// separator, a quote or a line break in quotes with its quotes doubled, CRLF
// after each row), UTF-8, dates as the grid shows them, readings as stored
// (a point as decimal separator). A semicolon separator serves spreadsheets
// set to a decimal comma.
//
// Rows are streamed from one forward-only query to the device as they come,
// so an export of millions of rows needs no more memory than one of ten. An
// SQLite file's rows are read through SQLite's own interface (SqliteRows) and
// written from its bytes; a server's come through Qt's driver. Both give the
// same bytes.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QIODevice;
class TDatabase;

class CsvExport {
public:
    // What to write: a statement selecting the columns in order and its values.
    struct Source {
        QString sql;
        QVariantList values;
        QStringList columns; // field names, in the statement's order
        QStringList titles;  // the header line
    };

    // One field, quoted when it must be.
    static QString field(const QString& text, QChar separator);
    // Writes the header and every row; progress (when set) is called every
    // few thousand rows with the count so far and may return false to stop.
    // Returns the rows written. Throws TDatabaseError, or std::runtime_error
    // when the device refuses a write.
    static qint64 write(TDatabase& db, const Source& source, QIODevice& out,
                        QChar separator = QLatin1Char(','),
                        const std::function<bool(qint64)>& progress = {});
};
