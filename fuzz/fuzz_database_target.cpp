// The database target as typed after --database or in "Cargar base": it
// parses or is refused with a TDatabaseError, nothing else, and a parsed
// server target's text parses again to the same target.

#include "fuzz_support.h"
#include "storage/database_error.h"
#include "storage/database_target.h"

namespace {

// The round trip below is only as strict as this list: a field added to DatabaseTarget goes
// unchecked until it is compared here.
bool same(const DatabaseTarget& a, const DatabaseTarget& b) {
    return a.kind == b.kind && a.path == b.path && a.user == b.user && a.host == b.host &&
           a.port == b.port && a.dbname == b.dbname && a.station == b.station;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);
    DatabaseTarget target;
    try {
        target = DatabaseTarget::parse(text);
    } catch (const TDatabaseError& e) {
        // Only server text may be refused. Any other text is taken as a file path, and a path must
        // always parse.
        fuzz::check(DatabaseTarget::isServerText(text), "a file path refused", text);
        fuzz::check(!e.text().isEmpty(), "a refusal without a reason", text);
        return 0;
    }
    if (!target.isServer()) {
        // The path must be kept character for character, with no trimming or clean-up.
        fuzz::check(target.path == text, "a file path changed", text);
        return 0;
    }
    fuzz::check(DatabaseTarget::stationProblem(target.station).isEmpty(), "a bad station kept", text);
    fuzz::check(!target.host.isEmpty() && !target.dbname.isEmpty(), "a server target lacks a part",
                text);
    const QString written = target.text();
    // Checked before parsing again, because text not recognised as a server would be read as a
    // file path.
    fuzz::check(DatabaseTarget::isServerText(written), "a server written as a path", written);
    DatabaseTarget again;
    try {
        again = DatabaseTarget::parse(written);
    } catch (const TDatabaseError& e) {
        // The first parse may refuse its input, but text() wrote this one from a target already
        // accepted, so a refusal here is a failure.
        fuzz::fail("a written target is refused", text + QStringLiteral(" -> ") + written +
                                                      QStringLiteral(": ") + e.text());
    }
    fuzz::check(same(target, again), "a written target parses to another",
                text + QStringLiteral(" -> ") + written);
    return 0;
}
