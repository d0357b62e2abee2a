// Times single transactions of TMoviraComm against movira-sim on a
// pseudo-terminal, and the parts that make them up.
//
//   bench_transactions [--count N] [--write] [--silent-polls N] [--timeout T]
//
// The floor of one transaction is the protocol's 8 ms turn-around wait; a
// pseudo-terminal adds no wire time. Reported: wall time per transaction
// (median, p99, max), overhead above the floor, the process's CPU time, the
// overshoot of an 8 ms sleep on this machine, and the simulator's own
// request-to-reply latency taken from its log.
//
// --silent-polls N adds what a silent instrument costs with the late-reply
// guard: N polls of a silent address, each 14 reads after the poll's 3 ms pause
// (as Consultar makes them), and the first read of a healthy instrument after
// each, which waits out the rest of the guard. T is TimeOuts (default 500).

#include "bench_stats.h"

#include "acquisition/serial_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr double FloorMs = 8.0;
constexpr quint8 HealthyAddress = 1;
constexpr quint8 SilentAddress = 2;
constexpr int ReadsPerPoll = 14;
constexpr std::chrono::milliseconds PollPause{3};

void print(const char* what, const BenchStats& s) {
    std::printf("%-34s median %7.3f  p99 %7.3f  max %7.3f  mean %7.3f ms\n", what, s.median(),
                s.percentile(0.99), s.max(), s.mean());
}

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

int argument(const QStringList& args, const QString& name, int def) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : def;
}

// Request-to-reply time inside the simulator, from its "rx ... t=" and "tx ... t=" lines.
std::vector<double> simLatencies(const QString& logPath) {
    QFile f(logPath);
    std::vector<double> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    double rxAt = -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype t = line.lastIndexOf(" t=");
        if (t < 0) continue;
        const double at = line.mid(t + 3).toDouble();
        if (line.startsWith("rx "))
            rxAt = at;
        else if (line.startsWith("tx ") && rxAt >= 0)
            out.push_back((at - rxAt) * 1e3);
    }
    return out;
}

// Silent polls, each followed by one read of the healthy instrument.
int silentPolls(TMoviraComm& comm, TPortHandle h, int polls) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> pollMs, failedReadMs, nextReadMs;
    int unexpected = 0;
    QElapsedTimer t, read;
    for (int p = 0; p < polls; ++p) {
        t.start();
        for (int i = 0; i < ReadsPerPoll; ++i) {
            std::this_thread::sleep_until(Clock::now() + PollPause);
            read.start();
            unexpected += comm.ReadFn3(h, SilentAddress, 4096, 0, true).Ok ? 1 : 0;
            failedReadMs.push_back(double(read.nsecsElapsed()) / 1e6);
        }
        pollMs.push_back(double(t.nsecsElapsed()) / 1e6);
        std::this_thread::sleep_until(Clock::now() + PollPause);
        read.start();
        unexpected += comm.ReadFn3(h, HealthyAddress, 4096, 0, true).Ok ? 0 : 1;
        nextReadMs.push_back(double(read.nsecsElapsed()) / 1e6);
    }
    const qint64 guard = TMoviraComm::lateReplyGuardMs(comm.TimeOuts());
    const double readTotal = (comm.TimeOuts() / 10) * 8.0 + comm.TimeOuts();
    const double unguarded = ReadsPerPoll * (3.0 + FloorMs + readTotal + 3.0);
    std::printf("%d silent polls of %d reads, TimeOuts %d, guard %lld ms, %d unexpected\n", polls,
                ReadsPerPoll, int(comm.TimeOuts()), static_cast<long long>(guard), unexpected);
    print("silent poll", BenchStats(pollMs));
    std::printf("%-34s %9.1f ms (14 x (3 + 8 + read total + 3))\n", "  the same without a guard",
                unguarded);
    print("failed read inside the poll", BenchStats(failedReadMs));
    print("healthy read after the poll", BenchStats(nextReadMs));
    return unexpected;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = argument(args, QStringLiteral("--count"), 1000);
    const bool write = args.contains(QStringLiteral("--write"));
    const int polls = argument(args, QStringLiteral("--silent-polls"), 0);
    const int timeOuts = argument(args, QStringLiteral("--timeout"), 500);

    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("sim.log"));
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(MOVIRA_BIN_DIR "/movira-sim"),
              {QStringLiteral("--frozen"), QStringLiteral("--address"), QStringLiteral("1"),
               QStringLiteral("--address"), QStringLiteral("2"), QStringLiteral("--fault"),
               QStringLiteral("2:silent"), QStringLiteral("--log"), logPath});
    if (!sim.waitForStarted() || !sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "movira-sim did not start\n");
        return 1;
    }
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();

    TMoviraComm comm;
    comm.setRetries(0);
    comm.setTimeOuts(timeOuts);
    const TPortState port = comm.OpenPort(device);
    if (!port.Open) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(device));
        return 1;
    }

    std::vector<double> wall;
    wall.reserve(std::size_t(count));
    int failures = 0;
    const double cpuStart = cpuMs();
    QElapsedTimer t;
    for (int i = 0; i < count; ++i) {
        t.start();
        const TCommResult r = write
                                  ? comm.WriteFn6(port.Handle, HealthyAddress, 4, quint16(i), true)
                                  : comm.ReadFn3(port.Handle, HealthyAddress, 4096, 0, true);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
        failures += r.Ok ? 0 : 1;
    }
    const double cpu = cpuMs() - cpuStart;
    const int silentFailures = polls > 0 ? silentPolls(comm, port.Handle, polls) : 0;
    comm.ClosePort(port.Handle);

    std::vector<double> sleeps;
    for (int i = 0; i < 200; ++i) {
        t.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
        sleeps.push_back(double(t.nsecsElapsed()) / 1e6 - FloorMs);
    }

    sim.terminate();
    sim.waitForFinished();

    const BenchStats s(wall);
    std::printf("%d %s transactions, %d failed\n", count, write ? "WriteFn6" : "ReadFn3", failures);
    print("per transaction", s);
    std::printf("%-34s median %7.3f  p99 %7.3f ms   (targets 0.5 / 2)\n",
                "overhead above the 8 ms floor", s.median() - FloorMs,
                s.percentile(0.99) - FloorMs);
    std::printf("%-34s %7.3f ms per transaction (%.0f ms total)\n", "CPU time of this process",
                cpu / count, cpu);
    print("overshoot of an 8 ms sleep", BenchStats(sleeps));
    // Silent requests have no reply; each reply pairs with the request just before it.
    const auto latencies = simLatencies(logPath);
    if (!latencies.empty()) print("simulator, request to reply", BenchStats(latencies));
    return failures == 0 && silentFailures == 0 ? 0 : 1;
}
