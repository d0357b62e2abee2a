/*
 * Moves a set of instrument parameters over the serial link in either direction, and checks typed
 * values before they are sent. The catalog says how each parameter is handled, while Settings
 * holds one instrument's registers and flags, copied once by settingsFrom. Reading fetches the raw
 * words first, then the sensor decimals, and makes texts only when all exchanges succeeded.
 * Writing goes the other way: check the texts, read the decimals, work out all the words, then
 * send them. Both report each exchange to a Watch, which can also ask them to stop, and both give
 * up after two failures in a row.
 */
#include "acquisition/parameter_transfer.h"

#include "acquisition/poll.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"
#include "instruments/setpoint_value.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTransfer, "movira.acquisition.parameters", QtWarningMsg)

namespace {

using PT = ParameterTransfer;

// The link takes 16-bit registers. The full number is still what decimales is given, so the
// narrowing is done only at the call or when the settings are copied.
quint16 low16(qint32 r) {
    return static_cast<quint16>(r & 0xFFFF);
}

using ParameterCatalog::Kind;

const ParameterCatalog::Parameter& described(int i) {
    return ParameterCatalog::at(i);
}

// The list value of a typed text: an item ("AUT") or its index ("2").
std::optional<int> listIndex(const QString& text) {
    const QString t = text.trimmed();
    const QStringList& items = PT::listItems();
    // Items are tried before indexes. " aut " is trimmed and matches AUT whatever its case; a
    // number is accepted only if it is the index of an existing item.
    for (int k = 0; k < items.size(); ++k)
        if (t.compare(items[k], Qt::CaseInsensitive) == 0) return k;
    const auto n = parseInt32(t);
    if (n && *n >= 0 && *n < items.size()) return *n;
    return std::nullopt;
}

// True when the number times 10^decimals loses no digit that is not zero.
bool exactWith(const DecimalNumber& n, int decimals) {
    QByteArray digits = n.Digits;
    int exponent = n.Exponent;
    // Trailing zeros are moved into the exponent first, as they carry no precision. Digits 1250
    // with exponent -2 become 125 with -1 and pass with one decimal; 1255 with -2 does not. A zero
    // loses all its digits and passes with any number of decimals.
    while (!digits.isEmpty() && digits.endsWith('0')) {
        digits.chop(1);
        ++exponent;
    }
    return digits.isEmpty() || exponent >= -decimals;
}

QString quoted(const QString& text) {
    return QStringLiteral("'%1'").arg(text);
}

// A read or a write with the parameter's function code.
TCommResult readOne(TMoviraComm& link, TPortHandle h, const PT::Settings& s, int i) {
    const PT::Parameter& p = s.parameters[static_cast<std::size_t>(i)];
    // Every read sends value word 0.
    return described(i).readFunction == ParameterCatalog::ReadCoils
               ? link.ReadFn1(h, s.address, p.reg, 0, s.crc)
               : link.ReadFn3(h, s.address, p.reg, 0, s.crc);
}

TCommResult writeOne(TMoviraComm& link, TPortHandle h, const PT::Settings& s, int i, quint16 word) {
    const PT::Parameter& p = s.parameters[static_cast<std::size_t>(i)];
    return described(i).writeFunction == ParameterCatalog::WriteCoil
               ? link.WriteFn5(h, s.address, p.reg, word, s.crc)
               : link.WriteFn6(h, s.address, p.reg, word, s.crc);
}

// The watch of a caller that only counts the exchanges.
PT::Watch stepWatch(const std::function<void()>& step) {
    // Only tried is set, so such a transfer cannot be cancelled. The step is captured by value
    // because the watch outlives this call; an empty one leaves tried unset, and watched skips it.
    PT::Watch w;
    if (step) w.tried = [step](const QString&, bool) { step(); };
    return w;
}

bool stopAsked(const PT::Watch& w) {
    return w.cancelled && w.cancelled();
}

// One exchange under the watch: told before and after.
TCommResult watched(const PT::Watch& w, const QString& name,
                    const std::function<TCommResult()>& exchange) {
    if (w.trying) w.trying(name);
    const TCommResult c = exchange();
    if (w.tried) w.tried(name, c.Ok);
    return c;
}

// Two failed exchanges in a row: the instrument is taken as gone (off, cut
// off, another address) and the transfer ends there, instead of waiting out
// every parameter's time-out; one lost reply alone does not end it.
class GiveUp {
public:
    // Any success starts the count again, so failures spread among good replies never end a
    // transfer.
    void note(bool ok) { m_inARow = ok ? 0 : m_inARow + 1; }
    bool now() const { return m_inARow >= 2; }

private:
    int m_inARow = 0;
};

// The name under which a group's decimals read is announced to the watch and listed among the
// failures.
QString groupName(int g) {
    return g == 1 ? QStringLiteral("Sensor") : QStringLiteral("Sensor2");
}

} // namespace

int ParameterTransfer::group(int i) {
    // The bounds test comes first because described would otherwise be asked for an index outside
    // the catalog. The 0 returned then matches neither sensor group.
    return i >= 0 && i < Count ? described(i).group : 0;
}

bool ParameterTransfer::isRangeChecked(int i) {
    return i >= 0 && i < Count && described(i).kind == Kind::Integer;
}

bool ParameterTransfer::isList(int i) {
    return i >= 0 && i < Count && described(i).isList();
}

QString ParameterTransfer::rangeMessage() {
    const auto& p = described(IN1);
    return QStringLiteral("Este valor debe estar comprendido entre %1 y %2").arg(p.min).arg(p.max);
}

// The catalog entries hold pointers to members of the settings record, so one loop can copy every
// parameter. The result is a copy that a transfer can use without going back to the records.
PT::Settings ParameterTransfer::settingsFrom(const TAvanzadas1& a1, const Tavanzadas2& a2,
                                             quint8 address) {
    Settings s;
    s.address = address;
    s.crc = a1.CRC;
    s.sensor1 = a1.Sensor;
    s.sensor2 = a1.Sensor2;
    for (int i = 0; i < Count; ++i) {
        const ParameterCatalog::Parameter& d = described(i);
        Parameter& p = s.parameters[static_cast<std::size_t>(i)];
        // The lists show their key, whatever caption the file holds.
        p.caption = d.isList() ? parameterName(i) : a2.*d.name;
        p.reg = low16(a2.*d.reg);
        p.enabled = a2.*d.enabled;
        // Not every entry has a scaled member: the pointer is tested before it is followed, and a
        // parameter without one counts as unscaled.
        p.scaled = d.scaled && a2.*d.scaled;
    }
    return s;
}

bool ParameterTransfer::groupNeededForRead(const Settings& s, int g) {
    for (int i = 0; i < Count; ++i)
        if (group(i) == g && s.parameters[static_cast<std::size_t>(i)].scaled) return true;
    return false;
}

bool ParameterTransfer::groupNeededForWrite(const Settings& s, int g) {
    for (int i = 0; i < Count; ++i) {
        const Parameter& p = s.parameters[static_cast<std::size_t>(i)];
        if (group(i) == g && p.scaled && p.enabled) return true;
    }
    return false;
}

// The number of exchanges a full read makes, for a progress display: three enabled parameters with
// one scaled in group 1 give 4. A read that is stopped or gives up makes fewer.
int ParameterTransfer::readSteps(const Settings& s) {
    int n = int(groupNeededForRead(s, 1)) + int(groupNeededForRead(s, 2));
    for (const Parameter& p : s.parameters)
        n += int(p.enabled);
    return n;
}

// The same total for a write that runs to its end; refused or skipped values make it smaller.
int ParameterTransfer::writeSteps(const Settings& s) {
    int n = int(groupNeededForWrite(s, 1)) + int(groupNeededForWrite(s, 2));
    for (const Parameter& p : s.parameters)
        n += int(p.enabled);
    return n;
}

PT::ReadResult ParameterTransfer::read(TMoviraComm& link, TPortHandle h, const Settings& s,
                                       const std::function<void()>& step) {
    return read(link, h, s, stepWatch(step));
}

PT::ReadResult ParameterTransfer::read(TMoviraComm& link, TPortHandle h, const Settings& s,
                                       const Watch& watch) {
    ReadResult r;
    // Returns a copy of the result so far: the raw values already read stay in it, but no texts
    // have been made.
    const auto stop = [&r] {
        r.cancelled = true;
        return r;
    };
    // Shared by both loops below, so a failure of the last parameter and one of the first sensor
    // read count as two in a row.
    GiveUp giveUp;
    for (int i = 0; i < Count && !giveUp.now(); ++i) {
        const Parameter& p = s.parameters[static_cast<std::size_t>(i)];
        if (!p.enabled) continue;
        if (stopAsked(watch)) return stop();
        const TCommResult c =
            watched(watch, parameterName(i), [&] { return readOne(link, h, s, i); });
        giveUp.note(c.Ok);
        if (c.Ok)
            r.raw[static_cast<std::size_t>(i)] = c.Value;
        else
            r.failed << parameterName(i);
    }
    for (int g = 1; g <= 2 && !giveUp.now(); ++g) {
        if (!groupNeededForRead(s, g)) continue;
        if (stopAsked(watch)) return stop();
        const qint32 reg = g == 1 ? s.sensor1 : s.sensor2;
        const TCommResult c = watched(watch, groupName(g), [&] {
            return link.ReadFn1(h, s.address, low16(reg), 0, s.crc);
        });
        giveUp.note(c.Ok);
        // decimales gets the whole register number, not the low 16 bits sent on the line.
        if (c.Ok)
            (g == 1 ? r.decimals1 : r.decimals2) = decimales(c.Value, reg);
        else
            r.failed << groupName(g);
    }
    // A stop asked for while the last exchange ran is a stop, not a failure.
    if (giveUp.now() && stopAsked(watch)) return stop();
    r.ok = r.failed.isEmpty();
    // Past this point each enabled parameter has its raw value and each needed group its decimals,
    // since any failure, including those that end the loops early, has left a name in failed. The
    // dereferences below depend on it.
    if (!r.ok) return r;

    for (int i = 0; i < Count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Parameter& p = s.parameters[k];
        if (isList(i)) {
            // A disabled list was not read and shows its first item, as a disabled number shows 0.
            const qint32 v = p.enabled ? *r.raw[k] : 0;
            // A value outside the list leaves it without a selection.
            r.texts[k] = v >= 0 && v < listItems().size() ? listItems()[v] : QString();
        } else if (!p.enabled) {
            r.texts[k] = QStringLiteral("0");
        } else if (p.scaled) {
            r.texts[k] = fixedPointText(*r.raw[k], group(i) == 1 ? *r.decimals1 : *r.decimals2);
        } else {
            r.texts[k] = QString::number(*r.raw[k]);
        }
    }
    return r;
}

std::optional<quint16> ParameterTransfer::wordFor(int i, const QString& text, qint32 m,
                                                  QString* why) {
    // The multiplier is taken to be a power of ten and its decimals are counted by dividing: 100
    // passes the loop at 100 and at 10, giving 2, while 1 gives 0.
    DecimalScale scale{m, 0};
    for (qint32 d = m; d >= 10; d /= 10)
        ++scale.Decimals;
    const QString name = parameterName(i);
    // why may be null when the caller only needs to know whether the text is good.
    auto refuse = [&](const QString& message) -> std::optional<quint16> {
        if (why) *why = message;
        return std::nullopt;
    };
    // A list goes out as its index; the multiplier plays no part.
    if (isList(i)) {
        const auto k = listIndex(text);
        if (!k)
            return refuse(
                QStringLiteral("%1: el valor %2 no es OFF, ON ni AUT.").arg(name, quoted(text)));
        return static_cast<quint16>(*k);
    }
    if (text.trimmed().isEmpty()) return refuse(QStringLiteral("%1: no tiene valor.").arg(name));
    // Tested before parsing so that a decimal comma gets its own message instead of the general
    // one for text that is no number.
    if (text.contains(QLatin1Char(',')))
        return refuse(
            QStringLiteral("%1: el valor %2 lleva coma; el separador decimal es el punto.")
                .arg(name, quoted(text)));
    qint64 scaled = 0;
    if (isRangeChecked(i)) {
        const auto n = parseInt32(text);
        if (!n)
            return refuse(
                QStringLiteral("%1: el valor %2 no es un número entero.").arg(name, quoted(text)));
        if (*n < described(i).min || *n > described(i).max)
            return refuse(QStringLiteral("%1: %2").arg(name, rangeMessage()));
        // Widened before multiplying, so the product cannot overflow 32 bits before fitsRegister
        // sees it.
        scaled = static_cast<qint64>(*n) * m;
    } else {
        const auto n = parseDecimalNumber(text);
        if (!n)
            return refuse(
                QStringLiteral("%1: el valor %2 no es un número.").arg(name, quoted(text)));
        // Excess decimals are refused, not dropped: with m at 10, 12.50 passes but 12.55 does not.
        if (!exactWith(*n, scale.Decimals)) {
            return refuse(QStringLiteral("%1: el valor %2 tiene más de %3 decimales.")
                              .arg(name, quoted(text))
                              .arg(scale.Decimals));
        }
        const auto v = scaleNumber(*n, m);
        if (!v)
            return refuse(
                QStringLiteral("%1: el valor %2 es demasiado grande.").arg(name, quoted(text)));
        scaled = *v;
    }
    // The limit applies to the scaled number: 7000 is a small value, but with m at 10 it becomes
    // 70000, which no 16-bit register holds.
    if (!fitsRegister(scaled)) {
        return refuse(QStringLiteral("%1: el valor %2 no cabe en el registro del instrumento "
                                     "(%3 a %4 una vez aplicados los decimales).")
                          .arg(name, quoted(text))
                          .arg(RegisterMin)
                          .arg(RegisterMax));
    }
    return registerWord(scaled);
}

// Uses no link, so bad texts can be reported without any exchange. It gathers all the refusals
// instead of ending at the first.
QList<PT::Refusal> ParameterTransfer::check(const Settings& s, const Values& v) {
    QList<Refusal> refused;
    for (int i : writeOrder()) {
        const auto k = static_cast<std::size_t>(i);
        if (!s.parameters[k].enabled) continue;
        // The multiplier of a scaled value is not known before the line is read;
        // its form is checked here with none, its size once the decimals are in.
        QString why;
        // A range-checked integer is left out of this case because its limits apply to the typed
        // number, before any multiplier.
        const bool scaledNumber = s.parameters[k].scaled && !isRangeChecked(i);
        if (scaledNumber) {
            const QString t = v[k];
            if (t.trimmed().isEmpty() || t.contains(QLatin1Char(',')) || !parseDecimalNumber(t)) {
                // Called only for its message. Its verdict cannot be used for every scaled number,
                // since with a multiplier of 1 it would refuse a good 12.5 for having a decimal.
                wordFor(i, t, 1, &why);
                refused.append({i, why});
            }
            continue;
        }
        if (!wordFor(i, v[k], 1, &why)) refused.append({i, why});
    }
    return refused;
}

PT::WriteResult ParameterTransfer::write(TMoviraComm& link, TPortHandle h, const Settings& s,
                                         const Values& v, const std::function<void()>& step) {
    return write(link, h, s, v, stepWatch(step));
}

PT::WriteResult ParameterTransfer::write(TMoviraComm& link, TPortHandle h, const Settings& s,
                                         const Values& v, const Watch& watch) {
    WriteResult r;
    r.refused = check(s, v);
    // Returns before the line is used, so nothing has been read or written.
    if (!r.refused.isEmpty()) return r;
    const auto stop = [&r] {
        r.cancelled = true;
        r.status = WriteResult::Status::Failed;
        return r;
    };

    GiveUp giveUp;
    std::optional<DecimalScale> decimals[2];
    // Not cut short by giveUp: if both reads fail, the count reaches two and the write loop below
    // skips everything. If just one fails, only the scaled parameters of that group are skipped
    // for it, and the rest are still sent.
    for (int g = 1; g <= 2; ++g) {
        if (!groupNeededForWrite(s, g)) continue;
        if (stopAsked(watch)) return stop();
        const qint32 reg = g == 1 ? s.sensor1 : s.sensor2;
        const TCommResult c = watched(watch, groupName(g), [&] {
            return link.ReadFn1(h, s.address, low16(reg), 0, s.crc);
        });
        giveUp.note(c.Ok);
        if (c.Ok)
            decimals[g - 1] = decimales(c.Value, reg);
        else
            r.failed << groupName(g);
    }

    // Every word is worked out, and every one checked, before the first write.
    for (int i : writeOrder()) {
        const auto k = static_cast<std::size_t>(i);
        const Parameter& p = s.parameters[k];
        if (!p.enabled) continue;
        qint32 m = 1;
        if (p.scaled) {
            // A scaled parameter has to belong to group 1 or 2, as its group less one is the index
            // here.
            const auto& d = decimals[group(i) - 1];
            if (!d) {
                r.skipped << parameterName(i);
                continue;
            }
            m = d->Divisor;
        }
        QString why;
        r.words[k] = wordFor(i, v[k], m, &why);
        if (!r.words[k]) r.refused.append({i, why});
    }
    // One value that does not fit holds back all of them, so the instrument is not left with part
    // of a set. The words are cleared because none was sent.
    if (!r.refused.isEmpty()) {
        r.words = {};
        r.status = WriteResult::Status::Refused;
        return r;
    }

    for (int i : writeOrder()) {
        const auto k = static_cast<std::size_t>(i);
        // No word means the parameter is disabled or was already listed as skipped.
        if (!r.words[k]) continue;
        const Parameter& p = s.parameters[k];
        qCDebug(lcTransfer) << parameterName(i) << "at" << s.address << "register" << p.reg << "->"
                            << *r.words[k];
        // Asked before giveUp, so a stop is reported as cancelled even after two failures. Writes
        // already made stay in the instrument.
        if (stopAsked(watch)) return stop();
        if (giveUp.now()) {
            r.skipped << parameterName(i);
            continue;
        }
        const TCommResult c = watched(watch, parameterName(i),
                                      [&] { return writeOne(link, h, s, i, *r.words[k]); });
        giveUp.note(c.Ok);
        // Records every write attempted, including failed ones: without a good reply, the
        // instrument may still have taken the value.
        r.written << i;
        if (!c.Ok) r.failed << parameterName(i);
    }
    // A failed decimals read counts too, as its group name is in failed.
    r.status = r.failed.isEmpty() && r.skipped.isEmpty() ? WriteResult::Status::Sent
                                                         : WriteResult::Status::Failed;
    return r;
}
