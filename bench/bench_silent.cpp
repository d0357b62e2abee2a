// What a silent instrument costs the line, against movira-sim on a
// pseudo-terminal: its first poll as the session makes it (Consultar, every
// value on, 14 reads), the time until the next healthy instrument's poll is
// done, a scan of twenty with two silent ones, and a parameter transfer
// (read and write) against a silent and against a healthy instrument.
//
//   bench_silent [--rounds N] [--timeout T] [--late-factor F]
//
// --late-factor F makes the two instruments answer F times the read total late
// instead of never (an instrument too slow for its time-out).
//
// The line is held from the silent poll's first request until a healthy
// instrument can be read again: the poll itself plus whatever the next
// healthy poll waits beyond its usual time.

#include "bench_model.h"
#include "bench_simulator.h"
#include "bench_stats.h"

#include "acquisition/parameter_transfer.h"
#include "acquisition/poll.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <vector>

namespace {

constexpr int Instruments = 20;
constexpr int SilentA = 7;
constexpr int SilentB = 13;

void print(const char* what, const BenchStats& s) {
    std::printf("%-40s min %8.1f  median %8.1f  max %8.1f ms\n", what, s.min(), s.median(),
                s.max());
}

int argument(const QStringList& args, const QString& name, int def) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : def;
}

double realArgument(const QStringList& args, const QString& name, double def) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toDouble() : def;
}

// Milliseconds one call takes.
template <typename F> double timed(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

struct Bench {
    InstrumentModel& m;
    TMoviraComm& comm;
    int unexpected = 0;

    PollResult poll(int n) {
        m.AparatoConsultado = quint16(n);
        return Consultar(m, comm);
    }
    void unlatch() {
        for (int n = 1; n <= Instruments; ++n)
            m.Paneles[std::size_t(n)].EnFalla = false;
    }
    // A healthy poll after healthy ones: the usual time.
    double healthyPoll() {
        poll(1);
        return timed([&] { unexpected += poll(2).Panel.ErroresConsulta; });
    }
    // The silent instrument's poll, then the next healthy one's.
    std::pair<double, double> silentPoll(double usual) {
        poll(1);
        PollResult silent;
        const double pollMs = timed([&] { silent = poll(SilentA); });
        if (!silent.Panel.EnFalla) ++unexpected; // the fault must latch
        const double nextMs = timed([&] { unexpected += poll(8).Panel.ErroresConsulta; });
        unlatch();
        return {pollMs, pollMs + std::max(0.0, nextMs - usual)};
    }
    // A scan of every instrument once, latched ones skipped as the worker does.
    double scan() {
        const double ms = timed([&] {
            for (int n = 1; n <= Instruments; ++n)
                if (!m.Paneles[std::size_t(n)].EnFalla) poll(n);
        });
        return ms;
    }
    ParameterTransfer::Settings transferSettings(quint8 address) const {
        return ParameterTransfer::settingsFrom(m.Avanzadas1[1], m.Avanzadas2[1], address);
    }
    double transferRead(quint8 address, bool expectOk) {
        ParameterTransfer::ReadResult r;
        const double ms = timed([&] {
            r = ParameterTransfer::read(comm, m.EstadoPuerto.Handle, transferSettings(address));
        });
        if (r.ok != expectOk) ++unexpected;
        return ms;
    }
    double transferWrite(quint8 address, const ParameterTransfer::Values& values, bool expectOk) {
        ParameterTransfer::WriteResult r;
        const double ms = timed([&] {
            r = ParameterTransfer::write(comm, m.EstadoPuerto.Handle, transferSettings(address),
                                         values);
        });
        if ((r.status == ParameterTransfer::WriteResult::Status::Sent) != expectOk) ++unexpected;
        return ms;
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argument(app.arguments(), QStringLiteral("--rounds"), 3);
    const int timeOuts = argument(app.arguments(), QStringLiteral("--timeout"), 500);

    const double lateFactor = realArgument(app.arguments(), QStringLiteral("--late-factor"), 0);
    const QString fault =
        lateFactor > 0
            ? QStringLiteral("delay=%1")
                  .arg(qRound(lateFactor * TMoviraComm::lateReplyGuardMs(timeOuts)))
            : QStringLiteral("silent");
    QStringList simArgs = programmerArgs(Instruments);
    simArgs << QStringLiteral("--frozen") << QStringLiteral("--fault")
            << QStringLiteral("%1:%2").arg(SilentA).arg(fault) << QStringLiteral("--fault")
            << QStringLiteral("%1:%2").arg(SilentB).arg(fault);
    QProcess sim;
    const QString device = startSimulator(sim, simArgs, "bench_silent");
    if (device.isEmpty()) return 1;

    InstrumentModel m;
    preparePolledProgrammers(m, Instruments);
    TMoviraComm comm;
    comm.setRetries(0);
    comm.setTimeOuts(timeOuts);
    m.EstadoPuerto = comm.OpenPort(device);
    if (!m.EstadoPuerto.Open) {
        std::fprintf(stderr, "bench_silent: cannot open %s\n", qPrintable(device));
        return 1;
    }
    std::printf("device %s, TimeOuts %d, %d rounds, instruments %d and %d: %s\n",
                qPrintable(device), timeOuts, rounds, SilentA, SilentB, qPrintable(fault));
    Bench b{m, comm};

    std::vector<double> usual, silentPoll, held, scanTwo, scanHealthy;
    for (int i = 0; i < 20; ++i)
        usual.push_back(b.healthyPoll());
    const double usualMs = BenchStats(usual).median();
    print("healthy poll, 14 reads", BenchStats(usual));
    for (int i = 0; i < rounds; ++i) {
        const auto [pollMs, heldMs] = b.silentPoll(usualMs);
        silentPoll.push_back(pollMs);
        held.push_back(heldMs);
    }
    print("silent instrument's first poll", BenchStats(silentPoll));
    print("line held by it (to the next good poll)", BenchStats(held));

    for (int i = 0; i < rounds; ++i) {
        scanTwo.push_back(b.scan()); // both silent ones latch in it
        scanHealthy.push_back(b.scan());
        b.unlatch();
    }
    print("scan of 20, two silent, first poll", BenchStats(scanTwo));
    print("scan of 20, the two latched", BenchStats(scanHealthy));
    std::printf("%-40s median %8.1f ms\n", "two silent instruments cost",
                BenchStats(scanTwo).median() - BenchStats(scanHealthy).median());

    ParameterTransfer::Values values;
    {
        const ParameterTransfer::ReadResult r = ParameterTransfer::read(
            comm, m.EstadoPuerto.Handle, b.transferSettings(1));
        if (!r.ok) ++b.unexpected;
        values = r.texts;
    }
    std::vector<double> readSilent, readHealthy, writeSilent, writeHealthy;
    for (int i = 0; i < rounds; ++i) {
        readHealthy.push_back(b.transferRead(1, true));
        readSilent.push_back(b.transferRead(SilentA, false));
        b.poll(1); // a success between, as the session's polls give
        writeHealthy.push_back(b.transferWrite(1, values, true));
        writeSilent.push_back(b.transferWrite(SilentA, values, false));
        b.poll(1);
    }
    print("transfer read, healthy", BenchStats(readHealthy));
    print("transfer read, silent (until it gives up)", BenchStats(readSilent));
    print("transfer write, healthy", BenchStats(writeHealthy));
    print("transfer write, silent (until it gives up)", BenchStats(writeSilent));

    m.EstadoPuerto = comm.ClosePort(m.EstadoPuerto.Handle);
    sim.terminate();
    sim.waitForFinished();
    std::printf("unexpected results: %d\n", b.unexpected);
    return b.unexpected == 0 ? 0 : 1;
}
