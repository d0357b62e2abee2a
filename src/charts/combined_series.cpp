/*
 * Decides which values of which instruments the combined chart plots, and turns a stored text into
 * a height. plotted walks the instruments from 1 upwards and keeps what entry accepts; entry takes
 * flags, names, colours and axis side from the model. y needs no model: it works from the value's
 * number, its text and the rule, and gives nothing for a value to skip.
 */
#include "charts/combined_series.h"

#include "instruments/instrument_model.h"
#include "storage/database.h"

namespace {

// Blanks around the number are dropped, but the rest must be a whole number: " 1 " gives 1, "12.5"
// gives nothing.
std::optional<double> wholeNumber(QStringView text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return double(v);
}

} // namespace

std::optional<CombinedSeriesEntry> CombinedSeries::entry(const InstrumentModel& model, int n,
                                                         int v) {
    const std::size_t i = std::size_t(n);
    // The model's vectors are indexed by the instrument number itself, which starts at 1, so each
    // must be longer than n: instrument 8 needs 9 entries.
    if (n < 1 || n > model.instrumentCount() || i >= model.Gcombinada.size() ||
        i >= model.Avanzadas1.size() || i >= model.ArrayConfig.size() || v < 0 ||
        v >= ChartSeriesCount)
        return std::nullopt;
    const TGcombinada& g = model.Gcombinada[i];
    // k picks from four parallel arrays (table, chart, colors, names), so they must all keep the
    // order of ChartSeries.
    const std::array<bool, ChartSeriesCount> table = {
        g.ValorMedidoT, g.SetPointT, g.PotenciaT, g.Alarma1T, g.Alarma2T, g.Alarma3T, g.Alarma4T};
    const std::array<bool, ChartSeriesCount> chart = {
        g.ValorMedidoG, g.SetPointG, g.PotenciaG, g.Alarma1G, g.Alarma2G, g.Alarma3G, g.Alarma4G};
    const std::size_t k = std::size_t(v);
    if (!table[k] || !chart[k]) return std::nullopt;
    const std::array<qint32, ChartSeriesCount> colors = {g.CLVM,  g.CLSP,  g.CLPOT, g.CLAL1,
                                                         g.CLAL2, g.CLAL3, g.CLAL4};
    const TAvanzadas1& a = model.Avanzadas1[i];
    const std::array<QString, ChartSeriesCount> names = {
        a.NombreVA, a.NombreSP, a.NombrePot, a.NombreAl1, a.NombreAl2, a.NombreAl3, a.NombreAl4};
    CombinedSeriesEntry s;
    s.instrument = n;
    s.value = v;
    s.column = TDatabase::combinedColumns(n).at(v);
    s.title = names[k] + QLatin1Char('(') + model.ArrayConfig[i].Titulo + QLatin1Char(')');
    s.color = colors[k];
    s.leftAxis = g.Ejeizq;
    return s;
}

QList<CombinedSeriesEntry> CombinedSeries::plotted(const InstrumentModel& model) {
    QList<CombinedSeriesEntry> all;
    for (int n = 1; n <= model.instrumentCount(); ++n) {
        for (int v = 0; v < ChartSeriesCount; ++v) {
            if (auto s = entry(model, n, v)) all.append(std::move(*s));
        }
    }
    return all;
}

std::optional<double> CombinedSeries::y(int v, QStringView text, Rule rule) {
    if (text.isEmpty() || text == u"Err" || text == u"N.I.") return std::nullopt;
    if (v == SeriesValorActual && (text == u" oF " || text == u" uF ")) return std::nullopt;
    if (v < SeriesAlarma1) return chartNumber(text);
    if (v == SeriesAlarma1 || rule == Rule::Live) return wholeNumber(text);
    // Alarms 2 to 4 of a load lie on levels of their own when active.
    const double level = 10.0 * double(v - SeriesAlarma1);
    // Alarm 3 with "100" gives 20. Any other text that gets this far gives 0, even one that is no
    // number, and is not skipped.
    return text == u"100" ? level : 0.0;
}
