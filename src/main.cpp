// movira: the main program. Reads the command line, prepares the program
// folder, creates the main window, runs the start-up steps and the event loop.
#include "app/widgets/command_line.h"
#include "app/widgets/main_form.h"
#include "app/widgets/movira_application.h"
#include "config/close_signals.h"
#include "storage/driver_notice_filter.h"

#include <QDir>
#include <QTextStream>
#include <QTimer>

#include <optional>

namespace {

// A first start finds no data folder; creating it lets the exit save succeed.
void prepareProgramFolder(const QString& programDir) {
    QDir(programDir).mkpath(QStringLiteral("MVdatos"));
}

void scheduleScreenshot(TMainForm& window, const QString& file) {
    QTimer::singleShot(2000, &window, [&window, file] {
        if (!window.grab().save(file, "PNG"))
            QTextStream(stderr) << "movira: no se pudo escribir " << file << '\n';
    });
}

// The exit status when the system asked the program to end and the
// configuration could not be saved (0 when it was saved).
constexpr int UnsavedAtSystemRequest = 1;

} // namespace

int main(int argc, char** argv) {
    // The command line is read before the GUI application exists: help,
    // version and mistakes need no display.
    int endStatus = 0;
    const std::optional<CommandLine::Request> args = CommandLine::read(argc, argv, &endStatus);
    if (!args) return endStatus;

    MoviraApplication app(argc, argv);
    // The database driver's own warnings during a server's outage become one
    // line of the server writer's instead of a burst of raw ones.
    DriverNoticeFilter::install();
    // Installed first, so a request that comes while the window is being made
    // waits for the splash's or the chooser's event loop instead of killing.
    CloseSignals closeSignals;
    MoviraApplication::loadQtTranslation();
    MoviraApplication::setFonts();
    prepareProgramFolder(args->start.programDir);

    TMainForm window(args->start);
    // A request from the system (shutdown, service stop, Ctrl+C) always ends
    // the program, the splash and the database chooser included: the
    // configuration was read when the window was made, so it is saved as at
    // any other time. A save that fails is told on standard error, not in a
    // box nobody will answer.
    bool ending = false;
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
    if (!window.StartUp()) return ending ? endStatus : 0;
    window.show();
    if (args->start.acquire) QTimer::singleShot(0, &window, &TMainForm::ComenzarExecute);
    QTimer::singleShot(0, &window, &TMainForm::openStartWindows);
    if (!args->screenshot.isEmpty()) scheduleScreenshot(window, args->screenshot);
    const int status = app.exec();
    // The last window's close may end the loop with 0 after the request's status.
    return ending ? endStatus : status;
}
