#pragma once
// CommandLine: movira's options, read before the GUI application exists, so
// that --help, --help-all, --version and a mistake are answered on a machine
// with no display at all. Qt's own options (-platform, -style, ...) are left
// for the GUI application, which reads them itself.

#include "app/widgets/main_form.h"

#include <QString>
#include <QStringList>

#include <optional>

class CommandLine {
public:
    // What the command line asks of this run.
    struct Request {
        StartOptions start;
        QString screenshot; // --screenshot FILE, empty: none
    };

    // Status of a run that ends at the command line: the text was printed.
    static constexpr int MistakeStatus = 2;

    // Reads argv with a core application of its own (gone on return). Either
    // the request of a start, or the status of a run that ends here (help,
    // version: 0, text on stdout; a mistake: MistakeStatus, text on stderr).
    static std::optional<Request> read(int argc, char** argv, int* endStatus);

    // The value of --database as the program opens it: a file path made
    // absolute, a server station (postgresql://...) as it is.
    static QString databaseArgument(const QString& value);

    // args without the options Qt's GUI application takes (and their values).
    static QStringList withoutToolkitOptions(const QStringList& args);
};
