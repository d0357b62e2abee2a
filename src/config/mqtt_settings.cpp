/*
 * Moves the MQTT settings between their record and the "MQTT" section of the configuration file,
 * and parses a server typed as text. Reading repairs what it finds, so callers get a port, prefix
 * and QoS within bounds, while writing stores the record as it is given. loadMqttSettings joins
 * path, file and reading in one call, and a missing file simply yields the defaults.
 */
#include "config/mqtt_settings.h"

#include "config/config_file.h"
#include "config/ini_file.h"

#include <QHostInfo>

#include <algorithm>

namespace {

const QString Section = QStringLiteral("MQTT");

} // namespace

QString MqttSettings::station() const {
    // A blank station name is not stored as anything else; the computer's name is looked up at
    // each call, so it follows a renamed machine.
    const QString name = Estacion.trimmed();
    return name.isEmpty() ? QHostInfo::localHostName() : name;
}

QString MqttSettings::serverText() const {
    return QStringLiteral("%1:%2").arg(Servidor).arg(Puerto);
}

MqttSettings readMqttSettings(const IniFile& ini) {
    // An untouched record supplies the default of each key, so the defaults are kept in one place.
    const MqttSettings d;
    MqttSettings s;
    s.Habilitado = ini.readBool(Section, QStringLiteral("Habilitado"), d.Habilitado);
    s.Servidor = ini.readString(Section, QStringLiteral("Servidor"), d.Servidor).trimmed();
    s.Puerto = ini.readInteger(Section, QStringLiteral("Puerto"), d.Puerto);
    // A port out of range falls back to the default, since the nearest valid number would be
    // meaningless; QoS below is clamped instead, so 7 becomes 2.
    if (s.Puerto < 1 || s.Puerto > 65535) s.Puerto = d.Puerto;
    s.Prefijo = ini.readString(Section, QStringLiteral("Prefijo"), d.Prefijo).trimmed();
    // Needed because "Prefijo=" with no value reads as empty text, not as the default.
    if (s.Prefijo.isEmpty()) s.Prefijo = d.Prefijo;
    s.Estacion = ini.readString(Section, QStringLiteral("Estacion"), d.Estacion).trimmed();
    s.QoS = std::clamp(ini.readInteger(Section, QStringLiteral("QoS"), d.QoS), 0, 2);
    s.Usuario = ini.readString(Section, QStringLiteral("Usuario"), d.Usuario);
    s.ArchivoClave = ini.readString(Section, QStringLiteral("ArchivoClave"), d.ArchivoClave).trimmed();
    s.ArchivoCA = ini.readString(Section, QStringLiteral("ArchivoCA"), d.ArchivoCA).trimmed();
    return s;
}

void writeMqttSettings(IniFile& ini, const MqttSettings& s) {
    ini.writeBool(Section, QStringLiteral("Habilitado"), s.Habilitado);
    ini.writeString(Section, QStringLiteral("Servidor"), s.Servidor);
    ini.writeInteger(Section, QStringLiteral("Puerto"), s.Puerto);
    ini.writeString(Section, QStringLiteral("Prefijo"), s.Prefijo);
    ini.writeString(Section, QStringLiteral("Estacion"), s.Estacion);
    ini.writeInteger(Section, QStringLiteral("QoS"), s.QoS);
    ini.writeString(Section, QStringLiteral("Usuario"), s.Usuario);
    ini.writeString(Section, QStringLiteral("ArchivoClave"), s.ArchivoClave);
    ini.writeString(Section, QStringLiteral("ArchivoCA"), s.ArchivoCA);
}

MqttSettings loadMqttSettings(const QString& programDir) {
    return readMqttSettings(IniFile(iniPathFor(programDir)));
}

// "host:1884" gives host and 1884, "[::1]:1884" gives ::1 and 1884, and "::1" is all host, because
// two or more colons outside brackets cannot mark a port. After a closing bracket only a colon may
// follow.
std::optional<MqttServer> parseMqttServer(const QString& text) {
    const QString t = text.trimmed();
    MqttServer server;
    QString portText;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close < 0) return std::nullopt;
        server.host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) return std::nullopt;
            portText = rest.mid(1);
        }
    } else if (t.count(QLatin1Char(':')) == 1) {
        server.host = t.section(QLatin1Char(':'), 0, 0);
        portText = t.section(QLatin1Char(':'), 1);
    } else {
        server.host = t; // a name, or an IPv6 address without a port
    }
    if (server.host.isEmpty()) return std::nullopt;
    // Null means no port was separated from the host, and the port then keeps the value of a fresh
    // MqttServer. A port such as "abc" or "70000" rejects the whole text.
    if (!portText.isNull()) {
        bool ok = false;
        server.port = portText.toInt(&ok);
        if (!ok || server.port < 1 || server.port > 65535) return std::nullopt;
    }
    return server;
}
