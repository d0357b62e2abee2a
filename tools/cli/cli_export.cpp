// movira-cli export: one recorded table as CSV, for scheduled exports. The
// database is opened the way the program opens it (exclusively): while a
// recorder holds it, the export says so and fails rather than wait.

#include "cli_link.h"
#include "commands.h"

#include "storage/database.h"
#include "tables/csv_export.h"
#include "tables/row_selection.h"

#include <QCommandLineParser>
#include <QDate>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <stdexcept>

namespace {

const char* const ExportUsage =
    "movira-cli export --database PATH|postgresql://[user@]host[:port]/dbname?station=NAME "
    "--table NAME [--from dd/mm/yyyy] [--to dd/mm/yyyy] "
    "[--output FILE] [--separator ',' | ';']\n"
    "  Una tabla guardada como CSV.\n"
    "  --database PATH   archivo de la base de datos, o una estación en un servidor "
    "PostgreSQL\n"
    "  --table NAME      tabla, p. ej. Instrumento1 o Combinada\n"
    "  --from, --to dd/mm/yyyy  primera y última fecha (predeterminado: sin límite)\n"
    "  --output FILE     archivo CSV (predeterminado: la salida estándar)\n"
    "  --separator C     ',' (predeterminado) o ';'\n"
    "  -h, --help        este texto";

int usage(const QString& error) {
    return usageError(QString::fromUtf8(ExportUsage), error);
}

// Standard error, because standard output may be carrying the CSV.
int fail(const QString& text) {
    std::fprintf(stderr, "movira-cli export: %s\n", qPrintable(text));
    return 1;
}

} // namespace

// Options are checked first and the database is opened only once they are all valid. Rows then go
// to standard output or, with --output, to a file that appears under its name only when complete.
int runExport(const QStringList& args) {
    // The parser below is given no help option, so help has to be answered before parsing. It
    // therefore also works when --database or --table is missing.
    if (helpRequested(args)) return printUsage(QString::fromUtf8(ExportUsage));
    QCommandLineParser p;
    p.addOptions({
        {QStringLiteral("database"),
         QStringLiteral("Archivo de la base de datos, o una estación en un servidor."),
         QStringLiteral("PATH")},
        {QStringLiteral("table"), QStringLiteral("Tabla, p. ej. Instrumento1 o Combinada."),
         QStringLiteral("NAME")},
        {QStringLiteral("from"), QStringLiteral("Primera fecha."), QStringLiteral("dd/mm/yyyy")},
        {QStringLiteral("to"), QStringLiteral("Última fecha."), QStringLiteral("dd/mm/yyyy")},
        {QStringLiteral("output"), QStringLiteral("Archivo CSV."), QStringLiteral("FILE")},
        {QStringLiteral("separator"), QStringLiteral("',' o ';'."), QStringLiteral("C")},
    });
    // The first entry stands for the program's name, which the parser skips.
    if (!p.parse(QStringList{QStringLiteral("export")} + args)) return usage(parseError(p));
    if (!p.positionalArguments().isEmpty()) return usage(unexpectedArgument(p));
    // Stops at the first one missing: with neither given, the message names --database.
    for (const char* required : {"database", "table"}) {
        if (!p.isSet(QLatin1String(required)))
            return usage(QStringLiteral("falta --%1").arg(QLatin1String(required)));
    }
    QString error;
    // Both start as null dates; the usage text promises no limit for a date left out.
    QDate from, to;
    if (!dateOption(p, QStringLiteral("from"), from, error) ||
        !dateOption(p, QStringLiteral("to"), to, error))
        return usage(error);
    // value() is empty when the option is absent, so leaving it out and passing an empty text both
    // end in the comma.
    const QString separatorText = p.value(QStringLiteral("separator"));
    if (!separatorText.isEmpty() && separatorText != QLatin1String(",") &&
        separatorText != QLatin1String(";"))
        return usage(QStringLiteral("--separator debe ser ',' o ';'"));
    // The check above lets through only an empty text or a single character, so at(0) is within
    // range.
    const QChar separator = separatorText.isEmpty() ? QLatin1Char(',') : separatorText.at(0);

    TDatabase db;
    try {
        db.open(p.value(QStringLiteral("database")), TDatabase::Access::Read);
        RowSelection rows(db, p.value(QStringLiteral("table")));
        // The limits are set before the query is asked for, since its text and its bound values
        // must describe the same selection.
        rows.limitDates(from, to);
        const QStringList columns = rows.tableColumns();
        const CsvExport::Source source{rows.fullPassSql(columns), rows.fullPassValues(), columns,
                                       columns};
        // Rows written to standard output cannot be taken back: if the export fails midway, the
        // reader already holds the first part and has to go by the exit status of 1.
        if (!p.isSet(QStringLiteral("output"))) {
            QFile out;
            if (!out.open(stdout, QIODevice::WriteOnly)) return fail(out.errorString());
            CsvExport::write(db, source, out, separator);
            return 0;
        }
        // Written under a temporary name and renamed at the end: a failed
        // export leaves no half file and an older export whole.
        QSaveFile out(p.value(QStringLiteral("output")));
        if (!out.open(QIODevice::WriteOnly))
            return fail(
                QStringLiteral("no se pudo crear %1: %2").arg(out.fileName(), out.errorString()));
        CsvExport::write(db, source, out, separator);
        // QSaveFile remembers a write that failed earlier, such as on a full disk, so commit()
        // reports it here and leaves the old file in place.
        if (!out.commit())
            return fail(QStringLiteral("no se pudo escribir %1: %2")
                            .arg(out.fileName(), out.errorString()));
    } catch (const TDatabaseError& e) {
        // The windows' Spanish explanation, without the driver's English words.
        return fail(e.explanation());
    } catch (const std::runtime_error& e) {
        // what() returns plain bytes, read here as UTF-8 so that accented letters survive.
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
