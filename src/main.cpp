// movira: the main program. Reads the command line, prepares the program
// folder, creates the main window, runs the start-up steps and the event loop.
#include "config/close_signals.h"
#include "app/widgets/main_form.h"
#include "app/widgets/movira_application.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <optional>

namespace {

struct Arguments {
    StartOptions start;
    QString screenshot;
};

// The options, apart from the parsing so that both passes read the same list.
struct Options {
    QCommandLineOption home{
        QStringLiteral("home"),
        QStringLiteral("Program folder (MVdatos, Bases.lst, help); default: MOVIRA_HOME or the "
                       "executable's folder."),
        QStringLiteral("DIR")};
    QCommandLineOption database{QStringLiteral("database"),
                                QStringLiteral("Open this database without asking."),
                                QStringLiteral("PATH")};
    QCommandLineOption acquire{QStringLiteral("acquire"),
                               QStringLiteral("Start acquiring as soon as the program is up.")};
    QCommandLineOption noSplash{QStringLiteral("no-splash"),
                                QStringLiteral("Do not show the start-up splash window.")};
    QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the main window to FILE (PNG) after start-up."),
        QStringLiteral("FILE")};
    QCommandLineOption table{
        QStringLiteral("table"),
        QStringLiteral(
            "Open the table window of instrument N once the program is up (repeatable)."),
        QStringLiteral("N")};
    QCommandLineOption chart{QStringLiteral("chart"),
                             QStringLiteral("Open the table and chart windows of instrument N once "
                                            "the program is up (repeatable)."),
                             QStringLiteral("N")};
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")}};

    void addTo(QCommandLineParser& parser) {
        parser.setApplicationDescription(
            QStringLiteral("Sistema de adquisición de datos para instrumentos MOVIRA"));
        help = parser.addHelpOption();
        version = parser.addVersionOption();
        parser.addOptions({home, database, acquire, noSplash, table, chart, screenshot});
    }
};

// --help and --version need no window: they are answered before the GUI
// application exists, so they work without a display. Returns the exit
// status when one of them was answered. A command line this pass cannot read
// (Qt's own GUI options, such as -platform, or a mistake) is left to the full
// pass, which reports mistakes as before.
std::optional<int> answerWithoutDisplay(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    MoviraApplication::setIdentity();
    QCommandLineParser parser;
    Options options;
    options.addTo(parser);
    if (!parser.parse(QCoreApplication::arguments())) return std::nullopt;
    QTextStream out(stdout);
    if (parser.isSet(options.help)) {
        out << parser.helpText();
        return 0;
    }
    if (parser.isSet(options.version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
            << '\n';
        return 0;
    }
    return std::nullopt;
}

Arguments parseArguments(const QCoreApplication& app) {
    QCommandLineParser parser;
    Options options;
    options.addTo(parser);
    parser.process(app);

    Arguments args;
    QString dir = parser.value(options.home);
    if (dir.isEmpty()) dir = qEnvironmentVariable("MOVIRA_HOME");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    args.start.programDir = QDir(dir).absolutePath();
    if (parser.isSet(options.database))
        args.start.databasePath = QFileInfo(parser.value(options.database)).absoluteFilePath();
    args.start.acquire = parser.isSet(options.acquire);
    args.start.noSplash = parser.isSet(options.noSplash);
    args.screenshot = parser.value(options.screenshot);
    for (const QString& n : parser.values(options.table))
        args.start.tables << n.toInt();
    for (const QString& n : parser.values(options.chart))
        args.start.charts << n.toInt();
    return args;
}

// A first start finds no data folder; creating it lets the exit save succeed.
void prepareProgramFolder(const QString& programDir) {
    QDir(programDir).mkpath(QStringLiteral("MVdatos"));
}

void scheduleScreenshot(TMainForm& window, const QString& file) {
    QTimer::singleShot(2000, &window, [&window, file] {
        if (!window.grab().save(file, "PNG"))
            QTextStream(stderr) << "movira: cannot write " << file << '\n';
    });
}

// The exit status when the system asked the program to end and the
// configuration could not be saved (0 when it was saved).
constexpr int UnsavedAtSystemRequest = 1;

} // namespace

int main(int argc, char** argv) {
    if (const auto status = answerWithoutDisplay(argc, argv)) return *status;

    MoviraApplication app(argc, argv);
    const Arguments args = parseArguments(app);
    MoviraApplication::loadQtTranslation();
    MoviraApplication::setFonts();
    prepareProgramFolder(args.start.programDir);

    TMainForm window(args.start);
    if (!window.StartUp()) return 0;
    window.show();
    // A request from the system (shutdown, service stop, Ctrl+C) always ends
    // the program: a save that fails is told on standard error, not in a box
    // nobody will answer.
    CloseSignals closeSignals;
    bool ending = false;
    int endStatus = 0;
    QObject::connect(&closeSignals, &CloseSignals::closeRequested, &window, [&] {
        if (ending) return; // a second request while the first is saving
        ending = true;
        QString failure = window.closeAtSystemRequest();
        if (!failure.isEmpty()) {
            failure.replace(QLatin1Char('\n'), QLatin1Char(' '));
            QTextStream(stderr) << QStringLiteral("movira: no se pudo guardar la configuración: ")
                                << failure << '\n';
            endStatus = UnsavedAtSystemRequest;
        }
        // Ends every event loop, a dialog's included, whatever windows remain.
        QCoreApplication::exit(endStatus);
    });
    if (args.start.acquire) QTimer::singleShot(0, &window, &TMainForm::ComenzarExecute);
    QTimer::singleShot(0, &window, &TMainForm::openStartWindows);
    if (!args.screenshot.isEmpty()) scheduleScreenshot(window, args.screenshot);
    const int status = app.exec();
    // The last window's close may end the loop with 0 after the request's status.
    return ending ? endStatus : status;
}
