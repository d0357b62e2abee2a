/*
 * Turns the command line into either a start request or an exit status with printed text. read()
 * sets up a temporary core application, drops the toolkit's own options, and parses the rest
 * against the Options table, which also feeds the help text. Mistakes are answered first, then
 * help, then version; if none applies, requestFrom() converts the parsed values. The core
 * application must outlive that conversion, because the program folder may be derived from the
 * executable's location.
 */
#include "app/widgets/command_line.h"

#include "app/widgets/movira_application.h"
#include "storage/database_target.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <array>

namespace {

// The options of Qt's GUI application and its platform plugins that take a
// value, and those that take none. They may be written with one dash or two.
const std::array<QLatin1String, 17> ToolkitValueOptions{QLatin1String("platform"),
                                                        QLatin1String("platformpluginpath"),
                                                        QLatin1String("platformtheme"),
                                                        QLatin1String("plugin"),
                                                        QLatin1String("qwindowgeometry"),
                                                        QLatin1String("geometry"),
                                                        QLatin1String("qwindowtitle"),
                                                        QLatin1String("title"),
                                                        QLatin1String("qwindowicon"),
                                                        QLatin1String("icon"),
                                                        QLatin1String("session"),
                                                        QLatin1String("style"),
                                                        QLatin1String("stylesheet"),
                                                        QLatin1String("display"),
                                                        QLatin1String("name"),
                                                        QLatin1String("qmljsdebugger"),
                                                        QLatin1String("visual")};
const std::array<QLatin1String, 6> ToolkitFlags{
    QLatin1String("reverse"), QLatin1String("testability"), QLatin1String("widgetcount"),
    QLatin1String("nograb"),  QLatin1String("dograb"),      QLatin1String("sync")};

// Matches the whole name, case included, so an option that merely begins like a toolkit name is
// not caught.
template <std::size_t N>
bool among(const std::array<QLatin1String, N>& names, const QString& name) {
    for (const QLatin1String& n : names)
        if (name == n) return true;
    return false;
}

// The options, apart from the parsing so that the help lists the same ones.
struct Options {
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Muestra esta ayuda.")};
    QCommandLineOption helpAll{QStringLiteral("help-all"),
                               QStringLiteral("Muestra esta ayuda y las opciones de Qt.")};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Muestra el nombre y la versión del programa.")};
    QCommandLineOption home{
        QStringLiteral("home"),
        QStringLiteral("Carpeta del programa (MVdatos, Bases.lst, ayuda); predeterminada: "
                       "MOVIRA_HOME o la carpeta del ejecutable."),
        QStringLiteral("DIR")};
    QCommandLineOption database{QStringLiteral("database"),
                                QStringLiteral("Abre esta base de datos sin preguntar."),
                                QStringLiteral("PATH")};
    QCommandLineOption acquire{
        QStringLiteral("acquire"),
        QStringLiteral("Comienza a adquirir en cuanto el programa arranca.")};
    QCommandLineOption noSplash{QStringLiteral("no-splash"),
                                QStringLiteral("No muestra la ventana de presentación.")};
    QCommandLineOption table{
        QStringLiteral("table"),
        QStringLiteral("Abre la tabla del instrumento N cuando el programa arranca (repetible)."),
        QStringLiteral("N")};
    QCommandLineOption chart{QStringLiteral("chart"),
                             QStringLiteral("Abre la tabla y el gráfico del instrumento N cuando "
                                            "el programa arranca (repetible)."),
                             QStringLiteral("N")};
    QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("Guarda una imagen (PNG) de la ventana principal en FILE tras el arranque."),
        QStringLiteral("FILE")};

    // Both the parser and the help text take their options from this list, in this order. An
    // option declared above but left out here would be neither accepted nor shown.
    QList<QCommandLineOption> all() const {
        return {help,    helpAll,  version, home,  database,
                acquire, noSplash, table,   chart, screenshot};
    }
};

QString optionNames(const QCommandLineOption& o) {
    QStringList names;
    // One-letter names get one dash and longer ones two, giving "-h, --help" or, with a value,
    // "--home <DIR>".
    for (const QString& n : o.names())
        names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    QString text = names.join(QStringLiteral(", "));
    if (!o.valueName().isEmpty()) text += QStringLiteral(" <%1>").arg(o.valueName());
    return text;
}

QString helpText(const Options& options, bool withToolkit) {
    QString text;
    QTextStream out(&text);
    out << "Uso: " << QCoreApplication::applicationFilePath() << " [opciones]\n"
        << "Sistema de adquisición de datos para instrumentos MOVIRA\n\nOpciones:\n";
    // The field width of a QTextStream stays in force until changed, so it goes back to 0 after
    // the names; otherwise the description would be padded too. The width only pads: names longer
    // than 26 characters are printed in full and push their description to the right.
    for (const QCommandLineOption& o : options.all())
        out << "  " << qSetFieldWidth(26) << Qt::left << optionNames(o) << qSetFieldWidth(0) << ' '
            << o.description() << '\n';
    if (withToolkit) {
        out << "\nOpciones de Qt (las lee la ventana):\n"
            << "  -platform NOMBRE          plataforma de ventanas (xcb, wayland, offscreen...)\n"
            << "  -platformtheme NOMBRE     tema de la plataforma\n"
            << "  -style ESTILO             estilo de los controles\n"
            << "  -stylesheet ARCHIVO       hoja de estilos\n"
            << "  -qwindowgeometry GEOMETRÍA  tamaño y posición de la primera ventana\n"
            << "  -qwindowtitle TÍTULO      título de la primera ventana\n"
            << "  -display PANTALLA         pantalla X11\n"
            << "  -reverse                  disposición de derecha a izquierda\n";
    }
    return text;
}

// A mistake, with the reason the parser found.
QString mistake(const QCommandLineParser& parser) {
    // Unknown options are reported ahead of other errors, and only the first of them is named. The
    // parser gives names without dashes, so they are put back by length: "foo" is shown as
    // «--foo», "x" as «-x».
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("opción desconocida «%1%2»")
            .arg(unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                 unknown.first());
    const QString text = parser.errorText();
    // Takes the option out of the parser's own sentence, where it stands in single quotes. In
    // "Missing value after '--home'." the quotes are at 20 and 27, so mid(21, 6) yields "--home".
    // A text without two quotes falls through to the general message.
    const qsizetype open = text.indexOf(QLatin1Char('\''));
    const qsizetype close = text.lastIndexOf(QLatin1Char('\''));
    if (open >= 0 && close > open)
        return QStringLiteral("falta el valor de «%1»").arg(text.mid(open + 1, close - open - 1));
    return QStringLiteral("línea de órdenes no válida");
}

CommandLine::Request requestFrom(const QCommandLineParser& parser, const Options& options) {
    CommandLine::Request r;
    // The folder is taken from --home, then MOVIRA_HOME, then the executable's folder. Emptiness
    // is what is tested, so an empty --home counts as not given.
    QString dir = parser.value(options.home);
    if (dir.isEmpty()) dir = qEnvironmentVariable("MOVIRA_HOME");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    // A relative folder is resolved against the current directory now, so a later change of
    // directory does not affect it.
    r.start.programDir = QDir(dir).absolutePath();
    if (parser.isSet(options.database))
        r.start.databasePath = CommandLine::databaseArgument(parser.value(options.database));
    r.start.acquire = parser.isSet(options.acquire);
    r.start.noSplash = parser.isSet(options.noSplash);
    r.screenshot = parser.value(options.screenshot);
    // Repeated options add up in the order given: "--table 2 --table 5" yields 2, 5.
    for (const QString& n : parser.values(options.table))
        r.start.tables << n.toInt();
    for (const QString& n : parser.values(options.chart))
        r.start.charts << n.toInt();
    return r;
}

} // namespace

QString CommandLine::databaseArgument(const QString& value) {
    // A server station is taken as written (a bad address is told when it is
    // opened, as the chooser's would be); only a file path is made absolute.
    if (DatabaseTarget::isServerText(value)) return value.trimmed();
    // Started in /srv, "datos.db" becomes "/srv/datos.db".
    return QFileInfo(value).absoluteFilePath();
}

// Keeps the program name, positional arguments and every option that is not the toolkit's, in
// their order. For example, {movira, -platform, offscreen, --table, 2} becomes {movira, --table,
// 2}. Without this step the parser would report -platform as unknown.
QStringList CommandLine::withoutToolkitOptions(const QStringList& args) {
    QStringList kept;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Everything after "--" is no option.
        if (arg == QLatin1String("--")) {
            // The "--" itself is kept with what follows, so the parser also stops looking for
            // options there.
            kept << args.mid(i);
            break;
        }
        // The program's name and positional arguments.
        if (i == 0 || !arg.startsWith(QLatin1Char('-'))) {
            // The value of one of the program's own options, such as the 2 in "--table 2", also
            // passes here when it has no leading dash.
            kept << arg;
            continue;
        }
        QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        // The name is compared without its value, so "-style=fusion" is looked up as "style".
        if (equals >= 0) name.truncate(equals);
        if (among(ToolkitFlags, name)) continue;
        if (among(ToolkitValueOptions, name)) {
            // The next argument is skipped whatever it looks like, even with a leading dash. If
            // the option is the last argument, i passes the end and the loop stops. With "=" the
            // value is part of this argument and nothing more is skipped.
            if (equals < 0) ++i; // the value follows
            continue;
        }
        kept << arg;
    }
    return kept;
}

// endStatus is written only when the result is empty; on a normal start it is left untouched.
std::optional<CommandLine::Request> CommandLine::read(int argc, char** argv, int* endStatus) {
    // Qt allows one application object at a time. This one is local and destroyed on return, which
    // leaves room for the GUI application.
    QCoreApplication app(argc, argv);
    // Must come before the version answer, which prints the application's name and version.
    MoviraApplication::setIdentity();
    QCommandLineParser parser;
    Options options;
    parser.addOptions(options.all());
    // parse() reports failure by its result, while process() would print and end the program
    // itself. Because this check comes first, "--help --foo" is answered as a mistake.
    if (!parser.parse(withoutToolkitOptions(QCoreApplication::arguments()))) {
        QTextStream(stderr) << "movira: " << mistake(parser) << '\n'
                            << "Use «movira --help» para ver las opciones.\n";
        *endStatus = MistakeStatus;
        return std::nullopt;
    }
    QTextStream out(stdout);
    // Help wins when it is given together with --version.
    if (parser.isSet(options.help) || parser.isSet(options.helpAll)) {
        out << helpText(options, parser.isSet(options.helpAll));
        *endStatus = 0;
        return std::nullopt;
    }
    if (parser.isSet(options.version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
            << '\n';
        *endStatus = 0;
        return std::nullopt;
    }
    return requestFrom(parser, options);
}
