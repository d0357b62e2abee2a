#pragma once
// The seven readings of a poll (measured value, set point, power, alarms 1 to
// 4), each described once: its key, its database column, where the panel,
// the instrument chart, the combined table and chart and the model keep what
// belongs to it, and the INI keys of the chart settings. The order of the
// rows is the order of the readings everywhere (columns, series, INI keys).

#include "instruments/instrument_model.h"

#include <array>
#include <cstddef>
#include <vector>

namespace ReadingCatalog {

enum Index { VM, SP, Pot, AL1, AL2, AL3, AL4 };

struct Reading {
    const char* key;    // "VM", "SP", "Pot", "AL1" .. "AL4": Valor<key>, Ultimo<key>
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

    // The model: the value of the current poll and the last one of each instrument.
    QString InstrumentModel::*current;
    std::vector<QString> InstrumentModel::*last;
};

// clang-format off
inline constexpr std::array<Reading, 7> Readings{{
    {"VM",  "Valor_medido", &TAvanzadas1::VActual,   &TAvanzadas1::PCheckVA,   &TAvanzadas1::NombreVA,  &TAvanzadas1::VaColor,
     &TGindividual::ColorVActual,  "ColorVActual",  &TGindividual::ValorM, "ValorM",
     &TGcombinada::ValorMedidoT, "ValorMedidoT", &TGcombinada::ValorMedidoG, "ValorMedidoG", &TGcombinada::CLVM,  "CLVM",
     &InstrumentModel::ValorVM,  &InstrumentModel::UltimoVM},
    {"SP",  "Set_point",    &TAvanzadas1::SetPointL, &TAvanzadas1::PCheckSPRd, &TAvanzadas1::NombreSP,  &TAvanzadas1::SPcolor,
     &TGindividual::ColorSetPoint, "ColorSetPoint", &TGindividual::SetP,   "SetP",
     &TGcombinada::SetPointT,    "SetPointT",    &TGcombinada::SetPointG,    "SetPointG",    &TGcombinada::CLSP,  "CLSP",
     &InstrumentModel::ValorSP,  &InstrumentModel::UltimoSP},
    {"Pot", "Potencia",     &TAvanzadas1::Potencia,  &TAvanzadas1::PCheckPOT,  &TAvanzadas1::NombrePot, &TAvanzadas1::Potcolor,
     &TGindividual::ColorPot,      "ColorPot",      &TGindividual::Pot,    "Pot",
     &TGcombinada::PotenciaT,    "PotenciaT",    &TGcombinada::PotenciaG,    "PotenciaG",    &TGcombinada::CLPOT, "CLPOT",
     &InstrumentModel::ValorPot, &InstrumentModel::UltimoPot},
    {"AL1", "Alarma_1",     &TAvanzadas1::Alarma1,   &TAvanzadas1::PCheckAl1,  &TAvanzadas1::NombreAl1, &TAvanzadas1::A1color,
     &TGindividual::ColorAl1,      "ColorAl1",      &TGindividual::Al11,   "Al11",
     &TGcombinada::Alarma1T,     "Alarma1T",     &TGcombinada::Alarma1G,     "Alarma1G",     &TGcombinada::CLAL1, "CLAL1",
     &InstrumentModel::ValorAL1, &InstrumentModel::UltimoAL1},
    {"AL2", "Alarma_2",     &TAvanzadas1::Alarma2,   &TAvanzadas1::PCheckAl2,  &TAvanzadas1::NombreAl2, &TAvanzadas1::A2colorOn,
     &TGindividual::ColorAl2,      "ColorAl2",      &TGindividual::Al22,   "Al22",
     &TGcombinada::Alarma2T,     "Alarma2T",     &TGcombinada::Alarma2G,     "Alarma2G",     &TGcombinada::CLAL2, "CLAL2",
     &InstrumentModel::ValorAL2, &InstrumentModel::UltimoAL2},
    {"AL3", "Alarma_3",     &TAvanzadas1::Alarma3,   &TAvanzadas1::PCheckAl3,  &TAvanzadas1::NombreAl3, &TAvanzadas1::A3colorOn,
     &TGindividual::ColorAl3,      "ColorAl3",      &TGindividual::Al33,   "Al33",
     &TGcombinada::Alarma3T,     "Alarma3T",     &TGcombinada::Alarma3G,     "Alarma3G",     &TGcombinada::CLAL3, "CLAL3",
     &InstrumentModel::ValorAL3, &InstrumentModel::UltimoAL3},
    {"AL4", "Alarma_4",     &TAvanzadas1::Alarma4,   &TAvanzadas1::PCheckAl4,  &TAvanzadas1::NombreAl4, &TAvanzadas1::A4colorOn,
     &TGindividual::ColorAl4,      "ColorAl4",      &TGindividual::Al44,   "Al44",
     &TGcombinada::Alarma4T,     "Alarma4T",     &TGcombinada::Alarma4G,     "Alarma4G",     &TGcombinada::CLAL4, "CLAL4",
     &InstrumentModel::ValorAL4, &InstrumentModel::UltimoAL4},
}};
// clang-format on

inline constexpr int Count = static_cast<int>(Readings.size());

inline const Reading& at(int i) {
    return Readings[static_cast<std::size_t>(i)];
}

// "VM" .. "AL4"; empty outside the catalogue.
QString keyOf(int i);

} // namespace ReadingCatalog
