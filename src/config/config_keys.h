#pragma once
// The keys of the configuration file, record by record, in the order in which
// they are read. Each entry names the key and the record field it loads and
// saves; the default of a key is the field's value in a default record.

#include "instruments/instrument_model.h"

#include <QString>

#include <array>
#include <variant>

namespace ConfigKeys {

template <typename R> struct Key {
    const char* name; // as read (names match without regard to case)
    std::variant<bool R::*, qint32 R::*, quint8 R::*, quint16 R::*, double R::*, QString R::*>
        field;
    const char* writtenAs = nullptr; // the writer's spelling, where it differs
};

// Most keys are spelt as their field.
#define MOVIRA_KEY(R, f)                                                                           \
    Key<R> {                                                                                       \
#f, &R::f                                                                                  \
    }

// ---- Tconfig ----------------------------------------------------------------
#define K(f) MOVIRA_KEY(Tconfig, f)
inline const auto PortKeys = std::to_array<Key<Tconfig>>({K(Puerto), K(BaudRate)});

// "General" as far as "cantidad de aparatos", which is handled on its own.
inline const auto GeneralBeforeCount = std::to_array<Key<Tconfig>>({K(TiempoScan)});

// The rest of "General" in reading order; "Nivel", the passwords and
// "TableReadOnly" have rules of their own.
inline const auto GeneralReadAfterCount =
    std::to_array<Key<Tconfig>>({K(Sincronismo), K(TiempoSinc), K(DTR), K(RTS), K(ADir),
                                 K(TecladoVirtual), K(Pedir_Partida), K(Mantener_Nivel)});

// The rest of "General" in writing order ("TableReadOnly" comes last, after
// the chart sections).
inline const auto GeneralWrittenAfterCount = std::to_array<Key<Tconfig>>(
    {K(Sincronismo), K(Pedir_Partida), K(Mantener_Nivel), K(Nivel), K(Password_Ingenieria),
     K(Password_Avanzado), K(TiempoSinc), K(DTR), K(RTS), K(ADir), K(TecladoVirtual)});

inline const auto CombinedChartKeys =
    std::to_array<Key<Tconfig>>({K(espesor), K(Tiempo), K(dias), K(Puntos), K(maximoizq),
                                 K(minimoizq), K(maximoder), K(minimoder)});

inline const auto ChartsKeys = std::to_array<Key<Tconfig>>({K(ordenar)});
#undef K

// ---- per instrument, section "Instrumento<N>" --------------------------------
#define K(f) MOVIRA_KEY(TarrayConfig, f)
inline const auto ArrayConfigKeys =
    std::to_array<Key<TarrayConfig>>({{"Tipo de instrumento", &TarrayConfig::Tipo},
                                      K(Habilitado),
                                      K(Titulo),
                                      K(Unidad),
                                      K(ID),
                                      K(SalvarTabla),
                                      K(Barrido)});
#undef K

#define K(f) MOVIRA_KEY(TAvanzadas1, f)
inline const auto Avanzadas1Keys = std::to_array<Key<TAvanzadas1>>({
    K(PCheckVA),
    K(PCheckSPRd),
    K(PCheckNProg),
    K(PCheckNSeg),
    K(PCheckTemp),
    K(PCheckPOT),
    K(PCheckAl1),
    K(PCheckAl2),
    K(PCheckAl3),
    K(PCheckAl4),
    K(Sensor),
    K(Sensor2),
    // Read as "VActual", written as "Vactual": one entry, names fold.
    {"VActual", &TAvanzadas1::VActual, "Vactual"},
    K(SetPointL),
    K(Potencia),
    K(Alarma1),
    K(Alarma2),
    K(Alarma3),
    K(Alarma4),
    K(FueraRango),
    K(FueraRango2),
    K(CRC),
    K(NProg),
    K(NSeg),
    K(Temp),
    K(Val100Pot),
    K(Val100A1),
    K(ValumbA2),
    K(ValumbA3),
    K(ValumbA4),
    K(NombreVA),
    K(NombreSP),
    K(NombreProg),
    K(NombreSeg),
    K(NombreTemp),
    K(NombrePot),
    K(NombreAl1),
    K(NombreAl2),
    K(NombreAl3),
    K(NombreAl4),
    K(VaColor),
    K(SPcolor),
    K(Progcolor),
    K(Segcolor),
    K(Tempcolor),
    K(Potcolor),
    K(A1color),
    K(A2colorOn),
    K(A3colorOn),
    K(A4colorOn),
    K(A2colorOff),
    K(A3colorOff),
    K(A4colorOff),
});
#undef K

#define K(f) MOVIRA_KEY(Tavanzadas2, f)
inline const auto Avanzadas2Keys = std::to_array<Key<Tavanzadas2>>({
    K(SP1),       K(SP2),       K(AL1),      K(AL2),      K(RS1),       K(RS2),       K(IN1),
    K(IN2),       K(DR1),       K(DR2),      K(AB1),      K(AB2),       K(ABA1),      K(ABA2),
    K(ST1),       K(ST2),       K(SSP1),     K(SSP2),     K(SAL1),      K(SAL2),      K(SRS1),
    K(SRS2),      K(SIN1),      K(SIN2),     K(SDR1),     K(SDR2),      K(SAB1),      K(SAB2),
    K(SABA1),     K(SABA2),     K(CheckSP1), K(CheckSP2), K(CheckAL1b), K(CheckAL2b), K(CheckRS1),
    K(CheckRS2),  K(CheckIN1),  K(CheckIN2), K(CheckDR1), K(CheckDR2),  K(CheckAB1),  K(CheckAB2),
    K(CheckABA1), K(CheckABA2), K(CheckST1), K(CheckST2), K(SP1NAME),   K(SP2NAME),   K(AL1NAME),
    K(AL2NAME),   K(RS1NAME),   K(RS2NAME),  K(IN1NAME),  K(IN2NAME),   K(DR1NAME),   K(DR2NAME),
    K(AB1NAME),   K(AB2NAME),   K(ABA1NAME), K(ABA2NAME), K(ST1NAME),   K(ST2NAME),
});
#undef K

// The instrument chart keys, also in section "Instrumento<N>".
#define K(f) MOVIRA_KEY(TGindividual, f)
inline const auto GindividualKeys = std::to_array<Key<TGindividual>>({
    K(ColorVActual), K(ColorSetPoint), K(ColorPot),   K(ColorAl1),
    K(ColorAl2),     K(ColorAl3),      K(ColorAl4),   K(EspesorLinea),
    K(Tiempo),       K(dias),          K(MaximoTemp), K(MinimoTemp),
    K(NivelAl1),     K(NivelAl2),      K(NivelAl3),   K(NivelAl4),
    K(NivelAlCom),   K(MaximoAl),      K(MinimoAl),   K(ValorM),
    K(SetP),         K(Pot),           K(Al11),       K(Al22),
    K(Al33),         K(Al44),          K(Puntos),     K(Actualizacion_Automatica),
});
#undef K

// ---- per instrument, section "Instrumento<N>Grafico" -------------------------
#define K(f) MOVIRA_KEY(TGcombinada, f)
inline const auto GcombinadaKeys = std::to_array<Key<TGcombinada>>({
    K(ValorMedidoT), K(SetPointT),    K(PotenciaT), K(Alarma1T),  K(Alarma2T), K(Alarma3T),
    K(Alarma4T),     K(ValorMedidoG), K(SetPointG), K(PotenciaG), K(Alarma1G), K(Alarma2G),
    K(Alarma3G),     K(Alarma4G),     K(CLVM),      K(CLSP),      K(CLPOT),    K(CLAL1),
    K(CLAL2),        K(CLAL3),        K(CLAL4),     K(Ejeizq),
});
#undef K

#undef MOVIRA_KEY

} // namespace ConfigKeys
