/*
 * Moves the program's settings between an INI file and the InstrumentModel. Tables of keys, each
 * pairing a key name with a pointer to a record field, drive both directions through leerTabla()
 * and escribirTabla(), and overloads chosen by the field's type do the conversion. Loading has a
 * fixed order: the instrument count first, then the arrays sized for it, then one record set per
 * instrument. Saving starts from the file's present content and overwrites the known keys in it.
 */
#include "app/config_file.h"

#include "app/config_keys.h"
#include "app/ini_file.h"
#include "app/password_hash.h"
#include "instruments/instrument_model.h"

#include <QDir>
#include <QLoggingCategory>

#include <algorithm>
#include <limits>

// The category starts at critical level, so the qCWarning() lines below stay silent until a
// logging rule enables them. The notices meant for the user therefore also travel in a string
// list.
Q_LOGGING_CATEGORY(lcConfigFile, "movira.config", QtCriticalMsg)

namespace {

using namespace ConfigKeys;

const QString Puertos = QStringLiteral("Puertos");
const QString General = QStringLiteral("General");
const QString GraficoCombinado = QStringLiteral("Grafico Combinado");
const QString Graficos = QStringLiteral("Graficos");
const QString ClaveCantidad = QStringLiteral("cantidad de aparatos");
const QString ClaveNivel = QStringLiteral("Nivel");
const QString ClaveTableReadOnly = QStringLiteral("TableReadOnly");
const QString ClavePasswordIngenieria = QStringLiteral("Password_Ingenieria");
const QString ClavePasswordAvanzado = QStringLiteral("Password_Avanzado");

constexpr int CantidadMinima = 1;
// The stored count is one more than the number of instruments, because they are numbered from 1
// and loops run while n < count. A count of 2 means one instrument, a count of 1 none.
constexpr int CantidadMaxima = MaxInstruments + 1;

// ---- one value --------------------------------------------------------------

// Integers that do not fit the field (a Nivel of 300, say) are no valid
// setting: they give the default instead of a wrapped value.
template <typename T> T parseInt32(const IniFile& ini, const QString& s, const QString& k, T def) {
    // The value is compared as a 32-bit integer before the cast. For a quint8 field, 300 would
    // otherwise become 44 and -1 would become 255.
    const qint32 v = ini.readInteger(s, k, def);
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return def;
    return static_cast<T>(v);
}

// The overloads of leerValor() and escribirValor() are picked by the type of the field. A new
// field type in the key tables needs one in both sets, or the call may convert silently or be
// ambiguous.
bool leerValor(const IniFile& ini, const QString& s, const QString& k, bool def) {
    return ini.readBool(s, k, def);
}
qint32 leerValor(const IniFile& ini, const QString& s, const QString& k, qint32 def) {
    return ini.readInteger(s, k, def);
}
quint8 leerValor(const IniFile& ini, const QString& s, const QString& k, quint8 def) {
    return parseInt32<quint8>(ini, s, k, def);
}
quint16 leerValor(const IniFile& ini, const QString& s, const QString& k, quint16 def) {
    return parseInt32<quint16>(ini, s, k, def);
}
double leerValor(const IniFile& ini, const QString& s, const QString& k, double def) {
    return ini.readFloat(s, k, def);
}
QString leerValor(const IniFile& ini, const QString& s, const QString& k, const QString& def) {
    return ini.readString(s, k, def);
}

void escribirValor(IniFile& ini, const QString& s, const QString& k, bool v) {
    ini.writeBool(s, k, v);
}
void escribirValor(IniFile& ini, const QString& s, const QString& k, qint32 v) {
    ini.writeInteger(s, k, v);
}
void escribirValor(IniFile& ini, const QString& s, const QString& k, quint8 v) {
    ini.writeInteger(s, k, v);
}
void escribirValor(IniFile& ini, const QString& s, const QString& k, quint16 v) {
    ini.writeInteger(s, k, v);
}
void escribirValor(IniFile& ini, const QString& s, const QString& k, double v) {
    ini.writeFloat(s, k, v);
}
void escribirValor(IniFile& ini, const QString& s, const QString& k, const QString& v) {
    ini.writeString(s, k, v);
}

// ---- whole tables -----------------------------------------------------------

// Reads every key of the table into rec; a missing key gives the field of def.
template <typename R, std::size_t N>
void leerTabla(const IniFile& ini, const QString& seccion, const std::array<Clave<R>, N>& tabla,
               R& rec, const R& def) {
    for (const Clave<R>& c : tabla) {
        const QString clave = QLatin1String(c.nombre);
        // campo is a pointer to a member, and the generic lambda is compiled once for each member
        // type the variant can hold. This is what selects the right leerValor() overload without a
        // switch.
        std::visit([&](auto campo) { rec.*campo = leerValor(ini, seccion, clave, def.*campo); },
                   c.campo);
    }
}

template <typename R, std::size_t N>
void escribirTabla(IniFile& ini, const QString& seccion, const std::array<Clave<R>, N>& tabla,
                   const R& rec) {
    for (const Clave<R>& c : tabla) {
        // An entry may carry a second name that is used for writing alone; leerTabla() looks up
        // nombre and nothing else.
        const QString clave = QLatin1String(c.escrita ? c.escrita : c.nombre);
        std::visit([&](auto campo) { escribirValor(ini, seccion, clave, rec.*campo); }, c.campo);
    }
}

QString seccionInstrumento(int n) {
    return QStringLiteral("Instrumento%1").arg(n);
}
// For n = 3 this gives "Instrumento3Grafico", next to the main section "Instrumento3".
QString seccionGrafico(int n) {
    return seccionInstrumento(n) + QStringLiteral("Grafico");
}

// ---- loading ----------------------------------------------------------------

void aviso(QStringList* avisos, const QString& texto) {
    qCWarning(lcConfigFile).noquote() << texto;
    // The list is optional: with a null pointer the text goes to the log alone.
    if (avisos) avisos->append(texto);
}

quint8 leerCantidad(const IniFile& ini, QStringList* avisos) {
    // A missing key gives 2, that is, one instrument.
    const qint32 leida = ini.readInteger(General, ClaveCantidad, 2);
    // Clamping happens on the 32-bit value, before it is narrowed to quint8. A count of 0 or -5
    // becomes 1, so no instrument is loaded, and the notice quotes both the number read and the
    // one used.
    const qint32 cantidad = std::clamp(leida, CantidadMinima, CantidadMaxima);
    if (cantidad != leida)
        aviso(avisos, QStringLiteral("El archivo de configuración \"%1\" indica %2 en \"%3\"; "
                                     "se usa %4 (máximo %5 instrumentos).")
                          .arg(QDir::toNativeSeparators(ini.path()))
                          .arg(leida)
                          .arg(ClaveCantidad)
                          .arg(cantidad)
                          .arg(MaxInstruments));
    return static_cast<quint8>(cantidad);
}

void leerPasswords(const IniFile& ini, Tconfig& c) {
    // A clear value from an older file becomes a verifier at once, so the
    // next save writes the hash.
    c.Password_Ingenieria =
        normalizePasswordVerifier(ini.readString(General, ClavePasswordIngenieria, {}));
    c.Password_Avanzado =
        normalizePasswordVerifier(ini.readString(General, ClavePasswordAvanzado, {}));
}

void leerConfigRestante(const IniFile& ini, Tconfig& c) {
    static const Tconfig def;
    leerTabla(ini, General, GeneralLeidaTrasCantidad, c, def);
    // This tests the flag already held in c, so it must come after the tables of the General
    // section. With the flag off, the file's level is ignored and c.Nivel keeps the value it had.
    if (c.Mantener_Nivel) c.Nivel = leerValor(ini, General, ClaveNivel, def.Nivel);
    leerPasswords(ini, c);
    leerTabla(ini, GraficoCombinado, GraficoCombinadoClaves, c, def);
    leerTabla(ini, Graficos, GraficosClaves, c, def);
    c.TableReadOnly = ini.readBool(General, ClaveTableReadOnly, def.TableReadOnly);
}

bool validInstrument(const InstrumentModel& model, int n) {
    const auto size = static_cast<int>(model.ArrayConfig.size());
    // Index 0 is refused because it belongs to no instrument. If ArrayConfig has 5 entries, n may
    // be 1 to 4, and never above MaxInstruments.
    return n >= 1 && n < size && n <= MaxInstruments;
}

void leerInstrumento(InstrumentModel& model, int n, const IniFile& ini) {
    if (!validInstrument(model, n)) {
        qCWarning(lcConfigFile) << "granini: instrument" << n << "outside the arrays";
        return;
    }
    const auto i = static_cast<std::size_t>(n);
    const QString sec = seccionInstrumento(n);
    // The defaults of this record depend on the instrument number; the other records fall back to
    // value-initialised ones.
    const TarrayConfig defArray = InstrumentModel::defaultArrayConfig(n);
    leerTabla(ini, sec, ArrayConfigClaves, model.ArrayConfig[i], defArray);
    leerTabla(ini, sec, Avanzadas1Claves, model.Avanzadas1[i], TAvanzadas1{});
    leerTabla(ini, sec, Avanzadas2Claves, model.Avanzadas2[i], Tavanzadas2{});
    leerTabla(ini, sec, GindividualClaves, model.Gindividual[i], TGindividual{});
    leerTabla(ini, seccionGrafico(n), GcombinadaClaves, model.Gcombinada[i], TGcombinada{});
    // The panel state starts from the record, so a save made before the panels
    // exist still writes the enabled flag that was read.
    model.Paneles[i].Habilitado = model.ArrayConfig[i].Habilitado;
}

// ---- saving -----------------------------------------------------------------

void escribirGeneral(IniFile& ini, const InstrumentModel& model) {
    const Tconfig& c = model.Config;
    escribirTabla(ini, Puertos, PuertosClaves, c);
    escribirTabla(ini, General, GeneralAntesDeCantidad, c);
    // The count goes out as the model holds it, so a number clamped on loading is saved in its
    // clamped form unless it has been changed since.
    ini.writeInteger(General, ClaveCantidad, model.CantidadAparatos.load());
    escribirTabla(ini, General, GeneralEscritaTrasCantidad, c);
    escribirTabla(ini, GraficoCombinado, GraficoCombinadoClaves, c);
    escribirTabla(ini, Graficos, GraficosClaves, c);
    ini.writeBool(General, ClaveTableReadOnly, c.TableReadOnly);
}

void escribirInstrumento(IniFile& ini, const InstrumentModel& model, int n) {
    const auto i = static_cast<std::size_t>(n);
    const QString sec = seccionInstrumento(n);
    // Enabled flag, title and unit as the panel shows them: the panel keeps
    // its edits of the title and unit in ArrayConfig, its enabled state here.
    TarrayConfig array = model.ArrayConfig[i];
    // The flag is replaced in a local copy, because the model is const here and saving must not
    // alter it.
    array.Habilitado = model.Paneles[i].Habilitado;
    escribirTabla(ini, sec, ArrayConfigClaves, array);
    escribirTabla(ini, sec, Avanzadas1Claves, model.Avanzadas1[i]);
    escribirTabla(ini, sec, Avanzadas2Claves, model.Avanzadas2[i]);
    escribirTabla(ini, seccionGrafico(n), GcombinadaClaves, model.Gcombinada[i]);
    escribirTabla(ini, sec, GindividualClaves, model.Gindividual[i]);
}

// Instruments that the arrays really hold; they are sized together with the
// count, but a save must never read past them.
int instrumentosGuardables(const InstrumentModel& model) {
    // The shortest array sets the limit, since escribirInstrumento() indexes all six with the same
    // number.
    const std::size_t menor =
        std::min({model.Paneles.size(), model.ArrayConfig.size(), model.Avanzadas1.size(),
                  model.Avanzadas2.size(), model.Gindividual.size(), model.Gcombinada.size()});
    const int contados = model.CantidadAparatos.load() - 1;
    // With a count of 5 and a shortest array of 3 entries, this is min(4, 2) = 2 instruments. An
    // empty array would give -1, which max() turns into 0, so nothing is written for instruments.
    return std::max(0, std::min(contados, static_cast<int>(menor) - 1));
}

} // namespace

void CargarIni(InstrumentModel& model, QStringList* avisos) {
    model.CargandoConfig = true;
    IniFile ini;
    // An unreadable file does not stop the load: the reads below then find no keys and yield the
    // defaults. Other results of load() pass without a notice.
    if (ini.load(model.RutaIni) == IniFile::LoadResult::Unreadable)
        aviso(avisos, QStringLiteral("No se pudo leer el archivo de configuración \"%1\"; "
                                     "se usan los valores por omisión.")
                          .arg(QDir::toNativeSeparators(model.RutaIni)));
    static const Tconfig def;
    leerTabla(ini, Puertos, PuertosClaves, model.Config, def);
    leerTabla(ini, General, GeneralAntesDeCantidad, model.Config, def);
    // The count must be in the model before ActualizarMemoria(), which receives nothing but the
    // model. The arrays must in turn be ready before the loop, because leerInstrumento() rejects a
    // number outside ArrayConfig.
    model.CantidadAparatos = leerCantidad(ini, avisos);
    model.ActualizarMemoria();
    leerConfigRestante(ini, model.Config);
    for (int n = 1; n < model.CantidadAparatos.load(); ++n)
        leerInstrumento(model, n, ini);
}

// Reloads a single instrument and leaves the general settings alone. With an empty path the
// IniFile stays empty, so instrument n is reset to its defaults.
void granini(InstrumentModel& model, int n, const QString& path) {
    IniFile ini;
    if (!path.isEmpty()) ini.load(path);
    leerInstrumento(model, n, ini);
}

void SalvarIni(const InstrumentModel& model) {
    IniFile ini;
    // Keys this program does not know live only in the file: a file that
    // exists but cannot be read must not be replaced by one without them.
    if (ini.load(model.RutaIni) == IniFile::LoadResult::Unreadable)
        throw IniWriteError(QStringLiteral("No se pudo leer el archivo de configuración \"%1\" "
                                           "para actualizarlo; no se guardó la configuración.")
                                .arg(QDir::toNativeSeparators(model.RutaIni)));
    escribirGeneral(ini, model);
    // Sections of instruments above this number are not rewritten; they stay as they were loaded.
    const int instrumentos = instrumentosGuardables(model);
    for (int n = 1; n <= instrumentos; ++n)
        escribirInstrumento(ini, model, n);
    ini.save();
}

QString rutaIniPara(const QString& programDir) {
    // cleanPath() removes the doubled slash that a folder ending in "/" would produce: "/opt/m/"
    // gives "/opt/m/MVdatos/Movira.ini".
    return QDir::cleanPath(programDir + QStringLiteral("/MVdatos/Movira.ini"));
}
