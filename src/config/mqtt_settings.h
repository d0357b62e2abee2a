#pragma once
// The [MQTT] section of Movira.ini: where the station publishes its readings,
// rows and events for the plant's network. Publishing is read-only towards the
// instruments: nothing received from the network is ever acted upon. A file
// without the section publishes nothing, as before the section existed.

#include <QString>

#include <optional>

class IniFile;

struct MqttSettings {
    bool Habilitado = false;
    QString Servidor;
    qint32 Puerto = 1883;
    QString Prefijo = QStringLiteral("movira");
    QString Estacion; // empty: the host name
    qint32 QoS = 1;
    QString Usuario;
    QString ArchivoClave; // a file whose first line is the password
    QString ArchivoCA;    // a CA certificate file: TLS on

    // Estacion, or the host name when it is empty.
    QString station() const;
    // "host:port" for messages.
    QString serverText() const;
};

MqttSettings readMqttSettings(const IniFile& ini);
void writeMqttSettings(IniFile& ini, const MqttSettings& settings);
// The section of <programDir>/MVdatos/Movira.ini (defaults when it is missing).
MqttSettings loadMqttSettings(const QString& programDir);

// "HOST" or "HOST:PORT" (an IPv6 address in brackets: "[::1]:1883"); nothing
// when the port is not a number from 1 to 65535 or the host is empty.
struct MqttServer {
    QString host;
    qint32 port = 1883;
};
std::optional<MqttServer> parseMqttServer(const QString& text);
