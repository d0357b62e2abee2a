// cfgcopy: copies the configuration files of one installation's data folder
// into another's, as Qualix.ini says, and ends. Run once after an
// installation or an update; it asks nothing and shows no window, so it also
// runs on a machine without a display.

#include "copier/config_copier.h"
#include "copier/qualix_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Exit statuses: copied, or nothing to copy; a file or the destination folder
// failed; Qualix.ini missing, unreadable or incomplete, or a bad command line.
constexpr int Done = 0;
constexpr int CopyFailed = 1;
constexpr int NotConfigured = 2;

const char* const Description =
    "Copia los archivos de configuración (*.ini) de la carpeta MVdatos de una instalación\n"
    "a la de otra, según la sección [archivos] de Qualix.ini (claves \"fuente\" y\n"
    "\"destino\"). Qualix.ini se busca en /etc (en Windows, en la carpeta de Windows), o\n"
    "en la carpeta que indique la variable de entorno QUALIX_INI_DIR.\n"
    "Estado de salida: 0 copiado o nada que copiar, 1 un archivo no se pudo copiar,\n"
    "2 falta Qualix.ini o una de sus claves.";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cfgcopy"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MOVIRA_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (!parser.parse(QCoreApplication::arguments())) {
        err << "cfgcopy: " << parser.errorText() << '\n';
        return NotConfigured;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        out << parser.helpText();
        return Done;
    }
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
            << '\n';
        return Done;
    }
    // No other argument is read: one left over is a mistake, not a request
    // to copy anyway.
    if (!parser.positionalArguments().isEmpty()) {
        err << "cfgcopy: "
            << QStringLiteral("argumento inesperado '%1'")
                   .arg(parser.positionalArguments().constFirst())
            << '\n';
        return NotConfigured;
    }

    QString problem;
    const auto settings = QualixSettings::read(QualixSettings::folder(), &problem);
    if (!settings) {
        err << "cfgcopy: " << problem << '\n';
        return NotConfigured;
    }
    const QStringList failures = ConfigCopier(settings->fuente, settings->destino).copyAll();
    for (const QString& failure : failures)
        err << "cfgcopy: " << failure << '\n';
    return failures.isEmpty() ? Done : CopyFailed;
}
