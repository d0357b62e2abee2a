#pragma once
// The seven readings of a poll (measured value, set point, power, alarms 1 to
// 4), each described once: its key, its database column, where the panel,
// the instrument chart, the combined table and chart and a stored reading
// keep what belongs to it, and the INI keys of the chart settings. The order of the
// rows is the order of the readings everywhere (columns, series, INI keys).

#include "instruments/settings_records.h"
#include "instruments/stored_reading.h"

#include <array>
#include <cstddef>

namespace ReadingCatalog {

enum Index { VM, SP, Pot, AL1, AL2, AL3, AL4 };

struct Reading {
    const char* key;    // "VM", "SP", "Pot", "AL1" .. "AL4"
    const char* column; // the column of the data tables

    // What the poll reads and the panel shows (TAvanzadas1).
    qint32 TAvanzadas1::*reg;
    bool TAvanzadas1::*read;
    QString TAvanzadas1::*name;
    qint32 TAvanzadas1::*panelColor; // the alarms' "on" colour

    // The instrument chart (TGindividual): line colour and whether it is drawn.
    qint32 TGindividual::*chartColor;
    const char* chartColorKey;
    bool TGindividual::*chartShown;
    const char* chartShownKey;

    // The combined table and chart (TGcombinada).
    bool TGcombinada::*inTable;
    const char* inTableKey;
    bool TGcombinada::*inChart;
    const char* inChartKey;
    qint32 TGcombinada::*combinedColor;
    const char* combinedColorKey;

    // Its text in a stored reading (StoredReading::VM ..).
    QString StoredReading::*text;
};

// A member and its INI key, which is spelt as the member.
#define MOVIRA_KEYED(record, member) &record::member, #member

// clang-format off
inline constexpr std::array<Reading, 7> Readings{{
    {"VM",  "Valor_medido", &TAvanzadas1::VActual,   &TAvanzadas1::PCheckVA,   &TAvanzadas1::NombreVA,  &TAvanzadas1::VaColor,
     MOVIRA_KEYED(TGindividual, ColorVActual),  MOVIRA_KEYED(TGindividual, ValorM),
     MOVIRA_KEYED(TGcombinada, ValorMedidoT), MOVIRA_KEYED(TGcombinada, ValorMedidoG), MOVIRA_KEYED(TGcombinada, CLVM),
     &StoredReading::VM},
    {"SP",  "Set_point",    &TAvanzadas1::SetPointL, &TAvanzadas1::PCheckSPRd, &TAvanzadas1::NombreSP,  &TAvanzadas1::SPcolor,
     MOVIRA_KEYED(TGindividual, ColorSetPoint), MOVIRA_KEYED(TGindividual, SetP),
     MOVIRA_KEYED(TGcombinada, SetPointT),    MOVIRA_KEYED(TGcombinada, SetPointG),    MOVIRA_KEYED(TGcombinada, CLSP),
     &StoredReading::SP},
    {"Pot", "Potencia",     &TAvanzadas1::Potencia,  &TAvanzadas1::PCheckPOT,  &TAvanzadas1::NombrePot, &TAvanzadas1::Potcolor,
     MOVIRA_KEYED(TGindividual, ColorPot),      MOVIRA_KEYED(TGindividual, Pot),
     MOVIRA_KEYED(TGcombinada, PotenciaT),    MOVIRA_KEYED(TGcombinada, PotenciaG),    MOVIRA_KEYED(TGcombinada, CLPOT),
     &StoredReading::Pot},
    {"AL1", "Alarma_1",     &TAvanzadas1::Alarma1,   &TAvanzadas1::PCheckAl1,  &TAvanzadas1::NombreAl1, &TAvanzadas1::A1color,
     MOVIRA_KEYED(TGindividual, ColorAl1),      MOVIRA_KEYED(TGindividual, Al11),
     MOVIRA_KEYED(TGcombinada, Alarma1T),     MOVIRA_KEYED(TGcombinada, Alarma1G),     MOVIRA_KEYED(TGcombinada, CLAL1),
     &StoredReading::AL1},
    {"AL2", "Alarma_2",     &TAvanzadas1::Alarma2,   &TAvanzadas1::PCheckAl2,  &TAvanzadas1::NombreAl2, &TAvanzadas1::A2colorOn,
     MOVIRA_KEYED(TGindividual, ColorAl2),      MOVIRA_KEYED(TGindividual, Al22),
     MOVIRA_KEYED(TGcombinada, Alarma2T),     MOVIRA_KEYED(TGcombinada, Alarma2G),     MOVIRA_KEYED(TGcombinada, CLAL2),
     &StoredReading::AL2},
    {"AL3", "Alarma_3",     &TAvanzadas1::Alarma3,   &TAvanzadas1::PCheckAl3,  &TAvanzadas1::NombreAl3, &TAvanzadas1::A3colorOn,
     MOVIRA_KEYED(TGindividual, ColorAl3),      MOVIRA_KEYED(TGindividual, Al33),
     MOVIRA_KEYED(TGcombinada, Alarma3T),     MOVIRA_KEYED(TGcombinada, Alarma3G),     MOVIRA_KEYED(TGcombinada, CLAL3),
     &StoredReading::AL3},
    {"AL4", "Alarma_4",     &TAvanzadas1::Alarma4,   &TAvanzadas1::PCheckAl4,  &TAvanzadas1::NombreAl4, &TAvanzadas1::A4colorOn,
     MOVIRA_KEYED(TGindividual, ColorAl4),      MOVIRA_KEYED(TGindividual, Al44),
     MOVIRA_KEYED(TGcombinada, Alarma4T),     MOVIRA_KEYED(TGcombinada, Alarma4G),     MOVIRA_KEYED(TGcombinada, CLAL4),
     &StoredReading::AL4},
}};
// clang-format on
#undef MOVIRA_KEYED

inline constexpr int Count = static_cast<int>(Readings.size());

inline const Reading& at(int i) {
    return Readings[static_cast<std::size_t>(i)];
}

// "VM" .. "AL4"; empty outside the catalogue.
QString keyOf(int i);

} // namespace ReadingCatalog
