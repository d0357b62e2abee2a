#pragma once
// SimProcess: runs the instrument simulator movira-sim for a test and talks to
// it. The simulator opens a pseudo-terminal; open devicePath() with
// TMoviraComm::OpenPort like a serial port.
//
//   SimProcess sim;
//   QVERIFY2(sim.start({"--address", "1", "--address", "2:programmer",
//                       "--set", "1:4096=-1234", "--fault", "2:silent"}),
//            qPrintable(sim.error()));
//   TPortState port = comm.OpenPort(sim.devicePath());
//   ...
//   QVERIFY(sim.control("fault 2 none"));  // change faults or pin registers while it runs
//   const auto reqs = sim.requests();      // every request received so far, in order
//   QCOMPARE(reqs.last().reg, 4);
//   QCOMPARE(reqs.last().signedValue, 255);
//
// Arguments are movira-sim's (see movira-sim --help): --address A[:programmer],
// --set A:REG=VALUE (pins a register), --fault A:MODE (silent, badcrc, badfunc,
// badaddr, exception, short, double, delay=MS), --frozen (no process model),
// --tau S, --link PATH. The fixture adds --log itself. The process ends with
// the object.

#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class SimProcess {
public:
    // One "rx" line of the simulator's log: a request as it arrived.
    struct Request {
        int address = 0;
        int function = 0;
        int reg = 0;
        int value = 0;       // the value word, 0..65535
        int signedValue = 0; // the same taken as signed 16-bit
        bool crcOk = false;
        QString reply;     // normal, silent, badcrc, ..., none (no such address), ignored
        QString frame;     // the 8 bytes in upper-case hex, "0103100000004..."
        double time = 0.0; // seconds since the simulator started
    };

    SimProcess();
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts movira-sim and waits for its device path. False with error() set
    // when it does not start.
    bool start(const QStringList& args = {}, int timeoutMs = 10000);
    void stop();
    bool isRunning() const;

    QString devicePath() const { return m_device; }
    QString error() const { return m_error; }

    // Sends one control command ("fault 2 silent", "set 1 4096=25", "ping")
    // and waits for its answer; false (error() set) unless it is "ok".
    bool control(const QString& command, int timeoutMs = 5000);

    // The whole log so far, one entry per line ("rx ...", "tx ...", "drop ...").
    QStringList logLines() const;
    // The "rx" lines, parsed.
    QList<Request> requests() const;
    // Waits (processing events) until at least count log lines contain fragment.
    bool waitForLog(const QString& fragment, int count = 1, int timeoutMs = 5000) const;

    // key=value fields of a log line.
    static QMap<QString, QString> fields(const QString& line);

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    QString m_device;
    QString m_error;
};
