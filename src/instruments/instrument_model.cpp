/*
 * Sizes the per-instrument arrays together and gives new elements the defaults that depend on the
 * instrument's number.
 */
#include "instruments/instrument_model.h"

#include "instruments/colors.h"

#include <algorithm>

InstrumentModel::InstrumentModel() { ActualizarMemoria(); }

TarrayConfig InstrumentModel::defaultArrayConfig(int n) {
    TarrayConfig c;
    c.Titulo = QStringLiteral("Instrumento%1").arg(n);
    c.ID = static_cast<quint8>(n);
    return c;
}

TGcombinada InstrumentModel::defaultGcombinada(int n) {
    TGcombinada g;
    g.CLVM = instrumentLineColor(n);
    return g;
}

namespace {
template <typename T> void resizeKeeping(std::vector<T>& v, std::size_t size) { v.resize(size); }
} // namespace

void InstrumentModel::ActualizarMemoria() {
    // CantidadAparatos is already one more than the number of instruments: with three it is 4, and
    // the arrays get 5 elements, 0 to 4.
    const std::size_t size = static_cast<std::size_t>(CantidadAparatos.load()) + 1;
    resizeKeeping(Paneles, size);
    const std::size_t combinedBefore = Gcombinada.size();
    resizeKeeping(Gcombinada, size);
    // The old size is taken before resizing, so only new elements get defaults. Growing from 5 to
    // 6 fills element 5 alone; a first call starts at 1, leaving the unused element 0 plain.
    for (std::size_t n = std::max<std::size_t>(combinedBefore, 1); n < size; ++n)
        Gcombinada[n] = defaultGcombinada(static_cast<int>(n));
    resizeKeeping(ContadorBarrido, size);
    const std::size_t before = ArrayConfig.size();
    resizeKeeping(ArrayConfig, size);
    // New elements carry the instrument's own title and address, as the
    // defaults of an instrument do; granini overwrites them on load.
    for (std::size_t n = before; n < size; ++n)
        ArrayConfig[n] = defaultArrayConfig(static_cast<int>(n));
    resizeKeeping(Gindividual, size);
    resizeKeeping(Avanzadas1, size);
    resizeKeeping(Avanzadas2, size);
}
