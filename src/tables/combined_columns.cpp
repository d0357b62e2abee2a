/*
 * Translates between the named per-instrument fields of InstrumentModel and value kinds numbered 0
 * to 6, and builds the grid's column list from them. chosen() walks kinds and instruments, keeps
 * the pairs whose flag is set and joins each field name with its title.
 */
#include "tables/combined_columns.h"

#include "instruments/instrument_model.h"
#include "storage/database.h"

namespace {

std::size_t at(int n) {
    return static_cast<std::size_t>(n);
}

} // namespace

std::array<bool, CombinedColumns::ValueKinds> CombinedColumns::flags(const InstrumentModel& model,
                                                                     int n) {
    const TGcombinada& g = model.Gcombinada.at(at(n));
    // This order defines the kind numbers. setFlags(), inUse(), valueName() and the list from
    // TDatabase::combinedColumns() must follow it, or a flag would select another value's column.
    return {g.ValorMedidoT, g.SetPointT, g.PotenciaT, g.Alarma1T,
            g.Alarma2T,     g.Alarma3T,  g.Alarma4T};
}

void CombinedColumns::setFlags(InstrumentModel& model, int n,
                               const std::array<bool, ValueKinds>& f) {
    TGcombinada& g = model.Gcombinada.at(at(n));
    g.ValorMedidoT = f[0];
    g.SetPointT = f[1];
    g.PotenciaT = f[2];
    g.Alarma1T = f[3];
    g.Alarma2T = f[4];
    g.Alarma3T = f[5];
    g.Alarma4T = f[6];
}

bool CombinedColumns::inUse(const InstrumentModel& model, int n, int kind) {
    const TAvanzadas1& a = model.Avanzadas1.at(at(n));
    const std::array<bool, ValueKinds> used = {a.PCheckVA,  a.PCheckSPRd, a.PCheckPOT, a.PCheckAl1,
                                               a.PCheckAl2, a.PCheckAl3,  a.PCheckAl4};
    return used.at(at(kind));
}

QString CombinedColumns::valueName(const InstrumentModel& model, int n, int kind) {
    const TAvanzadas1& a = model.Avanzadas1.at(at(n));
    const std::array<QString, ValueKinds> names = {
        a.NombreVA, a.NombreSP, a.NombrePot, a.NombreAl1, a.NombreAl2, a.NombreAl3, a.NombreAl4};
    return names.at(at(kind));
}

QList<CombinedColumns::Column> CombinedColumns::chosen(const InstrumentModel& model) {
    QList<Column> columns;
    const int count = model.instrumentCount();
    // The kind is the outer loop so that columns group by value: two instruments with kinds 0 and
    // 1 chosen give kind 0 of 1, kind 0 of 2, kind 1 of 1, kind 1 of 2.
    for (int kind = 0; kind < ValueKinds; ++kind) {
        // Instruments count from 1 and n is used directly as the index, so count itself is
        // included.
        for (int n = 1; n <= count; ++n) {
            if (!flags(model, n)[at(kind)]) continue;
            columns.append({TDatabase::combinedColumns(n).at(kind),
                            valueName(model, n, kind) + QLatin1Char('(') +
                                model.ArrayConfig.at(at(n)).Titulo + QLatin1Char(')')});
        }
    }
    return columns;
}
