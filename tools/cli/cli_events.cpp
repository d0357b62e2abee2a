// movira-cli events: the station's journal of events, listed, as CSV, or
// checked for hand edits (--verify), on a file or a station of a server.

#include "cli_link.h"
#include "commands.h"

#include "storage/database.h"
#include "storage/event_journal.h"
#include "tables/csv_export.h"
#include "tables/reports/events_report.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <QCommandLineParser>
#include <QDate>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <stdexcept>

namespace {

const char* const EventsUsage =
    "movira-cli events --database RUTA|postgresql://[usuario@]servidor[:puerto]/base?station=NOMBRE "
    "[--from dd/mm/aaaa] [--to dd/mm/aaaa] [--instrument N] [--kind TIPO] "
    "[--csv ARCHIVO | --pdf ARCHIVO] [--verify]";

int usage(const QString& error) {
    return usageError(QString::fromUtf8(EventsUsage), error);
}

// Failures go to standard error, so they never mix with a listing on standard output.
int fail(const QString& text) {
    std::fprintf(stderr, "movira-cli events: %s\n", qPrintable(text));
    return 1;
}

// One event as a line of tab-separated fields: moment, instrument or "-", kind, access level, text
// and, only when a value was stored before or after, the change. Instrument 2 going from 10 to 20
// ends in "10 -> 20"; an event with neither value has five fields instead of six.
QString lineOf(const StoredEvent& e) {
    QString line = e.moment;
    line.replace(QLatin1Char('T'), QLatin1Char(' '));
    line += QLatin1Char('\t') + (e.instrument > 0 ? QStringLiteral("Instrumento %1").arg(e.instrument)
                                                  : QStringLiteral("-"));
    // The text is appended after arg() has run, so a "%1" inside it stays as it is.
    line += QLatin1Char('\t') + e.kind + QStringLiteral("\t%1\t").arg(accessLevelLabel(e.level)) + e.text;
    // The two-argument arg() fills both places in one pass, so a "%2" inside the old value is not
    // replaced by the new one.
    if (!e.before.isEmpty() || !e.after.isEmpty())
        line += QStringLiteral("\t%1 -> %2").arg(e.before, e.after);
    // Done last, over the whole line, so that a line break in any field cannot split one event in
    // two.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

// An altered journal returns 1, the same status as fail(), but its verdict is printed on standard
// output; a script tells the two apart by the stream.
int verify(const TDatabase& db) {
    const ChainCheck check = EventJournal::verify(db);
    if (check.whole()) {
        std::printf("Diario de eventos íntegro: %lld eventos\n", static_cast<long long>(check.rows));
        return 0;
    }
    std::printf("Diario de eventos alterado: %s\n", qPrintable(check.reason));
    return 1;
}

int writeCsv(TDatabase& db, const EventFilter& filter, const QString& file) {
    QVariantList binds;
    // selectSql fills binds along with the text, so it has to run before source takes them.
    const QString sql = EventJournal::selectSql(db, filter, binds, false);
    const QStringList columns = EventJournal::columns();
    const CsvExport::Source source{sql, binds, columns, columns};
    // The rows go to a temporary file that replaces the target only at commit(). If the export
    // throws or fails, an existing file of that name is left untouched.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("no se pudo crear %1: %2").arg(file, out.errorString()));
    CsvExport::write(db, source, out);
    if (!out.commit())
        return fail(QStringLiteral("no se pudo escribir %1: %2").arg(file, out.errorString()));
    return 0;
}

int writePdf(TDatabase& db, const EventFilter& filter, const QString& file) {
    QString error;
    const int pages = EventsReport::writePdf(file, db, filter, &error);
    // The page count doubles as the result: 0 means no events matched the filter, a negative count
    // means failure with the reason in error, and a positive one is success.
    if (pages == 0) return fail(QStringLiteral("La tabla no tiene datos para imprimir."));
    return pages < 0 ? fail(error) : 0;
}

int list(const TDatabase& db, const EventFilter& filter) {
    QVariantList binds;
    QSqlQuery q = db.exec(EventJournal::selectSql(db, filter, binds, false), binds);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return fail(out.errorString());
    // Declared after out, so it is destroyed first and flushes its buffered lines while the file
    // is still open.
    QTextStream stream(&out);
    while (q.next()) {
        const StoredEvent e = EventJournal::eventAt(q);
        stream << lineOf(e) << '\n';
    }
    return 0;
}

} // namespace

// Checks all the options before the database is opened, so a mistyped command line is reported
// without touching the journal.
int runEvents(const QStringList& args) {
    QCommandLineParser p;
    p.addOptions({
        {QStringLiteral("database"),
         QStringLiteral("Archivo de base de datos, o una estación de un servidor PostgreSQL."),
         QStringLiteral("RUTA")},
        {QStringLiteral("from"), QStringLiteral("Primera fecha."), QStringLiteral("dd/mm/aaaa")},
        {QStringLiteral("to"), QStringLiteral("Última fecha."), QStringLiteral("dd/mm/aaaa")},
        {QStringLiteral("instrument"),
         QStringLiteral("Solo los eventos del instrumento N (0: los de la estación)."),
         QStringLiteral("N")},
        {QStringLiteral("kind"), QStringLiteral("Solo los eventos de este tipo."),
         QStringLiteral("TIPO")},
        {QStringLiteral("csv"), QStringLiteral("Escribe los eventos en este archivo CSV."),
         QStringLiteral("ARCHIVO")},
        {QStringLiteral("pdf"), QStringLiteral("Escribe el informe de los eventos en este PDF."),
         QStringLiteral("ARCHIVO")},
        {QStringLiteral("verify"),
         QStringLiteral("Comprueba que ningún evento fue cambiado, borrado o añadido a mano.")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Esta ayuda.")},
    });
    // The parser takes the first entry for the program's name and skips it, hence the "events" put
    // in front. parse() hands errors back, where process() would end the program itself.
    if (!p.parse(QStringList{QStringLiteral("events")} + args)) return usage(p.errorText());
    if (p.isSet(QStringLiteral("help"))) {
        std::printf("uso: %s\n", EventsUsage);
        return 0;
    }
    if (!p.positionalArguments().isEmpty())
        return usage(QStringLiteral("argumento inesperado «%1»").arg(p.positionalArguments().first()));
    if (!p.isSet(QStringLiteral("database"))) return usage(QStringLiteral("falta --database"));
    QString error;
    EventFilter filter;
    if (!dateOption(p, QStringLiteral("from"), filter.from, error) ||
        !dateOption(p, QStringLiteral("to"), filter.to, error))
        return usage(error);
    if (p.isSet(QStringLiteral("instrument"))) {
        qint64 n = 0;
        // 0 is a valid number here and selects the station's own events. Without the option the
        // filter keeps its default, so "--instrument 0" and no option are different requests.
        if (!intOption(p, QStringLiteral("instrument"), 0, TDatabase::InstrumentTableCount, n,
                       &error))
            return usage(error);
        filter.instrument = int(n);
    }
    if (p.isSet(QStringLiteral("kind"))) {
        filter.kind = p.value(QStringLiteral("kind"));
        // An unknown kind is refused with the list of valid codes, so a typing error is not
        // mistaken for a journal without such events.
        if (!eventKindFromCode(filter.kind))
            return usage(QStringLiteral("--kind: «%1» no es un tipo de evento (%2)")
                             .arg(filter.kind, eventKindCodes().join(QStringLiteral(", "))));
    }
    TDatabase db;
    try {
        db.open(p.value(QStringLiteral("database")), TDatabase::Access::Read);
        // The order decides when several are given: --verify wins over --pdf, and --pdf over
        // --csv. verify gets no filter, so dates, instrument and kind do not narrow the check.
        if (p.isSet(QStringLiteral("verify"))) return verify(db);
        if (p.isSet(QStringLiteral("pdf"))) return writePdf(db, filter, p.value(QStringLiteral("pdf")));
        if (p.isSet(QStringLiteral("csv")))
            return writeCsv(db, filter, p.value(QStringLiteral("csv")));
        return list(db, filter);
    } catch (const TDatabaseError& e) {
        // Handlers are tried in order, so the one that can use explanation() stands ahead of the
        // general one.
        return fail(e.explanation());
    } catch (const std::runtime_error& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}

// The kind of application object has to be chosen before the parser runs, so the arguments are
// scanned here by hand for "--pdf FILE" and "--pdf=FILE". The other outputs are plain text and
// need only QCoreApplication.
int runEventsMain(int argc, char** argv) {
    bool pdf = false;
    // Entries 0 and 1 are the program and the subcommand; mid(2) below skips the same two.
    for (int i = 2; i < argc; ++i)
        pdf = pdf || qstrcmp(argv[i], "--pdf") == 0 || qstrncmp(argv[i], "--pdf=", 6) == 0;
    if (!pdf) {
        QCoreApplication app(argc, argv);
        return runEvents(QCoreApplication::arguments().mid(2));
    }
    // The report paints its pages, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is picked while this object is built, so the variable must be set before it. A
    // value already in the environment is kept.
    QGuiApplication app(argc, argv);
    return runEvents(QGuiApplication::arguments().mid(2));
}
