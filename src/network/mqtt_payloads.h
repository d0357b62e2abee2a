#pragma once
// The JSON documents the station publishes (docs/MQTT.md shows each).
//   lectura:  a poll's seven readings, each {"valor": number or null, "texto"}
//   registro: a stored row, its columns exactly as stored
//   eventos:  a journal event as the journal stored it
// Times are ISO 8601 with the local offset ("2026-12-16T10:15:02-03:00").

#include "instruments/stored_reading.h"
#include "storage/event_chain.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A reading text as a number: "12.5" or "12,5"; nothing for "Err", "N.I.",
// an empty text or anything else that is not a number.
std::optional<double> readingNumber(const QString& text);
// A stamp as the poll writes it (dd/MM/yyyy, hh:mm:ss, local time) in ISO
// 8601 with the offset in force then; empty when it is not a valid stamp.
QString isoStamp(const QString& date, const QString& time);
// A journal moment (yyyy-MM-ddTHH:mm:ss.zzz, local time) with its offset.
QString isoMoment(const QString& moment);

// Who the instrument is, for every document about it.
struct MqttInstrument {
    int n = 0;
    QString name;  // its title
    QString units; // its Unidad
};

QByteArray readingPayload(const MqttInstrument& instrument, const StoredReading& reading);
// batch: the Partida column (null when empty, as the recorder leaves it).
QByteArray rowPayload(const MqttInstrument& instrument, const QString& batch,
                      const StoredReading& row);
QByteArray eventPayload(const StoredEvent& event);
