// What a person types into a cell of a recorded table and the dates stored
// and shown: any text is either refused with a reason or stored so that it
// shows again as it was typed; the ISO and shown date conversions undo each
// other. Input: a byte choosing the column, then the text.

#include "fuzz_support.h"
#include "storage/database.h"
#include "tables/cell_rules.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <array>
#include <cmath>

namespace {

// The first input byte picks a name by remainder: byte 13 gives 13 % 9 = 4, Valor_medido. "fecha"
// stands beside "Fecha" so that the date rule is also tried in another letter case.
const std::array<QString, 9> Columns = {
    QStringLiteral("Id"),        QStringLiteral("Fecha"),          QStringLiteral("Hora"),
    QStringLiteral("fecha"),     QStringLiteral("Valor_medido"),   QStringLiteral("V_medido(Ins3)"),
    QStringLiteral("AL4(Ins20)"), QStringLiteral("Observaciones"), QStringLiteral("Set_point")};

const QString Shown = QStringLiteral("dd/MM/yyyy");

// An empty refusal means the text is accepted. Accepted text is turned into its stored form and
// that into its shown form, and the kind of column decides which of the two is compared with what
// was typed.
void checkCell(const QString& column, const QString& text) {
    const QString why = CellRules::refusal(column, text);
    if (CellRules::isKey(column)) {
        fuzz::check(!why.isEmpty(), "the key accepted an edit", text);
        return;
    }
    // A refusal with a reason is a valid outcome for any editable column, so nothing more is
    // checked.
    if (!why.isEmpty()) return;
    const QString stored = CellRules::stored(column, text);
    const QString shown = CellRules::shown(column, stored);
    if (column.compare(QStringLiteral("Fecha"), Qt::CaseInsensitive) == 0) {
        // Spaces around the date are allowed, hence the trim. Typing " 05/03/2024 " must store a
        // text that reads as the ISO date 2024-03-05 and show one that reads as 05/03/2024.
        const QDate typed = QDate::fromString(text.trimmed(), Shown);
        fuzz::check(typed.isValid(), "an invalid date accepted", text);
        fuzz::check(QDate::fromString(stored, Qt::ISODate) == typed, "a date stored as another",
                    text + QStringLiteral(" -> ") + stored);
        fuzz::check(QDate::fromString(shown, Shown) == typed, "a date shown as another",
                    text + QStringLiteral(" -> ") + stored + QStringLiteral(" -> ") + shown);
    } else if (column == QStringLiteral("Hora")) {
        // The stored text must parse with its seconds: "09:30:00" passes, "09:30" does not.
        fuzz::check(QTime::fromString(stored, QStringLiteral("hh:mm:ss")).isValid(),
                    "an invalid time stored", text);
    } else if (CellRules::isReading(column) && !stored.isEmpty()) {
        bool ok = false;
        const double v = QLocale::c().toDouble(stored, &ok);
        // The markers must match exactly, including the spaces around oF and uF.
        const bool marker = stored == QStringLiteral("Err") || stored == QStringLiteral("N.I.") ||
                            stored == QStringLiteral(" oF ") || stored == QStringLiteral(" uF ");
        fuzz::check((ok && std::isfinite(v)) || marker, "a reading stored that is no number",
                    text + QStringLiteral(" -> ") + stored);
    } else {
        // Also reached by a reading stored as empty, which must then show just what was typed.
        fuzz::check(shown == text, "a text cell changed", text + QStringLiteral(" -> ") + shown);
    }
}

// dateFromIso and dateToIso: whatever one changes, the other gives back.
void checkDates(const QString& text) {
    // Text that comes back unchanged was not converted, so there is nothing to undo. Otherwise
    // 2024-03-05 becomes 05/03/2024 and must return to the same ISO text.
    const QString shown = TDatabase::dateFromIso(text);
    if (shown != text) {
        fuzz::check(TDatabase::dateToIso(shown) == text, "an ISO date shown does not go back",
                    text + QStringLiteral(" -> ") + shown);
    }
    const QString iso = TDatabase::dateToIso(text);
    if (iso != text) {
        // This direction compares dates, not spellings, first for the ISO text and then for that
        // text shown again.
        fuzz::check(QDate::fromString(iso, Qt::ISODate) == QDate::fromString(text, Shown),
                    "a shown date stored as another", text + QStringLiteral(" -> ") + iso);
        fuzz::check(QDate::fromString(TDatabase::dateFromIso(iso), Shown) ==
                        QDate::fromString(text, Shown),
                    "a stored date does not show back", text + QStringLiteral(" -> ") + iso);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The column byte is required; the text after it may be empty.
    if (size == 0) return 0;
    const QString& column = Columns[data[0] % Columns.size()];
    const QString text = fuzz::text(data + 1, size - 1);
    checkCell(column, text);
    checkDates(text);
    return 0;
}
