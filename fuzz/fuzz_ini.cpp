// The configuration file: any content of MVdatos/Movira.ini loaded into the
// instrument model. The reader must take anything; what it keeps must be
// written back as it reads again (a save of a loaded file, loaded and saved
// once more, gives the same bytes), and the INI text itself reads back as
// it is written.

#include "config/config_file.h"
#include "config/ini_file.h"
#include "fuzz_support.h"
#include "instruments/instrument_model.h"

#include <QDir>
#include <QFile>

namespace {

QString iniPath() {
    static const QString path = [] {
        const QString program = fuzz::scratch().filePath(QStringLiteral("program"));
        QDir().mkpath(program + QStringLiteral("/MVdatos"));
        return iniPathFor(program);
    }();
    return path;
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        fuzz::fail("the scratch file cannot be written", path);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fuzz::fail("the saved file cannot be read", path);
    return file.readAll();
}

// Loads the file into a fresh model and saves the model over it; returns the
// bytes saved.
QByteArray loadAndSave(const QString& path) {
    InstrumentModel model;
    model.RutaIni = path;
    QStringList warnings;
    CargarIni(model, &warnings);
    fuzz::check(model.CantidadAparatos.load() >= 1, "an instrument count below one");
    try {
        SalvarIni(model);
    } catch (const std::exception& e) {
        fuzz::fail("a loaded configuration could not be saved", QString::fromUtf8(e.what()));
    }
    return readFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content = fuzz::bytes(data, size);

    IniFile once;
    once.loadBytes(content);
    const QByteArray written = once.toBytes();
    IniFile twice;
    twice.loadBytes(written);
    fuzz::check(twice.toBytes() == written, "the INI text does not read back as it was written");

    const QString path = iniPath();
    writeFile(path, content);
    const QByteArray first = loadAndSave(path);
    const QByteArray second = loadAndSave(path);
    fuzz::check(first == second, "a saved configuration does not load back as it was",
                QString::fromUtf8(first) + QStringLiteral("\n----\n") + QString::fromUtf8(second));
    return 0;
}
