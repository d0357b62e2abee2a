// movira: the main program. Reads the command line, prepares the program
// folder, creates the main window, runs the start-up steps and the event loop.
#include "app/close_signals.h"
#include "app/widgets/main_form.h"
#include "app/widgets/movira_application.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

namespace {

struct Arguments {
    StartOptions start;
    QString screenshot;
};

Arguments parseArguments(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sistema de adquisición de datos para instrumentos MOVIRA"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption home(
        QStringLiteral("home"),
        QStringLiteral("Program folder (MVdatos, Bases.lst, help); default: MOVIRA_HOME or the "
                       "executable's folder."),
        QStringLiteral("DIR"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("Open this database without asking."),
                                      QStringLiteral("PATH"));
    const QCommandLineOption acquire(
        QStringLiteral("acquire"), QStringLiteral("Start acquiring as soon as the program is up."));
    const QCommandLineOption noSplash(QStringLiteral("no-splash"),
                                      QStringLiteral("Do not show the start-up splash window."));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the main window to FILE (PNG) after start-up."),
        QStringLiteral("FILE"));
    parser.addOptions({home, database, acquire, noSplash, screenshot});
    parser.process(app);

    Arguments args;
    QString dir = parser.value(home);
    if (dir.isEmpty()) dir = qEnvironmentVariable("MOVIRA_HOME");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    args.start.programDir = QDir(dir).absolutePath();
    if (parser.isSet(database))
        args.start.databasePath = QFileInfo(parser.value(database)).absoluteFilePath();
    args.start.acquire = parser.isSet(acquire);
    args.start.noSplash = parser.isSet(noSplash);
    args.screenshot = parser.value(screenshot);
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

} // namespace

int main(int argc, char** argv) {
    MoviraApplication app(argc, argv);
    const Arguments args = parseArguments(app);
    prepareProgramFolder(args.start.programDir);

    TMainForm window(args.start);
    if (!window.StartUp()) return 0;
    window.show();
    // A polite end request from the system closes the window as "Salir" does.
    CloseSignals closeSignals;
    QObject::connect(&closeSignals, &CloseSignals::closeRequested, &window, &QWidget::close);
    if (args.start.acquire) QTimer::singleShot(0, &window, &TMainForm::ComenzarExecute);
    if (!args.screenshot.isEmpty()) scheduleScreenshot(window, args.screenshot);
    return app.exec();
}
