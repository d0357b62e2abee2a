/*
 * Converts between fault texts and SimFault values. parse() reads the comma-separated parts from
 * left to right into a fresh value, so settings add up and a later mode word replaces an earlier
 * one; modeName() gives back the mode word alone, without delay, babble or register. Both use the
 * one table, so a mode missing from it can be neither requested nor named.
 */
#include "sim_fault.h"

#include <QStringList>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<const char*, SimFault::Mode>, 8> ModeNames{{
    {"none", SimFault::Mode::None},
    {"silent", SimFault::Mode::Silent},
    {"badcrc", SimFault::Mode::BadCrc},
    {"badfunc", SimFault::Mode::BadFunc},
    {"badaddr", SimFault::Mode::BadAddr},
    {"exception", SimFault::Mode::Exception},
    {"short", SimFault::Mode::Short},
    {"double", SimFault::Mode::Double},
}};

} // namespace

// Case and spaces around a part do not matter, and an empty text gives the default fault. out is
// written only on success, so a bad text leaves the caller's fault as it was.
bool SimFault::parse(const QString& text, SimFault& out, QString* error) {
    SimFault fault;
    for (const QString& raw : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString part = raw.trimmed().toLower();
        if (part.startsWith(QLatin1String("delay="))) {
            bool ok = false;
            // An empty or overflowing number leaves ok false. 0 is accepted here as no delay,
            // while babble= needs at least 1.
            fault.delayMs = part.mid(6).toInt(&ok);
            if (!ok || fault.delayMs < 0) {
                *error = QStringLiteral("bad delay in fault '%1'").arg(text);
                return false;
            }
            continue;
        }
        if (part.startsWith(QLatin1String("babble="))) {
            bool ok = false;
            fault.babbleMs = part.mid(7).toInt(&ok);
            if (!ok || fault.babbleMs <= 0) {
                *error = QStringLiteral("bad babble interval in fault '%1'").arg(text);
                return false;
            }
            continue;
        }
        if (part.startsWith(QLatin1String("reg="))) {
            bool ok = false;
            fault.onlyRegister = part.mid(4).toInt(&ok);
            if (!ok || fault.onlyRegister < 0 || fault.onlyRegister > 65535) {
                *error = QStringLiteral("bad register in fault '%1'").arg(text);
                return false;
            }
            continue;
        }
        bool known = false;
        for (const auto& [name, mode] : ModeNames) {
            if (part == QLatin1String(name)) {
                // "none" clears a delay and a babble too, so one command restores a
                // normal address.
                fault.mode = mode;
                // Order counts: "delay=20,none" ends without a delay, "none,delay=20" keeps 20 ms.
                if (mode == Mode::None) {
                    fault.delayMs = fault.babbleMs = 0;
                    fault.onlyRegister = -1;
                }
                known = true;
            }
        }
        if (!known) {
            *error = QStringLiteral("unknown fault '%1'").arg(part);
            return false;
        }
    }
    out = fault;
    return true;
}

QString SimFault::modeName() const {
    for (const auto& [name, mode] : ModeNames)
        if (mode == this->mode) return QLatin1String(name);
    return QStringLiteral("?");
}
