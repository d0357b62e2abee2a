// movira-cli: the program's serial link from the command line, for
// technicians and tests. Usage: movira-cli COMMAND [options]; see --help.

#include "commands.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <map>

namespace {

// Picks the subcommand from the first argument and makes its exit status that of the program.
// report and events branch off before an application object exists; the other commands share the
// QCoreApplication made here and are found in a map from name to function. Help and version are
// answered before the lookup and return 0, while an unknown or missing name puts the usage on
// stderr and returns 2.
const char* const Usage =
    "uso: movira-cli read|write|poll|params|export|report|status|reset|events [opciones]  "
    "(ORDEN --help)\n"
    "  read   una transacción de lectura; escribe el valor con signo\n"
    "  write  una transacción de escritura; escribe el valor con signo de la respuesta\n"
    "  poll   una consulta de un instrumento; escribe sus lecturas (JSON)\n"
    "  params lee o escribe los parámetros SP1 .. ST2 de un instrumento (JSON)\n"
    "  export una tabla guardada como CSV\n"
    "  report el informe de instrumento o combinado de una tabla guardada como PDF\n"
    "  status lo que lee el movira-recorder en marcha de una carpeta del programa (JSON)\n"
    "  reset  pide al movira-recorder en marcha que reponga ya la falla de un instrumento\n"
    "  events el diario de eventos de la estación; --verify busca cambios hechos a mano\n"
    "  -h, --help     este texto\n"
    "  -v, --version  el nombre y la versión del programa\n"
    "Las escrituras (write, params write) piden la contraseña de Ingenieria cuando la\n"
    "configuración tiene una: --password-file FILE, la variable MOVIRA_PASSWORD o el terminal.\n"
    "Estado de salida: 0 hecho, 1 falló la línea o la base de datos, 2 orden mal escrita,\n"
    "3 escritura sin la contraseña correcta.\n";

} // namespace

int main(int argc, char** argv) {
    // report paints its pages, which takes an application of its own.
    if (argc > 1 && qstrcmp(argv[1], "report") == 0) return runReportMain(argc, argv);
    // Qt allows one application object at a time, so this branch too has to come before app is
    // made. The argc test keeps a null argv[1] out of the comparison.
    if (argc > 1 && qstrcmp(argv[1], "events") == 0) return runEventsMain(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::map<QString, std::function<int(const QStringList&)>> commands{
        {QStringLiteral("read"), runRead},     {QStringLiteral("write"), runWrite},
        {QStringLiteral("poll"), runPoll},     {QStringLiteral("params"), runParams},
        {QStringLiteral("export"), runExport}, {QStringLiteral("status"), runStatus},
        {QStringLiteral("reset"), runReset},   {QStringLiteral("events"), runEvents},
    };
    // value(1) gives an empty string when there is no argument, where at(1) would be out of range.
    // A bare call thus reaches the failed lookup below.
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
        // A bare call shows the usage alone, with no complaint about an empty name.
        if (!name.isEmpty())
            std::fprintf(stderr, "movira-cli: orden desconocida «%s»\n", qPrintable(name));
        std::fprintf(stderr, "%s", Usage);
        return 2;
    }
    // Drops the program name and the command: "movira-cli read --port P" hands runRead just
    // "--port" and "P".
    return it->second(args.mid(2));
}
