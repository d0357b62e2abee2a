// movira-cli report: the instrument or combined report of a recorded table as
// a PDF file, without a display (the offscreen platform when none is set), for
// scheduled reports. The rows are the ones the export selects (the same
// selection and date limits); the database is opened exclusively, as the
// program opens it, so a database held by a recorder fails at once.

#include "cli_link.h"
#include "commands.h"

#include "config/config_file.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "tables/combined_columns.h"
#include "tables/reports/forma_impre.h"
#include "tables/reports/forma_impre_comb.h"
#include "tables/row_selection.h"

#include <QCommandLineParser>
#include <QDate>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const char* const ReportUsage =
    "movira-cli report --database PATH --table InstrumentoN|Combinada [--from dd/mm/yyyy] "
    "[--to dd/mm/yyyy] [--home DIR] --pdf FILE\n"
    "  El informe de instrumento o combinado de una tabla guardada, como PDF.\n"
    "  --database PATH   archivo de la base de datos\n"
    "  --table NAME      InstrumentoN o Combinada\n"
    "  --from, --to dd/mm/yyyy  primera y última fecha (predeterminado: sin límite)\n"
    "  --home DIR        carpeta del programa (títulos de los instrumentos)\n"
    "  --pdf FILE        archivo PDF a escribir\n"
    "  -h, --help        este texto";

// The table window's own words when there is nothing to print.
const char* const NothingToPrint = "La tabla no tiene datos para imprimir.";

int usage(const QString& error) {
    return usageError(QString::fromUtf8(ReportUsage), error);
}

int fail(const QString& text) {
    std::fprintf(stderr, "movira-cli report: %s\n", qPrintable(text));
    return 1;
}

// An open end when the option is absent; nullopt when it is no date.
std::optional<QDate> dateLimit(const QCommandLineParser& p, const QString& name) {
    if (!p.isSet(name)) return QDate();
    const QDate d = QDate::fromString(p.value(name), QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// The settings of a program folder, when one is named: instrument titles and
// value names for the report's titles.
std::unique_ptr<InstrumentModel> settings(const QCommandLineParser& p) {
    if (!p.isSet(QStringLiteral("home"))) return nullptr;
    auto model = std::make_unique<InstrumentModel>();
    model->RutaIni = iniPathFor(p.value(QStringLiteral("home")));
    CargarIni(*model);
    return model;
}

} // namespace

int runReportMain(int argc, char** argv) {
    // The usage needs no painting: answered before the application exists.
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (helpRequested(args)) return printUsage(QString::fromUtf8(ReportUsage));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runReport(QGuiApplication::arguments().mid(2));
}

int runReport(const QStringList& args) {
    if (helpRequested(args)) return printUsage(QString::fromUtf8(ReportUsage));
    QCommandLineParser p;
    p.addOptions({
        {QStringLiteral("database"), QStringLiteral("Archivo de la base de datos."),
         QStringLiteral("PATH")},
        {QStringLiteral("table"), QStringLiteral("InstrumentoN o Combinada."),
         QStringLiteral("NAME")},
        {QStringLiteral("from"), QStringLiteral("Primera fecha."), QStringLiteral("dd/mm/yyyy")},
        {QStringLiteral("to"), QStringLiteral("Última fecha."), QStringLiteral("dd/mm/yyyy")},
        {QStringLiteral("home"), QStringLiteral("Carpeta del programa."), QStringLiteral("DIR")},
        {QStringLiteral("pdf"), QStringLiteral("Archivo PDF a escribir."), QStringLiteral("FILE")},
    });
    if (!p.parse(QStringList{QStringLiteral("report")} + args)) return usage(parseError(p));
    if (!p.positionalArguments().isEmpty()) return usage(unexpectedArgument(p));
    for (const char* required : {"database", "table", "pdf"}) {
        if (!p.isSet(QLatin1String(required)))
            return usage(QStringLiteral("falta --%1").arg(QLatin1String(required)));
    }
    const std::optional<QDate> from = dateLimit(p, QStringLiteral("from"));
    const std::optional<QDate> to = dateLimit(p, QStringLiteral("to"));
    if (!from || !to) return usage(QStringLiteral("--from y --to llevan una fecha dd/mm/aaaa"));
    const QString table = p.value(QStringLiteral("table"));
    const QRegularExpressionMatch instrument =
        QRegularExpression(QStringLiteral("^instrumento(\\d+)$"),
                           QRegularExpression::CaseInsensitiveOption)
            .match(table);
    const bool combined = table.compare(QLatin1String("Combinada"), Qt::CaseInsensitive) == 0;
    if (!instrument.hasMatch() && !combined)
        return usage(QStringLiteral("--table debe ser InstrumentoN o Combinada"));
    const std::unique_ptr<InstrumentModel> model = settings(p);

    TDatabase db;
    try {
        db.open(p.value(QStringLiteral("database")), TDatabase::Access::Read);
        RowSelection rows(db, table);
        rows.limitDates(*from, *to);
        std::unique_ptr<ReportForm> report;
        if (combined) {
            const QStringList fields = rows.tableColumns();
            QStringList titles = fields;
            for (int n = 1; model && n < model->instrumentCount() + 1; ++n) {
                const QStringList own = TDatabase::combinedColumns(n);
                for (int k = 0; k < own.size(); ++k) {
                    const qsizetype at = fields.indexOf(own.at(k), 0);
                    if (at >= 0)
                        titles[at] = CombinedColumns::valueName(*model, n, k) + QLatin1Char('(') +
                                     model->ArrayConfig.at(static_cast<std::size_t>(n)).Titulo +
                                     QLatin1Char(')');
                }
            }
            auto form = std::make_unique<TFormaImpreComb>(db);
            form->fill(fields, titles, rows.fullPassSql(fields), rows.fullPassValues(),
                       QStringLiteral("Tabla combinada"));
            report = std::move(form);
        } else {
            const int n = instrument.captured(1).toInt();
            QString title = table;
            if (model && n >= 1 && static_cast<std::size_t>(n) < model->ArrayConfig.size())
                title = model->ArrayConfig.at(static_cast<std::size_t>(n)).Titulo;
            auto form = std::make_unique<TFormaImpre>(db);
            form->fill(rows.fullPassSql(rows.tableColumns()), rows.fullPassValues(),
                       QStringLiteral("Datos adquiridos de: ") + title);
            report = std::move(form);
        }
        int pages = 0;
        const QString error = report->writePdf(p.value(QStringLiteral("pdf")), &pages);
        if (!error.isEmpty()) return fail(error);
        if (pages < 0) return fail(QStringLiteral("no se pudo escribir el PDF"));
        // No rows, no page and no file: a scheduled report must see that it
        // produced nothing.
        if (pages == 0) return fail(QString::fromUtf8(NothingToPrint));
    } catch (const TDatabaseError& e) {
        // The windows' Spanish explanation, without the driver's English words.
        return fail(e.explanation());
    } catch (const std::runtime_error& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
