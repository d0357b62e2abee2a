/*
 * Runs movira-sim as a child process and talks to it over two channels. Its standard output
 * carries the device path first and then one answer line per control command, while the received
 * requests are read back from the log file in m_dir. start must succeed before control can be
 * used. The log readers parse the file afresh on each call, so they also work after the process
 * has stopped.
 */
#include "support/sim_process.h"

#include "support/test_paths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

namespace {

QString logPathIn(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("sim.log"));
}

} // namespace

SimProcess::SimProcess() {
    // Standard error goes straight to the test's own, which leaves only the path and the answers
    // to be read from standard output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SimProcess::~SimProcess() {
    // Members are destroyed after this body, so the process has ended before m_dir removes the
    // folder holding its log.
    stop();
}

bool SimProcess::start(const QStringList& args, int timeoutMs) {
    stop();
    m_error.clear();
    m_device.clear();
    m_process.start(binPath(QStringLiteral("movira-sim")),
                    args + QStringList{QStringLiteral("--log"), logPathIn(m_dir)});
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("movira-sim did not start: ") + m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        // waitForReadyRead also returns false when the process ends, so a simulator that exits
        // early does not use up the whole time-out.
        if (deadline.hasExpired() ||
            !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            m_error = QStringLiteral("movira-sim printed no device path (exit code %1)")
                          .arg(m_process.exitCode());
            stop();
            return false;
        }
    }
    m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    return true;
}

void SimProcess::stop() {
    // Makes a second call harmless: start and the destructor call stop whatever the state.
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool SimProcess::isRunning() const {
    return m_process.state() == QProcess::Running;
}

bool SimProcess::control(const QString& command, int timeoutMs) {
    m_process.write(command.toUtf8() + '\n');
    m_process.waitForBytesWritten(timeoutMs);
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() ||
            !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            m_error = QStringLiteral("no answer to '%1'").arg(command);
            return false;
        }
    }
    const QString answer = QString::fromUtf8(m_process.readLine()).trimmed();
    if (answer != QLatin1String("ok")) {
        m_error = answer;
        return false;
    }
    return true;
}

QStringList SimProcess::logLines() const {
    QFile file(logPathIn(m_dir));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A line still being written has no end yet.
    if (!text.endsWith(QLatin1Char('\n')) && !lines.isEmpty()) lines.removeLast();
    return lines;
}

QMap<QString, QString> SimProcess::fields(const QString& line) {
    QMap<QString, QString> out;
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        // "addr=1" gives addr -> 1; a word without '=', such as the leading "rx", or with nothing
        // before it is skipped. Only the first '=' splits.
        if (eq > 0) out.insert(word.left(eq), word.mid(eq + 1));
    }
    return out;
}

QList<SimProcess::Request> SimProcess::requests() const {
    QList<Request> out;
    for (const QString& line : logLines()) {
        if (!line.startsWith(QLatin1String("rx "))) continue;
        const auto f = fields(line);
        Request r;
        // A missing field yields an empty text, which toInt turns into 0.
        r.address = f.value(QStringLiteral("addr")).toInt();
        r.function = f.value(QStringLiteral("fn")).toInt();
        r.reg = f.value(QStringLiteral("reg")).toInt();
        r.value = f.value(QStringLiteral("value")).toInt();
        r.signedValue = f.value(QStringLiteral("signed")).toInt();
        r.crcOk = f.value(QStringLiteral("crc")) == QLatin1String("ok");
        r.reply = f.value(QStringLiteral("reply"));
        r.frame = f.value(QStringLiteral("frame"));
        r.time = f.value(QStringLiteral("t")).toDouble();
        out << r;
    }
    return out;
}

// Counts over the whole log, lines from before the call included: to await a new line when two
// already match, pass count 3. The log is checked before the deadline, so a time-out of 0 still
// looks once.
bool SimProcess::waitForLog(const QString& fragment, int count, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int seen = 0;
        for (const QString& line : logLines())
            seen += line.contains(fragment) ? 1 : 0;
        if (seen >= count) return true;
        if (deadline.hasExpired()) return false;
        QTest::qWait(5);
    }
}
