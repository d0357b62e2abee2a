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

// A member of Tavanzadas2 and its INI key, which is spelt as the member.
#define MOVIRA_KEYED(member) &Tavanzadas2::member, #member

// clang-format off
inline constexpr std::array<Parameter, 16> Parameters{{
    //              key    kind   group register and its key, caption, "S", "Check"; dialog fields: register, value
    detail::number("SP1",  detail::N, 1, MOVIRA_KEYED(SP1),  MOVIRA_KEYED(SP1NAME),  MOVIRA_KEYED(SSP1),  MOVIRA_KEYED(CheckSP1),  "SP1b",  "SP1"),
    detail::number("SP2",  detail::N, 2, MOVIRA_KEYED(SP2),  MOVIRA_KEYED(SP2NAME),  MOVIRA_KEYED(SSP2),  MOVIRA_KEYED(CheckSP2),  "sp2b",  "SP2"),
    detail::number("AL1",  detail::N, 1, MOVIRA_KEYED(AL1),  MOVIRA_KEYED(AL1NAME),  MOVIRA_KEYED(SAL1),  MOVIRA_KEYED(CheckAL1b), "AL1B",  "AL12"),
    detail::number("AL2",  detail::N, 2, MOVIRA_KEYED(AL2),  MOVIRA_KEYED(AL2NAME),  MOVIRA_KEYED(SAL2),  MOVIRA_KEYED(CheckAL2b), "AL2B",  "AL22"),
    detail::number("RS1",  detail::N, 1, MOVIRA_KEYED(RS1),  MOVIRA_KEYED(RS1NAME),  MOVIRA_KEYED(SRS1),  MOVIRA_KEYED(CheckRS1),  "Rs1b",  "RS1"),
    detail::number("RS2",  detail::N, 2, MOVIRA_KEYED(RS2),  MOVIRA_KEYED(RS2NAME),  MOVIRA_KEYED(SRS2),  MOVIRA_KEYED(CheckRS2),  "rs2b",  "RS2"),
    detail::number("IN1",  detail::I, 1, MOVIRA_KEYED(IN1),  MOVIRA_KEYED(IN1NAME),  MOVIRA_KEYED(SIN1),  MOVIRA_KEYED(CheckIN1),  "IN1B",  "IN1"),
    detail::number("IN2",  detail::I, 2, MOVIRA_KEYED(IN2),  MOVIRA_KEYED(IN2NAME),  MOVIRA_KEYED(SIN2),  MOVIRA_KEYED(CheckIN2),  "IN2B",  "IN2"),
    detail::number("DR1",  detail::I, 1, MOVIRA_KEYED(DR1),  MOVIRA_KEYED(DR1NAME),  MOVIRA_KEYED(SDR1),  MOVIRA_KEYED(CheckDR1),  "DR1B",  "DR1"),
    detail::number("DR2",  detail::I, 2, MOVIRA_KEYED(DR2),  MOVIRA_KEYED(DR2NAME),  MOVIRA_KEYED(SDR2),  MOVIRA_KEYED(CheckDR2),  "DR2B",  "DR2"),
    detail::number("AB1",  detail::N, 1, MOVIRA_KEYED(AB1),  MOVIRA_KEYED(AB1NAME),  MOVIRA_KEYED(SAB1),  MOVIRA_KEYED(CheckAB1),  "AB1B",  "AB1"),
    detail::number("AB2",  detail::N, 2, MOVIRA_KEYED(AB2),  MOVIRA_KEYED(AB2NAME),  MOVIRA_KEYED(SAB2),  MOVIRA_KEYED(CheckAB2),  "AB2B",  "AB2"),
    detail::number("ABA1", detail::N, 1, MOVIRA_KEYED(ABA1), MOVIRA_KEYED(ABA1NAME), MOVIRA_KEYED(SABA1), MOVIRA_KEYED(CheckABA1), "ABA1B", "ABA1"),
    detail::number("ABA2", detail::N, 2, MOVIRA_KEYED(ABA2), MOVIRA_KEYED(ABA2NAME), MOVIRA_KEYED(SABA2), MOVIRA_KEYED(CheckABA2), "ABA2B", "ABA2"),
    detail::list(  "ST1",                 MOVIRA_KEYED(ST1),  MOVIRA_KEYED(ST1NAME),                                MOVIRA_KEYED(CheckST1),  "ST1B",  "ST1"),
    detail::list(  "ST2",                 MOVIRA_KEYED(ST2),  MOVIRA_KEYED(ST2NAME),                                MOVIRA_KEYED(CheckST2),  "ST2B",  "ST2"),
}};
// clang-format on
#undef MOVIRA_KEYED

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
