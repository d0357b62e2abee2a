// Writes a configuration file the way the program does, for the check that an
// independent INI parser reads it. Usage: write_sample_config <folder>
// It starts from an older file (a clear password, keys and a section this
// program does not know), loads it, changes a few settings under a German
// locale and saves.
#include "config/config_file.h"
#include "instruments/instrument_model.h"
#include "support/comma_locale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_sample_config <folder>\n");
        return 2;
    }
    useCommaDecimalLocale();
    const QString path = iniPathFor(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile seed(path);
    if (!seed.open(QIODevice::WriteOnly)) return 1;
    seed.write("[General]\nPassword_Avanzado=clave vieja\ncantidad de aparatos=3\n"
               "ClaveDesconocida=42\n\n[Seccion Vieja]\nx=1\n");
    seed.close();

    InstrumentModel model;
    model.RutaIni = path;
    CargarIni(model);
    model.ArrayConfig[1].Titulo = QStringLiteral("Horno Nº 1 – zona ñ");
    model.Paneles[2].Habilitado = true;
    model.Gindividual[2].MaximoTemp = 1234.56789012345;
    model.Gindividual[2].MinimoTemp = -0.000123456789012345;
    model.Config.Puerto = QStringLiteral("/dev/ttyUSB0");
    try {
        SalvarIni(model);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
