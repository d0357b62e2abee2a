/*
 * Moves the configuration between the model and the INI file. Tables of keys tie a key name to a
 * member of a record, and the overloads of readValue() and writeValue() convert by the member's
 * type, so one loop serves different records. Loading has a fixed order: ports and first general
 * keys, the instrument count, ActualizarMemoria(), and then the remaining settings and the
 * sections of each instrument. Saving loads the existing file first and writes the model's values
 * over it, then stores the result in one step at the end.
 */
#include "config/config_file.h"

#include "config/access_gate.h"
#include "config/config_keys.h"
#include "config/ini_file.h"
#include "config/password_hash.h"
#include "instruments/instrument_model.h"

#include <QDir>
#include <QLoggingCategory>

#include <algorithm>
#include <limits>

// The category is enabled from critical level up, so the warnings logged here stay silent unless a
// logging rule turns them on; the caller's list is what carries them further.
Q_LOGGING_CATEGORY(lcConfigFile, "movira.config", QtCriticalMsg)

namespace {

using namespace ConfigKeys;

const QString PortsSection = QStringLiteral("Puertos");
const QString GeneralSection = QStringLiteral("General");
const QString CombinedChartSection = QStringLiteral("Grafico Combinado");
const QString ChartsSection = QStringLiteral("Graficos");
const QString CountKey = QStringLiteral("cantidad de aparatos");
const QString LevelKey = QStringLiteral("Nivel");
const QString TableReadOnlyKey = QStringLiteral("TableReadOnly");
const QString EngineeringPasswordKey = QStringLiteral("Password_Ingenieria");
const QString AdvancedPasswordKey = QStringLiteral("Password_Avanzado");

// The count is one more than the number of instruments, because they are numbered from 1: a count
// of 1 means none, and 3 means instruments 1 and 2.
constexpr int MinCount = 1;
constexpr int MaxCount = MaxInstruments + 1;

// ---- one value --------------------------------------------------------------

// Integers that do not fit the field (a Nivel of 300, say) are no valid
// setting: they give the default instead of a wrapped value.
template <typename T>
T readNarrowInteger(const IniFile& ini, const QString& s, const QString& k, T def) {
    // Read at full width first and tested against the field's range before the cast; 70000 for a
    // quint16 gives def, where a plain cast would give 4464.
    const qint32 v = ini.readInteger(s, k, def);
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return def;
    return static_cast<T>(v);
}

// Overload resolution on the field's type picks among these readers, and among the writers below.
// A new field type in a key table needs its own pair, or it would be converted silently or fail to
// compile.
bool readValue(const IniFile& ini, const QString& s, const QString& k, bool def) {
    return ini.readBool(s, k, def);
}
qint32 readValue(const IniFile& ini, const QString& s, const QString& k, qint32 def) {
    return ini.readInteger(s, k, def);
}
quint8 readValue(const IniFile& ini, const QString& s, const QString& k, quint8 def) {
    return readNarrowInteger<quint8>(ini, s, k, def);
}
quint16 readValue(const IniFile& ini, const QString& s, const QString& k, quint16 def) {
    return readNarrowInteger<quint16>(ini, s, k, def);
}
double readValue(const IniFile& ini, const QString& s, const QString& k, double def) {
    return ini.readFloat(s, k, def);
}
QString readValue(const IniFile& ini, const QString& s, const QString& k, const QString& def) {
    return ini.readString(s, k, def);
}

void writeValue(IniFile& ini, const QString& s, const QString& k, bool v) {
    ini.writeBool(s, k, v);
}
void writeValue(IniFile& ini, const QString& s, const QString& k, qint32 v) {
    ini.writeInteger(s, k, v);
}
void writeValue(IniFile& ini, const QString& s, const QString& k, quint8 v) {
    ini.writeInteger(s, k, v);
}
void writeValue(IniFile& ini, const QString& s, const QString& k, quint16 v) {
    ini.writeInteger(s, k, v);
}
void writeValue(IniFile& ini, const QString& s, const QString& k, double v) {
    ini.writeFloat(s, k, v);
}
void writeValue(IniFile& ini, const QString& s, const QString& k, const QString& v) {
    ini.writeString(s, k, v);
}

// ---- whole tables -----------------------------------------------------------

// Reads every key of the table into rec; a missing key gives the field of def.
template <typename R, std::size_t N>
void readKeys(const IniFile& ini, const QString& section, const std::array<Key<R>, N>& keys, R& rec,
              const R& def) {
    for (const Key<R>& c : keys) {
        const QString key = QLatin1String(c.name);
        // The entry holds one of several kinds of member pointer; visit calls the lambda with the
        // actual one, which selects the field in both rec and def.
        std::visit([&](auto field) { rec.*field = readValue(ini, section, key, def.*field); },
                   c.field);
    }
}

template <typename R, std::size_t N>
void writeKeys(IniFile& ini, const QString& section, const std::array<Key<R>, N>& keys,
               const R& rec) {
    for (const Key<R>& c : keys) {
        // A key can be saved under another spelling than the one readKeys() looks up; without
        // writtenAs both use name.
        const QString key = QLatin1String(c.writtenAs ? c.writtenAs : c.name);
        std::visit([&](auto field) { writeValue(ini, section, key, rec.*field); }, c.field);
    }
}

QString instrumentSection(int n) {
    return QStringLiteral("Instrumento%1").arg(n);
}
// Instrument 3 thus uses the sections Instrumento3 and Instrumento3Grafico.
QString chartSection(int n) {
    return instrumentSection(n) + QStringLiteral("Grafico");
}

// ---- loading ----------------------------------------------------------------

void warn(QStringList* warnings, const QString& text) {
    qCWarning(lcConfigFile).noquote() << text;
    // The list is optional: with a null pointer the text only goes to the log.
    if (warnings) warnings->append(text);
}

quint8 readCount(const IniFile& ini, QStringList* warnings) {
    // A missing count means 2, that is, one instrument. A value outside the limits is moved to the
    // nearer one and reported: 0 becomes 1, which leaves no instruments.
    const qint32 read = ini.readInteger(GeneralSection, CountKey, 2);
    const qint32 count = std::clamp(read, MinCount, MaxCount);
    if (count != read)
        warn(warnings, QStringLiteral("El archivo de configuración \"%1\" indica %2 en \"%3\"; "
                                      "se usa %4 (máximo %5 instrumentos).")
                           .arg(QDir::toNativeSeparators(ini.path()))
                           .arg(read)
                           .arg(CountKey)
                           .arg(count)
                           .arg(MaxInstruments));
    return static_cast<quint8>(count);
}

void readPasswords(const IniFile& ini, Tconfig& c) {
    // A clear value from an older file becomes a verifier at once, so the
    // next save writes the hash.
    c.Password_Ingenieria =
        normalizePasswordVerifier(ini.readString(GeneralSection, EngineeringPasswordKey, {}));
    c.Password_Avanzado =
        normalizePasswordVerifier(ini.readString(GeneralSection, AdvancedPasswordKey, {}));
}

// Reads what follows the count. When Mantener_Nivel is off the level key is not consulted here,
// and c.Nivel keeps the value it had.
void readRemainingConfig(const IniFile& ini, Tconfig& c) {
    static const Tconfig def;
    readKeys(ini, GeneralSection, GeneralReadAfterCount, c, def);
    // A level the program never sets (a hand-edited file) starts as Operador.
    if (c.Mantener_Nivel)
        c.Nivel = sanitizedLevel(ini.readInteger(GeneralSection, LevelKey, def.Nivel));
    readPasswords(ini, c);
    readKeys(ini, CombinedChartSection, CombinedChartKeys, c, def);
    readKeys(ini, ChartsSection, ChartsKeys, c, def);
    c.TableReadOnly = ini.readBool(GeneralSection, TableReadOnlyKey, def.TableReadOnly);
}

bool validInstrument(const InstrumentModel& model, int n) {
    const auto size = static_cast<int>(model.ArrayConfig.size());
    // Index 0 is refused because instruments start at 1, so an ArrayConfig of 4 entries accepts 1
    // to 3. Its size stands for the other arrays, which are sized together with it.
    return n >= 1 && n < size && n <= MaxInstruments;
}

void readInstrument(InstrumentModel& model, int n, const IniFile& ini) {
    if (!validInstrument(model, n)) {
        qCWarning(lcConfigFile) << "granini: instrument" << n << "outside the arrays";
        return;
    }
    const auto i = static_cast<std::size_t>(n);
    const QString sec = instrumentSection(n);
    // The defaults of this record and of Gcombinada depend on the instrument's number; the other
    // records fall back to a freshly constructed value.
    const TarrayConfig defArray = InstrumentModel::defaultArrayConfig(n);
    readKeys(ini, sec, ArrayConfigKeys, model.ArrayConfig[i], defArray);
    readKeys(ini, sec, Avanzadas1Keys, model.Avanzadas1[i], TAvanzadas1{});
    readKeys(ini, sec, Avanzadas2Keys, model.Avanzadas2[i], Tavanzadas2{});
    readKeys(ini, sec, GindividualKeys, model.Gindividual[i], TGindividual{});
    readKeys(ini, chartSection(n), GcombinadaKeys, model.Gcombinada[i],
             InstrumentModel::defaultGcombinada(n));
    // The panel state starts from the record, so a save made before the panels
    // exist still writes the enabled flag that was read.
    model.Paneles[i].Habilitado = model.ArrayConfig[i].Habilitado;
}

// ---- saving -----------------------------------------------------------------

void writeGeneral(IniFile& ini, const InstrumentModel& model) {
    const Tconfig& c = model.Config;
    writeKeys(ini, PortsSection, PortKeys, c);
    writeKeys(ini, GeneralSection, GeneralBeforeCount, c);
    // Written as it is held, one more than the number of instruments, which is the form
    // readCount() expects.
    ini.writeInteger(GeneralSection, CountKey, model.CantidadAparatos.load());
    writeKeys(ini, GeneralSection, GeneralWrittenAfterCount, c);
    writeKeys(ini, CombinedChartSection, CombinedChartKeys, c);
    writeKeys(ini, ChartsSection, ChartsKeys, c);
    ini.writeBool(GeneralSection, TableReadOnlyKey, c.TableReadOnly);
}

void writeInstrument(IniFile& ini, const InstrumentModel& model, int n) {
    const auto i = static_cast<std::size_t>(n);
    const QString sec = instrumentSection(n);
    // Enabled flag, title and unit as the panel shows them: the panel keeps
    // its edits of the title and unit in ArrayConfig, its enabled state here.
    TarrayConfig array = model.ArrayConfig[i];
    array.Habilitado = model.Paneles[i].Habilitado;
    writeKeys(ini, sec, ArrayConfigKeys, array);
    writeKeys(ini, sec, Avanzadas1Keys, model.Avanzadas1[i]);
    writeKeys(ini, sec, Avanzadas2Keys, model.Avanzadas2[i]);
    writeKeys(ini, chartSection(n), GcombinadaKeys, model.Gcombinada[i]);
    writeKeys(ini, sec, GindividualKeys, model.Gindividual[i]);
}

// Instruments that the arrays really hold; they are sized together with the
// count, but a save must never read past them.
int savableInstruments(const InstrumentModel& model) {
    // The shortest array sets the limit, less its unused entry 0. With a count of 4 and a shortest
    // array of 3 the result is 2; an empty array gives -1, which is raised to 0 so that the save
    // loop does not run.
    const std::size_t smallest =
        std::min({model.Paneles.size(), model.ArrayConfig.size(), model.Avanzadas1.size(),
                  model.Avanzadas2.size(), model.Gindividual.size(), model.Gcombinada.size()});
    const int counted = model.CantidadAparatos.load() - 1;
    return std::max(0, std::min(counted, static_cast<int>(smallest) - 1));
}

} // namespace

void CargarIni(InstrumentModel& model, QStringList* warnings) {
    model.CargandoConfig = true;
    IniFile ini;
    // An unreadable file does not stop the start: the caller gets a warning and the reads below go
    // on with the defaults.
    if (ini.load(model.RutaIni) == IniFile::LoadResult::Unreadable)
        warn(warnings, QStringLiteral("No se pudo leer el archivo de configuración \"%1\"; "
                                      "se usan los valores por omisión.")
                           .arg(QDir::toNativeSeparators(model.RutaIni)));
    static const Tconfig def;
    readKeys(ini, PortsSection, PortKeys, model.Config, def);
    readKeys(ini, GeneralSection, GeneralBeforeCount, model.Config, def);
    // The count has to be set before ActualizarMemoria(), and both before the loop below, since
    // readInstrument() skips an index that the arrays do not hold.
    model.CantidadAparatos = readCount(ini, warnings);
    model.ActualizarMemoria();
    readRemainingConfig(ini, model.Config);
    for (int n = 1; n < model.CantidadAparatos.load(); ++n)
        readInstrument(model, n, ini);
}

void granini(InstrumentModel& model, int n, const QString& path) {
    IniFile ini;
    // An empty path leaves ini without keys, so the instrument's records go back to their
    // defaults, and the enabled flag in Paneles with them.
    if (!path.isEmpty()) ini.load(path);
    readInstrument(model, n, ini);
}

void SalvarIni(const InstrumentModel& model) {
    IniFile ini;
    // Keys this program does not know live only in the file: a file that
    // exists but cannot be read must not be replaced by one without them.
    if (ini.load(model.RutaIni) == IniFile::LoadResult::Unreadable)
        throw IniWriteError(QStringLiteral("No se pudo leer el archivo de configuración \"%1\" "
                                           "para actualizarlo; no se guardó la configuración.")
                                .arg(QDir::toNativeSeparators(model.RutaIni)));
    // Values are laid over what was loaded, so unknown keys stay, and so do the sections of
    // instruments beyond the present count.
    writeGeneral(ini, model);
    const int instruments = savableInstruments(model);
    for (int n = 1; n <= instruments; ++n)
        writeInstrument(ini, model, n);
    ini.save();
}

QString iniPathFor(const QString& programDir) {
    // For example, /opt/app gives /opt/app/MVdatos/Movira.ini.
    return QDir::cleanPath(programDir + QStringLiteral("/MVdatos/Movira.ini"));
}

QString programDirFor(const QString& iniPath) {
    // Without this test an empty path would be cleaned to the root directory instead of staying
    // empty.
    if (iniPath.isEmpty()) return {};
    // The inverse of iniPathFor(): the first step up removes the file name and the second removes
    // MVdatos. cleanPath() works on the text alone, so the file need not exist.
    return QDir::cleanPath(iniPath + QStringLiteral("/../.."));
}
