#pragma once
// Chart positions: the X value of a reading is the seconds of its date and
// time, read as a naive date-time (as if UTC, so no daylight-saving gaps),
// counted from 01/01/1970 as the date-time axis expects. Whole seconds are
// exact in a double, so a point on a page edge is exactly on it.

#include <QString>
#include <QStringView>

#include <optional>

inline constexpr qint64 SecondsPerDay = 86400;
// 30/12/1899 00:00:00, the date-time zero: the position of "no point".
inline constexpr double ZeroDateTimeX = -25569.0 * double(SecondsPerDay);

// Seconds of midnight of a date written yyyy-mm-dd (as stored) or dd/mm/yyyy
// (as shown); nothing for any other text or an impossible date.
std::optional<qint64> chartDateSeconds(QStringView text);
// Seconds since midnight of a time written hh:mm:ss or h:mm:ss (hours 0 to
// 23); nothing otherwise.
std::optional<qint32> chartTimeSeconds(QStringView text);
// The X of a date text plus a time text; nothing when either is unreadable.
std::optional<double> chartX(QStringView date, QStringView time);

// dd/MM/yyyy and hh:mm:ss of an X (whole seconds), for labels and tests.
QString chartDateText(double x);
QString chartTimeText(double x);
