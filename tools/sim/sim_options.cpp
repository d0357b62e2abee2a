/*
 * Turns the program's command line into a SimOptions value. Addresses become SimInstrument objects
 * at once, while each --set and --fault is only reworded into the text of a control command and
 * queued, so one grammar serves both the command line and stdin. The register, value and fault
 * texts are therefore not checked here. Errors found here end the process through fail() and never
 * reach the caller.
 */
#include "sim_options.h"

#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>

namespace {

// Shown by --help as plain text. Nothing ties it to the parsing code, so a change to an option, a
// control command or a log line has to be repeated here by hand.
const char* const Description = R"(Simulates instruments of the family on a pseudo-terminal.

Prints the device path of the pseudo-terminal as the first line on stdout,
then serves requests until terminated (SIGTERM, SIGINT).

Addresses:  --address 1 --address 2:programmer  (default: one controller at 1)
Registers:  --set 1:4096=-1234  pins register 4096 of address 1 to -1234; the
            process model no longer changes it (writes over the line still do).
Faults:     --fault 2:silent     never answers
            --fault 2:badcrc     damaged CRC      --fault 2:badfunc  other function code
            --fault 2:badaddr    other address    --fault 2:exception  high bit of function set
            --fault 2:short      only 5 bytes     --fault 2:double   the reply twice
            --fault 2:delay=300  reply 300 ms late
            --fault 2:babble=50  after a request to 2, a stray byte every 50 ms
                                 on the line until the fault is cleared
            --fault 2:silent,reg=16440  the fault only in replies to register 16440
            modes combine with commas: --fault 2:short,delay=20
Control:    lines on stdin, each answered by "ok" or "error: ..." on stdout:
            fault ADDR SPEC | set ADDR REG=VALUE | ping
Log:        one line per request received and one per reply sent (to stderr,
            or to --log FILE):
            rx addr=1 fn=6 reg=4 value=255 signed=255 crc=ok reply=normal frame=... t=...
            tx addr=1 fn=6 value=255 bytes=8 frame=... t=...)";

// Exits with status 2, apart from the 0 of --help. Being noreturn, it lets callers go straight on
// after a check without a return of their own.
[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "movira-sim: %s\n", qPrintable(message));
    std::exit(2);
}

// "A" or "A:controller" or "A:programmer".
void addInstrument(SimOptions& o, const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    bool ok = false;
    // split() yields at least one part even for an empty text, so parts[0] exists; the empty part
    // then fails toUInt.
    const uint address = parts[0].toUInt(&ok);
    // The range check also makes the later casts to quint8 lossless. Address 0 is refused, as is a
    // third part such as "1:controller:x".
    if (!ok || address < 1 || address > 255 || parts.size() > 2)
        fail(QStringLiteral("bad address '%1'").arg(text));
    auto kind = SimInstrument::Kind::Controller;
    // A missing type means controller, but an empty one does not: "1" is accepted, while "1:"
    // gives an empty type and fails. Case is ignored.
    const QString type = parts.value(1, QStringLiteral("controller")).toLower();
    if (type == QLatin1String("programmer"))
        kind = SimInstrument::Kind::Programmer;
    else if (type != QLatin1String("controller"))
        fail(QStringLiteral("unknown instrument type '%1'").arg(type));
    // When an address is given twice, the last one wins, so "--address 2 --address 2:programmer"
    // leaves one programmer at 2. operator[] would not compile here, since SimInstrument has no
    // default constructor.
    o.instruments.insert_or_assign(static_cast<quint8>(address),
                                   SimInstrument(static_cast<quint8>(address), kind));
}

// "ADDR:REST" as the control command "verb ADDR REST".
QString asCommand(const QString& verb, const QString& text) {
    // Only the first colon separates. "1:4096=-1234" with the verb set becomes "set 1 4096=-1234".
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Covers both a missing colon (-1) and an empty address (0).
    if (colon <= 0) fail(QStringLiteral("expected ADDR:..., got '%1'").arg(text));
    return QStringLiteral("%1 %2 %3").arg(verb, text.left(colon), text.mid(colon + 1));
}

} // namespace

SimOptions parseSimOptions(const QStringList& arguments) {
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromUtf8(Description));
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Bus address to answer, optionally with type."),
                                     QStringLiteral("A[:controller|programmer]"));
    const QCommandLineOption set(QStringLiteral("set"), QStringLiteral("Pin a register."),
                                 QStringLiteral("A:REG=VALUE"));
    const QCommandLineOption fault(QStringLiteral("fault"), QStringLiteral("Fault of an address."),
                                   QStringLiteral("A:MODE"));
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Symbolic link to the device."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Write the request log to FILE."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption tau(QStringLiteral("tau"),
                                 QStringLiteral("Lag of the measured value (default 20)."),
                                 QStringLiteral("SECONDS"));
    const QCommandLineOption frozen(QStringLiteral("frozen"),
                                    QStringLiteral("Stop the process model: registers change only "
                                                   "by writes."));
    p.addOptions({address, set, fault, link, log, tau, frozen});
    // parse() only records errors, unlike process(), and does not act on --help or --version. Both
    // are handled below, so an unknown option is reported even when --help stands next to it.
    if (!p.parse(arguments)) fail(p.errorText());
    if (p.isSet(QStringLiteral("help"))) p.showHelp(0);
    if (p.isSet(QStringLiteral("version"))) p.showVersion();
    if (!p.positionalArguments().isEmpty())
        fail(QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));

    SimOptions o;
    const QStringList addresses = p.values(address);
    // The default controller at 1 exists only when no --address is given; "--address 2" alone
    // leaves 1 unanswered.
    for (const QString& a : addresses.isEmpty() ? QStringList{QStringLiteral("1")} : addresses)
        addInstrument(o, a);
    // Pins are queued ahead of faults, whatever their order on the command line; within each
    // option the given order is kept.
    for (const QString& s : p.values(set))
        o.commands << asCommand(QStringLiteral("set"), s);
    for (const QString& f : p.values(fault))
        o.commands << asCommand(QStringLiteral("fault"), f);
    o.linkPath = p.value(link);
    o.logPath = p.value(log);
    o.frozen = p.isSet(frozen);
    // Without --tau the default from SimOptions stays. Zero or a negative lag is refused.
    if (p.isSet(tau)) {
        bool ok = false;
        o.tau = p.value(tau).toDouble(&ok);
        if (!ok || o.tau <= 0) fail(QStringLiteral("bad --tau '%1'").arg(p.value(tau)));
    }
    return o;
}
