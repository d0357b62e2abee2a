/*
 * Turns readings, stored rows and journal events into compact JSON bytes. The payload functions
 * keep no state: each builds an object from its arguments, using the small helpers for the parts
 * they share, namely number with text, null for empty, and time with offset. QJsonObject sorts its
 * keys, so the order written here is not the order in the output.
 */
#include "network/mqtt_payloads.h"

#include "storage/database.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace {

QString withOffset(const QDateTime& local, Qt::DateFormat format = Qt::ISODate) {
    if (!local.isValid()) return {};
    // Converting to the moment's own offset keeps the clock time but makes toString append the
    // offset, which it does not do for a plain local time. The offset is the one valid on that
    // date, so 10:15:02 at three hours behind UTC ends in "10:15:02-03:00".
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(format);
}

QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The text goes along even when it is no number: "Err" gives valor null and texto "Err".
QJsonObject readingValue(const QString& text) {
    const std::optional<double> number = readingNumber(text);
    return QJsonObject{{QStringLiteral("valor"),
                        number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("texto"), text}};
}

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

std::optional<double> readingNumber(const QString& text) {
    QString t = text.trimmed();
    // Either decimal sign is accepted whatever the system's locale: "12,5" gives 12.5. A text with
    // both, such as "1.234,5", becomes "1.234.5" and is refused.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    // The parser also accepts "inf" and "nan", which JSON cannot express as numbers.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString isoStamp(const QString& date, const QString& time) {
    const QDate d = QDate::fromString(date, QStringLiteral("dd/MM/yyyy"));
    const QTime t = QTime::fromString(time, QStringLiteral("hh:mm:ss"));
    // The time is checked on its own because QDateTime takes an invalid time with a valid date as
    // midnight.
    if (!d.isValid() || !t.isValid()) return {};
    return withOffset(QDateTime(d, t));
}

QString isoMoment(const QString& moment) {
    QDateTime local = QDateTime::fromString(moment, Qt::ISODateWithMs);
    if (!local.isValid()) local = QDateTime::fromString(moment, Qt::ISODate);
    // Milliseconds are written even when they are zero; a moment that could not be read gives an
    // empty string.
    return withOffset(local, Qt::ISODateWithMs);
}

QByteArray readingPayload(const MqttInstrument& instrument, const StoredReading& r) {
    const QJsonObject values{
        {QStringLiteral("VM"), readingValue(r.VM)},   {QStringLiteral("SP"), readingValue(r.SP)},
        {QStringLiteral("Pot"), readingValue(r.Pot)}, {QStringLiteral("AL1"), readingValue(r.AL1)},
        {QStringLiteral("AL2"), readingValue(r.AL2)}, {QStringLiteral("AL3"), readingValue(r.AL3)},
        {QStringLiteral("AL4"), readingValue(r.AL4)}};
    return compact(QJsonObject{{QStringLiteral("instrumento"), instrument.n},
                               {QStringLiteral("nombre"), instrument.name},
                               {QStringLiteral("unidad"), instrument.units},
                               {QStringLiteral("hora"), isoStamp(r.Date, r.Time)},
                               {QStringLiteral("lecturas"), values}});
}

QByteArray rowPayload(const MqttInstrument& instrument, const QString& batch,
                      const StoredReading& row) {
    // The columns as the recorder writes them (recorder.cpp), with their values.
    const QJsonObject columns{{QStringLiteral("Fecha"), TDatabase::dateToIso(row.Date)},
                              {QStringLiteral("Hora"), row.Time},
                              {QStringLiteral("Valor_medido"), row.VM},
                              {QStringLiteral("Partida"), textOrNull(batch)},
                              {QStringLiteral("Set_point"), row.SP},
                              {QStringLiteral("Potencia"), row.Pot},
                              {QStringLiteral("Alarma_1"), row.AL1},
                              {QStringLiteral("Alarma_2"), row.AL2},
                              {QStringLiteral("Alarma_3"), row.AL3},
                              {QStringLiteral("Alarma_4"), row.AL4}};
    // The outer hora is a full stamp with offset, while Hora among the columns stays the row's own
    // text. Readings here remain texts, unlike in readingPayload, which also gives their numbers.
    return compact(QJsonObject{{QStringLiteral("instrumento"), instrument.n},
                               {QStringLiteral("nombre"), instrument.name},
                               {QStringLiteral("unidad"), instrument.units},
                               {QStringLiteral("hora"), isoStamp(row.Date, row.Time)},
                               {QStringLiteral("fila"), columns}});
}

QByteArray eventPayload(const StoredEvent& e) {
    // The time gains its offset and empty before and after texts become null; the remaining fields
    // pass unchanged.
    return compact(QJsonObject{{QStringLiteral("secuencia"), e.sequence},
                               {QStringLiteral("hora"), isoMoment(e.moment)},
                               {QStringLiteral("estacion"), e.station},
                               {QStringLiteral("instrumento"), e.instrument},
                               {QStringLiteral("tipo"), e.kind},
                               {QStringLiteral("nivel"), e.level},
                               {QStringLiteral("texto"), e.text},
                               {QStringLiteral("antes"), textOrNull(e.before)},
                               {QStringLiteral("despues"), textOrNull(e.after)},
                               {QStringLiteral("hash"), e.hash}});
}
