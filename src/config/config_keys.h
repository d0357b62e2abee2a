#pragma once
// The keys of the configuration file, record by record, in the order in which
// they are read. Each entry names the key and the record field it loads and
// saves; the default of a key is the field's value in a default record.

#include "instruments/instrument_model.h"
#include "instruments/parameter_catalog.h"
#include "instruments/reading_catalog.h"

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
                                 K(TecladoVirtual), K(Pedir_Partida), K(Mantener_Nivel),
                                 K(Reintentar_Falla)});

// The rest of "General" in writing order ("TableReadOnly" comes last, after
// the chart sections).
inline const auto GeneralWrittenAfterCount = std::to_array<Key<Tconfig>>(
    {K(Sincronismo), K(Pedir_Partida), K(Mantener_Nivel), K(Nivel), K(Password_Ingenieria),
     K(Password_Avanzado), K(TiempoSinc), K(DTR), K(RTS), K(ADir), K(TecladoVirtual),
     K(Reintentar_Falla)});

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

// The parameter catalogue: every register, then the "S" flags, the "Check"
// flags and the captions, each group in catalogue order.
inline const auto Avanzadas2Keys = [] {
    using namespace ParameterCatalog;
    std::array<Key<Tavanzadas2>, 3 * Count + ScaledCount> keys{};
    std::size_t k = 0;
    for (const Parameter& p : Parameters)
        keys[k++] = {p.regKey, p.reg};
    for (const Parameter& p : Parameters)
        if (p.scaled) keys[k++] = {p.scaledKey, p.scaled};
    for (const Parameter& p : Parameters)
        keys[k++] = {p.enabledKey, p.enabled};
    for (const Parameter& p : Parameters)
        keys[k++] = {p.nameKey, p.name};
    return keys;
}();

// The instrument chart keys, also in section "Instrumento<N>": the readings'
// colours, the chart's own settings, the readings' shown flags, and two more.
#define K(f) MOVIRA_KEY(TGindividual, f)
inline const auto GindividualKeys = [] {
    using namespace ReadingCatalog;
    const auto settings = std::to_array<Key<TGindividual>>({
        K(EspesorLinea),
        K(Tiempo),
        K(dias),
        K(MaximoTemp),
        K(MinimoTemp),
        K(NivelAl1),
        K(NivelAl2),
        K(NivelAl3),
        K(NivelAl4),
        K(NivelAlCom),
        K(MaximoAl),
        K(MinimoAl),
    });
    const auto last = std::to_array<Key<TGindividual>>({K(Puntos), K(Actualizacion_Automatica)});
    std::array<Key<TGindividual>, 2 * Count + settings.size() + last.size()> keys{};
    std::size_t k = 0;
    for (const Reading& r : Readings)
        keys[k++] = {r.chartColorKey, r.chartColor};
    for (const auto& key : settings)
        keys[k++] = key;
    for (const Reading& r : Readings)
        keys[k++] = {r.chartShownKey, r.chartShown};
    for (const auto& key : last)
        keys[k++] = key;
    return keys;
}();
#undef K

// ---- per instrument, section "Instrumento<N>Grafico" -------------------------
// The readings' table flags, chart flags and colours, then the axis.
inline const auto GcombinadaKeys = [] {
    using namespace ReadingCatalog;
    std::array<Key<TGcombinada>, 3 * Count + 1> keys{};
    std::size_t k = 0;
    for (const Reading& r : Readings)
        keys[k++] = {r.inTableKey, r.inTable};
    for (const Reading& r : Readings)
        keys[k++] = {r.inChartKey, r.inChart};
    for (const Reading& r : Readings)
        keys[k++] = {r.combinedColorKey, r.combinedColor};
    keys[k++] = MOVIRA_KEY(TGcombinada, Ejeizq);
    return keys;
}();

#undef MOVIRA_KEY

} // namespace ConfigKeys
