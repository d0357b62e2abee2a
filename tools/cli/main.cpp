// movira-cli: the program's serial link from the command line, for
// technicians and tests. Usage: movira-cli COMMAND [options]; see --help.

#include "commands.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <map>

namespace {

const char* const Usage =
    "usage: movira-cli read|write|poll|params|export|report|status|events [options]  (COMMAND --help)\n"
    "  read   one read transaction; prints the signed value\n"
    "  write  one write transaction; prints the signed value of the reply\n"
    "  poll   one poll of an instrument; prints the reading texts\n"
    "  params read|write the parameters SP1 .. ST2 of an instrument (JSON)\n"
    "  export one recorded table as CSV\n"
    "  report the instrument or combined report of a recorded table as PDF\n"
    "  status what the running movira-recorder of a program folder reads (JSON)\n"
    "  events the station's journal of events; --verify checks it for hand edits\n"
    "  -h, --help     this text\n"
    "  -v, --version  the program's name and version\n";

} // namespace

int main(int argc, char** argv) {
    // report paints its pages, which takes an application of its own.
    if (argc > 1 && qstrcmp(argv[1], "report") == 0) return runReportMain(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::map<QString, std::function<int(const QStringList&)>> commands{
        {QStringLiteral("read"), runRead},     {QStringLiteral("write"), runWrite},
        {QStringLiteral("poll"), runPoll},     {QStringLiteral("params"), runParams},
        {QStringLiteral("export"), runExport}, {QStringLiteral("status"), runStatus},
        {QStringLiteral("events"), runEvents},
    };
    const QString name = args.value(1);
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        std::printf("%s", Usage);
        return 0;
    }
    if (name == QLatin1String("--version") || name == QLatin1String("-v")) {
        std::printf("movira-cli %s\n", MOVIRA_VERSION);
        return 0;
    }
    const auto it = commands.find(name);
    if (it == commands.end()) {
        if (!name.isEmpty())
            std::fprintf(stderr, "movira-cli: unknown command '%s'\n", qPrintable(name));
        std::fprintf(stderr, "%s", Usage);
        return 2;
    }
    return it->second(args.mid(2));
}
