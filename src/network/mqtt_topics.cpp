/*
 * Builds topic strings: the constructor cleans prefix and station into one base path, and each
 * getter adds its own ending to it.
 */
#include "network/mqtt_topics.h"

#include <QStringList>

QString mqttLevel(const QString& text) {
    QString level = text.trimmed();
    for (QChar& c : level) {
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#') ||
            c.isSpace() || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return level.isEmpty() ? QStringLiteral("_") : level;
}

MqttTopics::MqttTopics(const QString& prefix, const QString& station) {
    QStringList levels;
    for (const QString& part : prefix.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Blank parts are skipped because mqttLevel() would turn them into "_" levels: prefix
        // "planta// hornos /" with station "H 1" gives "planta/hornos/H_1".
        if (!part.trimmed().isEmpty()) levels << mqttLevel(part);
    }
    levels << mqttLevel(station);
    m_base = levels.join(QLatin1Char('/'));
}

QString MqttTopics::reading(int n) const {
    return QStringLiteral("%1/%2/lectura").arg(m_base).arg(n);
}

QString MqttTopics::row(int n) const {
    return QStringLiteral("%1/%2/registro").arg(m_base).arg(n);
}

QString MqttTopics::events() const {
    return m_base + QStringLiteral("/eventos");
}

QString MqttTopics::state() const {
    return m_base + QStringLiteral("/estado");
}
