#pragma once
// The sixteen instrument parameters SP1 .. ST2, each described once: where its
// settings live in Tavanzadas2 and the INI keys they are stored under, how its
// value is typed, scaled and checked, and the function codes that read and
// write it. The INI file, the properties dialog, the parameter transfer and
// `movira-cli params` loop over this table; the order of its rows is the
// order of the catalogue everywhere (pages, reads, the INI file).

#include "instruments/instrument_model.h"
#include "instruments/setpoint_value.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>

namespace ParameterCatalog {

// Catalogue order.
enum Index { SP1, SP2, AL1, AL2, RS1, RS2, IN1, IN2, DR1, DR2, AB1, AB2, ABA1, ABA2, ST1, ST2 };

enum class Kind {
    Number,  // a decimal number; scaled by its group's decimals when "S" is checked
    Integer, // a whole number from min to max (before scaling)
    List,    // OFF, ON, AUT: the values 0, 1, 2
};

// Function codes on the line.
constexpr quint8 ReadCoils = 1, ReadRegisters = 3, WriteCoil = 5, WriteRegister = 6;

struct Parameter {
    const char* key; // "SP1": the name shown, typed on the command line, logged
    Kind kind;
    int group; // decimals read from register Sensor (1), Sensor2 (2); 0: none
    quint8 readFunction, writeFunction;
    qint32 min, max; // the value typed (Integer, List) or the word once scaled (Number)

    qint32 Tavanzadas2::*reg;             // the register on the instrument
    QString Tavanzadas2::*name = nullptr; // the caption (the lists show their key)
    bool Tavanzadas2::*scaled = nullptr;  // "S": the value follows the decimals; none for lists
    bool Tavanzadas2::*enabled = nullptr; // "Check": shown and transferred

    // INI keys of those members, in section "Instrumento<N>".
    const char* regKey = nullptr;
    const char* nameKey = nullptr;
    const char* scaledKey = nullptr;
    const char* enabledKey = nullptr;

    // Object names of the properties dialog's register field and value field.
    const char* addressField = nullptr;
    const char* valueField = nullptr;

    constexpr bool isList() const { return kind == Kind::List; }
};

namespace detail {

using T = Tavanzadas2;

constexpr Parameter number(const char* key, Kind kind, int group, qint32 T::*reg,
                           const char* regKey, QString T::*name, const char* nameKey,
                           bool T::*scaled, const char* scaledKey, bool T::*enabled,
                           const char* enabledKey, const char* addressField,
                           const char* valueField) {
    const bool integer = kind == Kind::Integer;
    return {.key = key,
            .kind = kind,
            .group = group,
            .readFunction = ReadRegisters,
            .writeFunction = WriteRegister,
            .min = integer ? 0 : static_cast<qint32>(RegisterMin),
            .max = integer ? 3000 : static_cast<qint32>(RegisterMax),
            .reg = reg,
            .name = name,
            .scaled = scaled,
            .enabled = enabled,
            .regKey = regKey,
            .nameKey = nameKey,
            .scaledKey = scaledKey,
            .enabledKey = enabledKey,
            .addressField = addressField,
            .valueField = valueField};
}

constexpr Parameter list(const char* key, qint32 T::*reg, const char* regKey, QString T::*name,
                         const char* nameKey, bool T::*enabled, const char* enabledKey,
                         const char* addressField, const char* valueField) {
    return {.key = key,
            .kind = Kind::List,
            .group = 0,
            .readFunction = ReadCoils,
            .writeFunction = WriteCoil,
            .min = 0,
            .max = 2,
            .reg = reg,
            .name = name,
            .enabled = enabled,
            .regKey = regKey,
            .nameKey = nameKey,
            .enabledKey = enabledKey,
            .addressField = addressField,
            .valueField = valueField};
}

constexpr Kind N = Kind::Number;
constexpr Kind I = Kind::Integer;

} // namespace detail

// clang-format off
inline constexpr std::array<Parameter, 16> Parameters{{
    //              key    kind      group register               its key  caption                        its key     "S"                        its key   "Check"                        its key      dialog: register, value
    detail::number("SP1",  detail::N, 1, &Tavanzadas2::SP1,  "SP1",  &Tavanzadas2::SP1NAME,  "SP1NAME",  &Tavanzadas2::SSP1,  "SSP1",  &Tavanzadas2::CheckSP1,  "CheckSP1",  "SP1b",  "SP1"),
    detail::number("SP2",  detail::N, 2, &Tavanzadas2::SP2,  "SP2",  &Tavanzadas2::SP2NAME,  "SP2NAME",  &Tavanzadas2::SSP2,  "SSP2",  &Tavanzadas2::CheckSP2,  "CheckSP2",  "sp2b",  "SP2"),
    detail::number("AL1",  detail::N, 1, &Tavanzadas2::AL1,  "AL1",  &Tavanzadas2::AL1NAME,  "AL1NAME",  &Tavanzadas2::SAL1,  "SAL1",  &Tavanzadas2::CheckAL1b, "CheckAL1b", "AL1B",  "AL12"),
    detail::number("AL2",  detail::N, 2, &Tavanzadas2::AL2,  "AL2",  &Tavanzadas2::AL2NAME,  "AL2NAME",  &Tavanzadas2::SAL2,  "SAL2",  &Tavanzadas2::CheckAL2b, "CheckAL2b", "AL2B",  "AL22"),
    detail::number("RS1",  detail::N, 1, &Tavanzadas2::RS1,  "RS1",  &Tavanzadas2::RS1NAME,  "RS1NAME",  &Tavanzadas2::SRS1,  "SRS1",  &Tavanzadas2::CheckRS1,  "CheckRS1",  "Rs1b",  "RS1"),
    detail::number("RS2",  detail::N, 2, &Tavanzadas2::RS2,  "RS2",  &Tavanzadas2::RS2NAME,  "RS2NAME",  &Tavanzadas2::SRS2,  "SRS2",  &Tavanzadas2::CheckRS2,  "CheckRS2",  "rs2b",  "RS2"),
    detail::number("IN1",  detail::I, 1, &Tavanzadas2::IN1,  "IN1",  &Tavanzadas2::IN1NAME,  "IN1NAME",  &Tavanzadas2::SIN1,  "SIN1",  &Tavanzadas2::CheckIN1,  "CheckIN1",  "IN1B",  "IN1"),
    detail::number("IN2",  detail::I, 2, &Tavanzadas2::IN2,  "IN2",  &Tavanzadas2::IN2NAME,  "IN2NAME",  &Tavanzadas2::SIN2,  "SIN2",  &Tavanzadas2::CheckIN2,  "CheckIN2",  "IN2B",  "IN2"),
    detail::number("DR1",  detail::I, 1, &Tavanzadas2::DR1,  "DR1",  &Tavanzadas2::DR1NAME,  "DR1NAME",  &Tavanzadas2::SDR1,  "SDR1",  &Tavanzadas2::CheckDR1,  "CheckDR1",  "DR1B",  "DR1"),
    detail::number("DR2",  detail::I, 2, &Tavanzadas2::DR2,  "DR2",  &Tavanzadas2::DR2NAME,  "DR2NAME",  &Tavanzadas2::SDR2,  "SDR2",  &Tavanzadas2::CheckDR2,  "CheckDR2",  "DR2B",  "DR2"),
    detail::number("AB1",  detail::N, 1, &Tavanzadas2::AB1,  "AB1",  &Tavanzadas2::AB1NAME,  "AB1NAME",  &Tavanzadas2::SAB1,  "SAB1",  &Tavanzadas2::CheckAB1,  "CheckAB1",  "AB1B",  "AB1"),
    detail::number("AB2",  detail::N, 2, &Tavanzadas2::AB2,  "AB2",  &Tavanzadas2::AB2NAME,  "AB2NAME",  &Tavanzadas2::SAB2,  "SAB2",  &Tavanzadas2::CheckAB2,  "CheckAB2",  "AB2B",  "AB2"),
    detail::number("ABA1", detail::N, 1, &Tavanzadas2::ABA1, "ABA1", &Tavanzadas2::ABA1NAME, "ABA1NAME", &Tavanzadas2::SABA1, "SABA1", &Tavanzadas2::CheckABA1, "CheckABA1", "ABA1B", "ABA1"),
    detail::number("ABA2", detail::N, 2, &Tavanzadas2::ABA2, "ABA2", &Tavanzadas2::ABA2NAME, "ABA2NAME", &Tavanzadas2::SABA2, "SABA2", &Tavanzadas2::CheckABA2, "CheckABA2", "ABA2B", "ABA2"),
    detail::list(  "ST1",                 &Tavanzadas2::ST1,  "ST1",  &Tavanzadas2::ST1NAME,  "ST1NAME",                                &Tavanzadas2::CheckST1,  "CheckST1",  "ST1B",  "ST1"),
    detail::list(  "ST2",                 &Tavanzadas2::ST2,  "ST2",  &Tavanzadas2::ST2NAME,  "ST2NAME",                                &Tavanzadas2::CheckST2,  "CheckST2",  "ST2B",  "ST2"),
}};
// clang-format on

inline constexpr int Count = static_cast<int>(Parameters.size());

// The lists come last, so that the first ScaledCount parameters are those
// with a caption field and an "S" flag.
static_assert([] {
    bool listSeen = false;
    for (const Parameter& p : Parameters) {
        if (listSeen && !p.isList()) return false;
        listSeen = listSeen || p.isList();
        if (p.isList() != (p.scaled == nullptr)) return false;
    }
    return true;
}());

// Parameters with an "S" flag (all but the lists).
inline constexpr int ScaledCount = [] {
    int n = 0;
    for (const Parameter& p : Parameters)
        n += p.scaled ? 1 : 0;
    return n;
}();

inline const Parameter& at(int i) {
    return Parameters[static_cast<std::size_t>(i)];
}

// The order in which the parameters are written to the instrument.
const std::array<int, Count>& writeOrder();

// "SP1" .. "ST2"; empty outside the catalogue.
QString keyOf(int i);
// The index of a key (case-insensitive), or -1.
int indexOf(const QString& key);
// "SP1 SP2 ... ST2".
QString keyList(const QString& separator);

// The items of the lists, standing for 0, 1, 2.
const QStringList& listItems();

} // namespace ParameterCatalog
