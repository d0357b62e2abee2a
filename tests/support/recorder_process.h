#pragma once
// RecorderProcess: movira-recorder run by a test as it runs at boot, with
// everything it said on standard error; RecordingFolder: a program folder
// whose Movira.ini records instruments 1 and 2 of movira-sim every second into
// a copy of the template; LiveRecording: the three of them running.
#include "support/sim_process.h"
#include "support/test_files.h"
#include "support/test_paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtDebug>

class RecorderProcess {
public:
    ~RecorderProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    void start(const QStringList& args) {
        m_process.start(binPath(QStringLiteral("movira-recorder")), args);
    }
    QString log() {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }
    // Waits until a line of the log contains fragment.
    bool waitForLine(const QString& fragment, int timeoutMs = 15000) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!log().contains(fragment)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                qWarning().noquote() << "log so far:" << log();
                return log().contains(fragment);
            }
            m_process.waitForReadyRead(50);
        }
        return true;
    }
    // The end awaited (the process ends by itself).
    bool finish(int timeoutMs = 30000) {
        const bool done = m_process.waitForFinished(timeoutMs);
        log();
        return done;
    }
    // SIGTERM, and the end awaited.
    bool stop(int timeoutMs = 30000) {
        m_process.terminate();
        const bool done = m_process.waitForFinished(timeoutMs);
        log();
        return done && m_process.exitCode() == 0;
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QString m_log;
};

struct RecordingFolder {
    QTemporaryDir dir;
    QString database;

    explicit RecordingFolder(const QString& name = QStringLiteral("linea.mdb")) {
        QDir(dir.path()).mkpath(QStringLiteral("MVdatos"));
        database = dir.filePath(name);
        QFile::copy(binPath(QStringLiteral("Modelo.mod")), database);
        QFile(database).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    QString home() const { return dir.path(); }
    // Controllers 1, 2, ... at those addresses, each recording every
    // `every[n - 1]` seconds.
    void writeIni(const QString& port, const QList<int>& every = {1, 1}) const {
        QByteArray ini = "[Puertos]\nPuerto=" + port.toUtf8() +
                         "\n[General]\nTiempoScan=0\ncantidad de aparatos=" +
                         QByteArray::number(every.size() + 1) +
                         "\nSincronismo=0\nPedir_Partida=0\n";
        for (int n = 1; n <= every.size(); ++n)
            ini += QStringLiteral("[Instrumento%1]\nTitulo=Horno %1\nHabilitado=1\nID=%1\n"
                                  "SalvarTabla=1\nBarrido=%2\n")
                       .arg(n)
                       .arg(every[n - 1])
                       .toUtf8();
        writeFile(dir.filePath(QStringLiteral("MVdatos/Movira.ini")), ini);
    }
    QStringList args() const {
        return {QStringLiteral("--home"), home(), QStringLiteral("--database"), database};
    }
};

// movira-sim serving instruments 1 and 2 (1's value fixed at -1234), a folder
// recording them and its recorder, started and past its start line.
struct LiveRecording {
    SimProcess sim;
    RecordingFolder folder;
    RecorderProcess recorder;

    // What went wrong, or nothing once the recorder runs.
    QString start() {
        if (!sim.start({"--frozen", "--address", "1", "--address", "2", "--set", "1:4096=-1234"}))
            return sim.error();
        folder.writeIni(sim.devicePath());
        recorder.start(folder.args());
        if (!recorder.waitForLine(QStringLiteral("En marcha")))
            return QStringLiteral("the recorder did not start:\n") + recorder.log();
        return {};
    }
};
