#pragma once
// The topics the station publishes under, one level per name as dashboards
// and MQTT inputs of metric collectors expect them: <prefix>/<station>/...
// A level never holds '/', '+', '#', spaces or control characters (they would
// split the level or act as wildcards); such characters become '_'.

#include <QString>

// text as one topic level; "_" when nothing is left.
QString mqttLevel(const QString& text);

class MqttTopics {
public:
    // prefix may have several levels ("planta/hornos"); each is cleaned.
    MqttTopics(const QString& prefix, const QString& station);

    QString base() const { return m_base; }
    QString reading(int n) const;  // <base>/<N>/lectura
    QString row(int n) const;      // <base>/<N>/registro
    QString events() const;        // <base>/eventos
    QString state() const;         // <base>/estado: online / offline

private:
    QString m_base;
};
