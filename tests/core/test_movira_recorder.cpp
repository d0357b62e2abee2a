// movira-recorder, the program's acquisition without windows, run as it runs
// at boot: the real binary against movira-sim on a pseudo-terminal, recording
// into a copy of the template, asked by movira-cli status and stopped by
// SIGTERM; its health figures scraped over HTTP (and by a real scraper when
// one is installed); and the starts that must fail with a clear message.
#include "storage/database.h"
#include "support/mqtt_subscriber.h"
#include "support/read_only_file.h"
#include "support/recorder_process.h"
#include "support/sim_process.h"
#include "support/test_files.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the real recorder as a child process in a temporary program folder and judges it from
// outside: by its log, the status and reset commands, its HTTP figures, its MQTT messages and the
// rows it leaves in the database. The usual path is to start the simulator, write the settings
// with its device path, start the recorder, wait for a log line, act, stop it with SIGTERM and
// compare. That order matters, since the settings need the device path and the last log line holds
// the row counts that the stored rows are checked against. Tests whose server, broker or tool is
// absent skip themselves.
struct CliRun {
    // Stays -1 when the program did not finish in time, so a comparison with 0, 1 or 2 fails.
    int exitCode = -1;
    // Empty when the output was no JSON object, as with the plain sentences that reset prints.
    QJsonObject json;
    QString err;
    QString out;
};

// movira-cli with args, its output taken as JSON when it is.
CliRun cli(const QStringList& args) {
    QProcess p;
    p.start(binPath(QStringLiteral("movira-cli")), args);
    CliRun r;
    // On a time-out the result still says -1, and the QProcess destructor kills the child.
    if (!p.waitForFinished(15000)) return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    // Text that is no JSON gives a null document, whose object() is empty, so plain output needs
    // no special case.
    r.json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The number travels as text and unchecked, so a test can also ask for an instrument the folder
// does not have.
CliRun reset(const QString& home, const QString& instrument) {
    return cli({QStringLiteral("reset"), QStringLiteral("--instrument"), instrument,
                QStringLiteral("--home"), home});
}

// The lines of a log that contain fragment.
QStringList linesWith(const QString& log, const QString& fragment) {
    // The result has one entry per matching line, so its size counts lines and not occurrences
    // within a line.
    return log.split(QLatin1Char('\n')).filter(fragment);
}

// Asks for the status in its JSON form. The tests rely on code 0 when a recorder answers, and on
// code 1 with an empty object when none does.
CliRun status(const QString& home) {
    QProcess p;
    p.start(binPath(QStringLiteral("movira-cli")),
            {QStringLiteral("status"), QStringLiteral("--home"), home});
    CliRun r;
    if (!p.waitForFinished(15000)) return r;
    r.exitCode = p.exitCode();
    r.json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Finds the entry by its n field and not by its place in the array. A number that is not there
// gives an empty object, whose fields read as an empty text, false or 0.
QJsonObject instrument(const QJsonObject& status, int n) {
    for (const QJsonValue& v : status[QStringLiteral("instruments")].toArray())
        if (v[QStringLiteral("n")].toInt() == n) return v.toObject();
    return {};
}

// The same question with --text, for the lines meant for people. On a time-out text keeps what it
// held before.
CliRun statusText(const QString& home, QString& text) {
    QProcess p;
    p.start(binPath(QStringLiteral("movira-cli")),
            {QStringLiteral("status"), QStringLiteral("--home"), home, QStringLiteral("--text")});
    CliRun r;
    if (!p.waitForFinished(15000)) return r;
    r.exitCode = p.exitCode();
    text = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A port nobody listens on at the moment.
quint16 freePort() {
    // Listening on port 0 makes the system choose a port. The probe closes when the function
    // returns, so the port is free but not reserved, and the caller should use it soon.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Sends request to the metrics server and reads until it closes.
QByteArray exchange(quint16 port, const QByteArray& request, int timeoutMs = 5000) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeoutMs)) return {};
    socket.write(request);
    QByteArray answer;
    // One deadline covers the whole answer, while the waits inside the loop are short, so a closed
    // connection is noticed within about 50 ms.
    const QDeadlineTimer deadline(timeoutMs);
    // The server's closing is what ends the answer. If it kept the connection open, the call would
    // last the full time-out and return what had arrived by then.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(50);
        answer += socket.readAll();
    }
    // Bytes that came together with the close are still in the socket's buffer and would be lost
    // without this last read.
    return answer + socket.readAll();
}

struct HttpAnswer {
    // Stays 0 when no complete HTTP/1.1 answer came, which no expected status equals.
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// Splits an answer at its first blank line. Without one the answer is incomplete and everything
// stays empty.
HttpAnswer httpAnswer(const QByteArray& raw) {
    HttpAnswer a;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0) return a;
    a.head = raw.left(end);
    a.body = raw.mid(end + 4);
    // The status line is cut at its spaces: "HTTP/1.1 404 Not Found" gives "404" as its second
    // word.
    const QList<QByteArray> first = a.head.left(a.head.indexOf("\r\n")).split(' ');
    if (first.size() >= 2 && first[0] == "HTTP/1.1") a.status = first[1].toInt();
    return a;
}

// Opens a new connection for each scrape, because exchange() reads until the server closes the old
// one.
HttpAnswer scrape(quint16 port) {
    return httpAnswer(exchange(port, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
}

// The value of the sample that starts with series ("name{labels}"); NaN when absent.
double sample(const QByteArray& text, const QByteArray& series) {
    // The space added after the series makes the match exact: without it a name would also match a
    // longer one that begins the same way.
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(series + ' ')) return line.mid(series.size() + 1).toDouble();
    // Comparisons with NaN by < or > are false, so a series missing from the text fails such a
    // check and can't pass as zero.
    return std::nan("");
}

// For instrument 2 this gives name{instrument="2"}, the form that sample() looks for at the start
// of a line.
QByteArray instrumentSeries(const char* name, int n) {
    return QByteArray(name) + "{instrument=\"" + QByteArray::number(n) + "\"}";
}

// A program folder with its Movira.ini: three controllers on the simulator,
// 1 recording every second, 3 every three seconds, 2 every second.
struct Folder : RecordingFolder {
    Folder() : RecordingFolder(QStringLiteral("rec.mdb")) {}
    // The list holds the recording intervals in seconds, in the order of the instruments. The
    // base's function must be named in full, since this one hides it. It is a separate step from
    // the constructor because the device path is known only once the simulator runs, and because
    // some tests want a folder without settings.
    void writeIni(const QString& port) const { RecordingFolder::writeIni(port, {1, 1, 3}); }
};

// Instrument n's stored rows: when each was read and its measured value.
struct StoredRows {
    // Two parallel lists: the same index in times and values belongs to the same row, so they must
    // grow together.
    QList<QDateTime> times;
    QStringList values;
    // The rows read at or after from.
    StoredRows since(const QDateTime& from) const {
        // A row exactly at from is kept. Stored times are whole seconds, so callers choose a whole
        // second or allow for the lost fraction.
        StoredRows later;
        for (qsizetype i = 0; i < times.size(); ++i) {
            if (times[i] < from) continue;
            later.times << times[i];
            later.values << values[i];
        }
        return later;
    }
    // Seconds between consecutive rows.
    QList<qint64> gaps() const {
        // Rows at seconds 1, 2 and 4 give the gaps 1 and 2. Fewer than two rows give none, and a
        // loop over the gaps would then check nothing, which is why the number of rows is checked
        // as well.
        QList<qint64> result;
        for (qsizetype i = 1; i < times.size(); ++i)
            result << times[i - 1].secsTo(times[i]);
        return result;
    }
};

// The journal's events of one kind for instrument n, their texts in order.
QStringList journalTexts(const QString& path, int n, const QString& kind) {
    TDatabase db;
    db.open(path);
    // Both values are put into the statement's text, so kind has to be a plain word without
    // quotes. Ordering by Id gives the texts in the order of their entry.
    QSqlQuery q = db.exec(QStringLiteral("SELECT Texto FROM Eventos WHERE Instrumento = %1 AND "
                                         "Tipo = '%2' ORDER BY Id")
                              .arg(n)
                              .arg(kind));
    QStringList texts;
    while (q.next())
        texts << q.value(0).toString();
    return texts;
}

// Reads through the program's own database class, so path can be a file or a server address with a
// station.
StoredRows storedRows(const QString& path, int n) {
    TDatabase db;
    db.open(path);
    StoredRows rows;
    // Ordered by Id and not by time, so that a row stored out of turn shows up as a gap that is
    // zero or negative.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT Fecha, Hora, Valor_medido FROM Instrumento%1 ORDER BY Id").arg(n));
    while (q.next()) {
        // Date and time are two columns; they are joined with a space to be read as one moment, to
        // the whole second.
        rows.times << QDateTime::fromString(q.value(0).toString() + QLatin1Char(' ') +
                                                q.value(1).toString(),
                                            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Kept as text, because a failed reading is stored as "Err" beside values such as
        // "-123.4".
        rows.values << q.value(2).toString();
    }
    return rows;
}

// A statement run on the test server as its owner (not through TDatabase,
// whose open makes a missing table again): the first column of its first row,
// -1 when it fails.
qint64 serverQuery(const QString& sql) {
    const QUrl url(qEnvironmentVariable("MOVIRA_PG_TEST"));
    const QString name = QStringLiteral("recorder-test-admin");
    // -1 covers both a refused connection and a failed statement. A statement without a result
    // row, such as ALTER TABLE, gives 0, so callers check for >= 0.
    qint64 value = -1;
    {
        // The inner block ends the life of the connection object and its query before
        // removeDatabase() is called. Qt warns that a connection is still in use when one of them
        // is left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        // 5432 is PostgreSQL's standard port, used when the address names none.
        db.setPort(url.port(5432));
        db.setUserName(url.userName());
        // The path of a URL starts with a slash, which is not part of the database's name.
        db.setDatabaseName(url.path().mid(1));
        if (db.open()) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                qWarning().noquote() << sql << q.lastError().text();
            else
                value = q.next() ? q.value(0).toLongLong() : 0;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

} // namespace

// Qt Test runs the private slots, and takes those ending in _data as the rows for the slot of the
// same name. The class has no data members: a test makes its own folder and processes, so it can
// also be run alone.
class TestMoviraRecorder : public QObject {
    Q_OBJECT

private:
    // Kept out of the slots so that Qt Test does not run it as a test. A failed check here returns
    // only from this helper; the failure is recorded and the calling test goes on.
    static void serverScript(const QString& what) {
        QCOMPARE(QProcess::execute(sourcePath(QStringLiteral("scripts/pg-test-server.sh")),
                                   {what, qEnvironmentVariable("MOVIRA_PG_DIR")}),
                 0);
    }

private Q_SLOTS:
    // Follows one recorder from start to stop with three kinds of instrument: one that answers,
    // one that latches and one that fails in part. The live picture from status is checked first,
    // then the stored rows once the process has ended.
    void recordsOnTheScheduleAnswersStatusAndStopsOnSigterm() {
        SimProcess sim;
        // 1 answers; 2 sends damaged replies, so its first poll latches the
        // fault; 3 fails one read until the fault is cleared.
        QVERIFY2(
            sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3", "--set",
                       "1:4096=-1234", "--set", "1:16440=1", "--set", "3:4096=250", "--set",
                       "3:16440=0", "--fault", "2:badcrc", "--fault", "3:badcrc,reg=4120"}),
            qPrintable(sim.error()));
        Folder folder;
        // The device path exists only after the simulator has started, so the settings are written
        // here and not earlier.
        folder.writeIni(sim.devicePath());

        RecorderProcess recorder;
        recorder.start(folder.args());
        QVERIFY(recorder.waitForLine(QStringLiteral("En marcha: puerto ") + sim.devicePath()));
        QVERIFY(recorder.log().contains(folder.database));
        QVERIFY(recorder.log().contains(QStringLiteral("1 «Horno 1» dirección 1 graba cada 1 s")));
        QVERIFY(recorder.log().contains(QStringLiteral("3 «Horno 3» dirección 3 graba cada 3 s")));
        // Both lines have to be there before status is asked, otherwise the values of 2 and 3
        // could still be those from before their first poll.
        QVERIFY(recorder.waitForLine(QStringLiteral("Instrumento 2: en falla (7 lecturas")));
        QVERIFY(recorder.waitForLine(QStringLiteral("Instrumento 3: 1 lectura fallida")));

        // A second recorder for the same folder refuses to start.
        {
            // The inner block lets the refused process end completely before the first one is
            // asked for its status.
            RecorderProcess second;
            second.start(folder.args());
            QVERIFY(second.finish());
            QCOMPARE(second.process().exitCode(), 1);
            QVERIFY2(second.log().contains(QStringLiteral("Ya hay un registrador en marcha")),
                     qPrintable(second.log()));
        }

        CliRun r = status(folder.home());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.json[QStringLiteral("running")].toBool(), true);
        QCOMPARE(r.json[QStringLiteral("online")].toBool(), true);
        QCOMPARE(r.json[QStringLiteral("database")].toString(), folder.database);
        QCOMPARE(r.json[QStringLiteral("instruments")].toArray().size(), 3);
        const QJsonObject one = instrument(r.json, 1);
        QCOMPARE(one[QStringLiteral("title")].toString(), QStringLiteral("Horno 1"));
        // Register 4096 holds -1234 and register 16440 holds 1, the number of decimals, which
        // gives -123.4. Instrument 3 has 0 decimals, so its 250 stays 250.
        QCOMPARE(one[QStringLiteral("VM")].toString(), QStringLiteral("-123.4"));
        QCOMPARE(one[QStringLiteral("EnFalla")].toBool(), false);
        QVERIFY(one[QStringLiteral("rows")].toInt() >= 1);
        QCOMPARE(instrument(r.json, 2)[QStringLiteral("EnFalla")].toBool(), true);
        QCOMPARE(instrument(r.json, 2)[QStringLiteral("VM")].toString(), QStringLiteral("Err"));
        QCOMPARE(instrument(r.json, 3)[QStringLiteral("VM")].toString(), QStringLiteral("250"));
        // The simulated fault of 3 covers register 4120 alone, so AL1 fails while the measured
        // value is read. One failed read in a poll must not latch the instrument.
        QCOMPARE(instrument(r.json, 3)[QStringLiteral("AL1")].toString(), QStringLiteral("Err"));
        QCOMPARE(instrument(r.json, 3)[QStringLiteral("EnFalla")].toBool(), false);

        // The socket is the user's own.
        const QString socket = r.json[QStringLiteral("socket")].toString();
        QVERIFY(!socket.isEmpty());
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(socket).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        // The mask removes the file type bits and leaves the permissions: reading and writing for
        // the owner, nothing for the group or others.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));

        QVERIFY(sim.control(QStringLiteral("fault 3 none")));
        QVERIFY(recorder.waitForLine(QStringLiteral("Instrumento 3: responde de nuevo")));
        r = status(folder.home());
        QCOMPARE(instrument(r.json, 3)[QStringLiteral("AL1")].toString(), QStringLiteral("50"));
        // From here every poll is quick; a failing read costs a time-out and
        // the quiet wait after it, which hold back the other instruments too.
        const QDateTime quick =
            QDateTime::fromString(instrument(r.json, 3)[QStringLiteral("time")].toString(),
                                  QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                .addSecs(1);
        // A time that could not be parsed would give since() no usable starting point, so it is
        // checked before the long wait. The added second moves the start past the poll that status
        // has just shown.
        QVERIFY(quick.isValid());
        // Seven seconds give about seven rows of instrument 1 and two of instrument 3, enough for
        // the lower limits of 5 and 2 checked below.
        QTest::qWait(7000);

        recorder.process().terminate(); // SIGTERM
        QVERIFY(recorder.finish());
        QCOMPARE(recorder.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(recorder.process().exitCode(), 0);
        // The last log line has the total first and then the count of each instrument, so
        // instrument 1 is capture 2, instrument 2 is capture 3 and instrument 3 is capture 4.
        const QRegularExpressionMatch stopped =
            QRegularExpression(QStringLiteral("Detenido: (\\d+) filas grabadas \\(1: (\\d+), 2: "
                                              "(\\d+), 3: (\\d+)\\)"))
                .match(recorder.log());
        QVERIFY2(stopped.hasMatch(), qPrintable(recorder.log()));
        // An orderly stop removes the socket file. A killed recorder leaves it, which another test
        // covers.
        QVERIFY(!QFile::exists(socket));
        // Nothing reaches the line after the stop.
        const auto requests = sim.requests().size();
        // A poll still under way would send something within this pause, and the count would
        // differ.
        QTest::qWait(300);
        QCOMPARE(sim.requests().size(), requests);

        // Every row the recorder counted is in the file, on its schedule.
        const StoredRows rows1 = storedRows(folder.database, 1);
        const StoredRows rows2 = storedRows(folder.database, 2);
        const StoredRows rows3 = storedRows(folder.database, 3);
        QCOMPARE(rows1.times.size(), stopped.captured(2).toInt());
        QCOMPARE(rows2.times.size(), stopped.captured(3).toInt());
        QCOMPARE(rows3.times.size(), stopped.captured(4).toInt());
        // Status was asked early in the run, so its count is a lower limit for the final one.
        QVERIFY(rows1.times.size() >= one[QStringLiteral("rows")].toInt());
        for (const QString& v : rows1.values)
            QCOMPARE(v, QStringLiteral("-123.4"));
        // The first poll of the run records every instrument; a latched one
        // is polled no more, so nothing after that.
        QCOMPARE(rows2.values, QStringList{QStringLiteral("Err")});
        // Once every poll is quick: 1 every second, 3 every three seconds.
        const StoredRows quick1 = rows1.since(quick);
        const StoredRows quick3 = rows3.since(quick);
        QVERIFY2(quick1.times.size() >= 5, qPrintable(QString::number(quick1.times.size())));
        QVERIFY2(quick3.times.size() >= 2, qPrintable(QString::number(quick3.times.size())));
        // Times lose their fraction when stored: rows read at 10.95 and 12.01 are little more than
        // a second apart but give a gap of 2. A gap of 0 would mean two rows in one second.
        for (qint64 gap : quick1.gaps())
            QVERIFY2(gap >= 1 && gap <= 2, qPrintable(QString::number(gap)));
        // The same rounding allows one second either way around the interval of 3.
        for (qint64 gap : quick3.gaps())
            QVERIFY2(gap >= 2 && gap <= 4, qPrintable(QString::number(gap)));
        // Compares the two rates within one run: with 7 and 2 rows the condition is 7 > 2, with 7
        // and 3 rows it is 7 > 4. It would fail if both instruments were recorded at the same
        // pace.
        QVERIFY(quick1.times.size() > 2 * quick3.times.size() - 2);
    }

    // A station on a PostgreSQL server (started by scripts/pg-test-server.sh):
    // the rows of an outage wait in the spool beside the configuration, the
    // log says so, and the server ends up with every row counted, once.
    void aStationOnAServerKeepsEveryRowThroughARestart() {
        // The test needs two settings: the server's address to connect to, and the server's
        // directory for the script that pauses and resumes it.
        const QString server = qEnvironmentVariable("MOVIRA_PG_TEST");
        if (server.isEmpty() || qEnvironmentVariableIsEmpty("MOVIRA_PG_DIR"))
            QSKIP("no PostgreSQL test server (scripts/pg-test-server.sh start)");
        SimProcess sim;
        QVERIFY2(sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3"}),
                 qPrintable(sim.error()));
        Folder folder;
        folder.writeIni(sim.devicePath());
        // The process number keeps this run's rows apart from those of other runs on the same
        // server.
        const QString station =
            QStringLiteral("recorder_%1").arg(QCoreApplication::applicationPid());
        // A server address takes the place of the file path. It has to be set before folder.args()
        // is called, which passes the database on to the recorder.
        folder.database = server + QStringLiteral("?station=") + station;

        const quint16 port = freePort();
        RecorderProcess recorder;
        recorder.start(folder.args() << QStringLiteral("--metrics") << QString::number(port));
        QVERIFY(recorder.waitForLine(QStringLiteral("En marcha")));
        // A few seconds of normal recording come first, so that the zero below is that of a
        // working station and not of one that has stored nothing yet.
        QTest::qWait(3000);
        // The rows waiting in the spool, as a scraper sees them.
        const QRegularExpression spoolLine(
            QStringLiteral("^movira_database_spool_rows\\{station=\"%1\",database=\"[^\"]*\"\\} "
                           "(\\d+)$")
                .arg(station),
            QRegularExpression::MultilineOption);
        // Returns -1 when the scrape failed or the line is missing, so that "no figure" can't be
        // mistaken for an empty spool.
        const auto spooled = [&] {
            const QRegularExpressionMatch m =
                spoolLine.match(QString::fromUtf8(scrape(port).body));
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        QCOMPARE(spooled(), 0);
        serverScript(QStringLiteral("pause"));
        // The largest depth seen is kept, because a single look could come before the first row is
        // held back.
        int mostSpooled = 0;
        for (const QDeadlineTimer paused(4000); !paused.hasExpired(); QTest::qWait(250))
            mostSpooled = std::max(mostSpooled, spooled());
        // The server is resumed before the depth is judged, so a failed check doesn't leave it
        // paused for the tests that follow.
        serverScript(QStringLiteral("resume"));
        // The recorder writes this line when it has sent the waiting rows on. The long limit
        // leaves time for it to notice that the server is back.
        QVERIFY(recorder.waitForLine(QStringLiteral("reenviadas"), 30000));
        QVERIFY2(mostSpooled > 0, qPrintable(recorder.log()));
        // Checks the figure again and again for up to 10 s, since rows read in the meantime can
        // pass through the spool too.
        QTRY_COMPARE_WITH_TIMEOUT(spooled(), 0, 10000);
        QVERIFY2(recorder.log().contains(QStringLiteral("las filas se guardan en ")),
                 qPrintable(recorder.log()));
        // The driver's own warnings of the outage are one line of ours, never raw.
        const QStringList raw =
            recorder.log().split(QLatin1Char('\n')).filter(QRegularExpression(
                QStringLiteral("^(Unable to free statement|QPSQLDriver::|QSqlQuery::)")));
        QVERIFY2(raw.isEmpty(), qPrintable(raw.join(QLatin1Char('\n'))));
        // The driver's warnings may be summed up once or not occur at all, so no more than one
        // such line is allowed.
        QVERIFY2(recorder.log().count(QStringLiteral("Avisos del controlador")) <= 1,
                 qPrintable(recorder.log()));
        // The spool's file name is made from the station, so stations that share a configuration
        // folder don't share a spool.
        QVERIFY(QFile::exists(
            QDir(folder.home())
                .filePath(QStringLiteral("MVdatos/spool-") + station + QStringLiteral(".db"))));
        // Leaves time for rows stored after the outage, so the final count covers the time before,
        // during and after it.
        QTest::qWait(1500);
        recorder.process().terminate();
        QVERIFY(recorder.finish());
        QCOMPARE(recorder.process().exitCode(), 0);
        const QRegularExpressionMatch stopped =
            QRegularExpression(QStringLiteral("Detenido: \\d+ filas grabadas \\(1: (\\d+), 2: "
                                              "(\\d+), 3: (\\d+)\\)"))
                .match(recorder.log());
        QVERIFY2(stopped.hasMatch(), qPrintable(recorder.log()));
        // The total is not captured here, so capture n belongs to instrument n.
        for (int n = 1; n <= 3; ++n) {
            const StoredRows rows = storedRows(folder.database, n);
            QCOMPARE(rows.times.size(), stopped.captured(n).toInt());
            // An instrument is recorded at most once a second, so two rows with the same time
            // would be one row sent twice. Equal counts rule out a lost row, and distinct times
            // rule out a repeated one.
            const QSet<QDateTime> distinct(rows.times.begin(), rows.times.end());
            QCOMPARE(distinct.size(), rows.times.size());
        }
    }

    // One instrument's table renamed away on the server for a while: the
    // other instruments' rows go on reaching it, movira-cli status counts the
    // table and its rows held back, and once the table is back they arrive,
    // each once and in order. The log says so once when it starts and once
    // when it ends, and the driver's own warnings never reach it raw.
    void aMissingTableHoldsBackOnlyItsOwnRows() {
        const QString server = qEnvironmentVariable("MOVIRA_PG_TEST");
        if (server.isEmpty())
            QSKIP("no PostgreSQL test server (scripts/pg-test-server.sh start)");
        SimProcess sim;
        QVERIFY2(sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3"}),
                 qPrintable(sim.error()));
        Folder folder;
        folder.writeIni(sim.devicePath());
        const QString station =
            QStringLiteral("recorder_tabla_%1").arg(QCoreApplication::applicationPid());
        // The station's name is also the name of its schema. A schema left by an earlier process
        // with the same number would spoil the counts, and IF EXISTS lets the statement succeed
        // when there is none.
        QVERIFY(serverQuery(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(station)) >= 0);
        folder.database = server + QStringLiteral("?station=") + station;
        // Counts on a separate connection, so the look from outside does not touch the recorder's
        // own. A table that is away gives -1.
        const auto rowsOf = [&](const char* table) {
            return serverQuery(
                QStringLiteral("SELECT count(*) FROM %1.%2").arg(station, QLatin1String(table)));
        };

        RecorderProcess recorder;
        recorder.start(folder.args());
        QVERIFY(recorder.waitForLine(QStringLiteral("En marcha")));
        QTest::qWait(3000);
        // Renaming keeps the rows already stored and lets them be counted under the other name
        // while the recorder misses the table.
        QVERIFY(serverQuery(QStringLiteral("ALTER TABLE %1.instrumento2 RENAME TO instrumento2_fuera")
                                .arg(station)) >= 0);
        // The counts are taken only after the recorder has noticed the loss, so both starting
        // values belong to the time without the table.
        QVERIFY(recorder.waitForLine(QStringLiteral("Falta una tabla")));
        const qint64 before = rowsOf("instrumento1");
        const qint64 away = rowsOf("instrumento2_fuera");
        // Four seconds bring about four rows of instrument 1. The check asks for two, which leaves
        // room for slow polls.
        QTest::qWait(4000);
        // Instrument 1's rows reach the server while instrument 2's table is away.
        QVERIFY2(rowsOf("instrumento1") >= before + 2, qPrintable(recorder.log()));
        // Rows of instrument 2 must not find their way into the renamed table.
        QCOMPARE(rowsOf("instrumento2_fuera"), away);
        const CliRun during = status(folder.home());
        QCOMPARE(during.exitCode, 0);
        const QJsonObject health = during.json[QStringLiteral("health")].toObject();
        QCOMPARE(health[QStringLiteral("blockedTables")].toInt(), 1);
        // Instrument 2 is recorded every second and its table has been away for over four, so at
        // least three rows must be waiting.
        QVERIFY(health[QStringLiteral("heldRows")].toInt() >= 3);
        QString text;
        QCOMPARE(statusText(folder.home(), text).exitCode, 0);
        QVERIFY2(text.contains(QStringLiteral("Tablas que no se pueden grabar: 1 (Instrumento2)")),
                 qPrintable(text));
        QVERIFY(serverQuery(QStringLiteral("ALTER TABLE %1.instrumento2_fuera RENAME TO instrumento2")
                                .arg(station)) >= 0);
        // Matches the beginning of the sentence only, since the rest of it contains the database's
        // name.
        QVERIFY(recorder.waitForLine(QStringLiteral("La tabla Instrumento2 de "), 15000));
        // Runs the status command again on each try until the spool is empty. Renaming the table
        // back only makes the sending possible; the rows arrive a little later.
        QTRY_VERIFY_WITH_TIMEOUT(status(folder.home())
                                         .json[QStringLiteral("health")]
                                         .toObject()[QStringLiteral("spoolDepth")]
                                         .toInt() == 0,
                                 15000);
        QTest::qWait(1500);
        recorder.process().terminate();
        QVERIFY(recorder.finish());
        QCOMPARE(recorder.process().exitCode(), 0);
        const QString log = recorder.log();
        const QRegularExpressionMatch stopped =
            QRegularExpression(QStringLiteral("Detenido: \\d+ filas grabadas \\(1: (\\d+), 2: "
                                              "(\\d+), 3: (\\d+)\\)"))
                .match(log);
        QVERIFY2(stopped.hasMatch(), qPrintable(log));
        for (int n = 1; n <= 3; ++n) {
            const StoredRows rows = storedRows(folder.database, n);
            QCOMPARE(rows.times.size(), stopped.captured(n).toInt());
            const QSet<QDateTime> distinct(rows.times.begin(), rows.times.end());
            QCOMPARE(distinct.size(), rows.times.size());
            // Strictly rising times in the order of Id mean that the rows held back were stored
            // before the newer ones of the same instrument, and that none came twice.
            for (const qint64 gap : rows.gaps())
                QVERIFY2(gap > 0, qPrintable(QString::number(n)));
        }
        QVERIFY2(log.count(QStringLiteral("Falta una tabla")) == 1, qPrintable(log));
        QVERIFY2(log.count(QStringLiteral("La tabla Instrumento2 de ")) == 1, qPrintable(log));
        // Only one table was away, not the server or an instrument, so the log must not speak of
        // something that answers again or of rows sent on after an outage.
        QVERIFY2(!log.contains(QStringLiteral("responde de nuevo")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("reenviadas")), qPrintable(log));
        const QStringList raw = log.split(QLatin1Char('\n')).filter(QRegularExpression(
            QStringLiteral("^(Unable to free statement|QPSQLDriver::|QSqlQuery::)")));
        QVERIFY2(raw.isEmpty(), qPrintable(raw.join(QLatin1Char('\n'))));
    }

    // A recorder that dies without cleaning up leaves its socket file behind. The next start must
    // take over that path and not mistake the file for a recorder that is running.
    void aRecorderKilledOutrightLeavesNothingThatStopsTheNext() {
        SimProcess sim;
        QVERIFY2(sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3"}),
                 qPrintable(sim.error()));
        Folder folder;
        folder.writeIni(sim.devicePath());
        QString socket;
        {
            RecorderProcess killed;
            killed.start(folder.args());
            QVERIFY(killed.waitForLine(QStringLiteral("En marcha")));
            // The path has to be asked for while the process lives, because nobody can answer
            // afterwards.
            socket = status(folder.home()).json[QStringLiteral("socket")].toString();
            killed.process().kill(); // SIGKILL: no stop, the socket file stays
            QVERIFY(killed.finish());
        }
        // Confirms that the situation to be tested is really there: without the leftover file, the
        // second start would prove nothing.
        QVERIFY(QFile::exists(socket));
        RecorderProcess next;
        next.start(folder.args());
        QVERIFY(next.waitForLine(QStringLiteral("En marcha")));
        const CliRun r = status(folder.home());
        QCOMPARE(r.exitCode, 0);
        // The same folder must lead to the same path, otherwise movira-cli would look for the new
        // recorder in the wrong place.
        QCOMPARE(r.json[QStringLiteral("socket")].toString(), socket);
        next.process().terminate();
        QVERIFY(next.finish());
        QCOMPARE(next.process().exitCode(), 0);
    }

    // --mqtt publishes what the recorder reads and stores: the subscriber
    // sees the stored rows exactly as they are in the database, the readings
    // and the journal's events; killed outright, the broker says offline.
    void publishesOnMqttWithTheOption() {
        // An unset variable and one that is no number both read as 0, which is no usable port, so
        // the test is skipped.
        const int port = qEnvironmentVariableIntValue("MOVIRA_MQTT_PORT");
        if (port == 0) QSKIP("no MQTT test broker (scripts/mqtt-test-server.sh start)");
        SimProcess sim;
        QVERIFY2(sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3",
                            "--set", "1:4096=-1234", "--set", "1:16440=1"}),
                 qPrintable(sim.error()));
        Folder folder;
        folder.writeIni(sim.devicePath());
        const QString station = QStringLiteral("rec-%1").arg(QCoreApplication::applicationPid());
        QFile ini(folder.dir.filePath(QStringLiteral("MVdatos/Movira.ini")));
        // Opened for appending, so the settings written by writeIni() stay in front of the new
        // section.
        QVERIFY(ini.open(QIODevice::Append));
        // Publishing is switched off in the settings, so the messages below can only come from the
        // --mqtt option. Prefix and station are still taken from here.
        ini.write("[MQTT]\nHabilitado=0\nPrefijo=prueba\nEstacion=" + station.toUtf8() + "\n");
        ini.close();
        const QString base = QStringLiteral("prueba/") + station;
        // The subscriber is connected before the recorder starts, because the comparison at the
        // end begins with the first stored row and a missed message would shift it. The topic
        // ending in # takes in all levels below the station.
        MqttSubscriber sub(port, base + QStringLiteral("/#"));
        QVERIFY(sub.waitConnected());

        RecorderProcess recorder;
        recorder.start(folder.args() + QStringList{QStringLiteral("--mqtt"),
                                                   QStringLiteral("127.0.0.1:%1").arg(port)});
        QVERIFY(recorder.waitForLine(QStringLiteral("MQTT: conectado a 127.0.0.1:%1").arg(port)));
        const QString rowTopic = base + QStringLiteral("/1/registro");
        // The function given to waitFor() ignores its argument and asks the subscriber for one
        // topic, as messages of other topics arrive in between.
        QVERIFY(sub.waitFor([&](const auto&) { return sub.on(rowTopic).size() >= 3; }));
        QVERIFY(sub.waitFor(
            [&](const auto&) { return !sub.on(base + QStringLiteral("/eventos")).isEmpty(); }));
        const auto readings = sub.on(base + QStringLiteral("/1/lectura"));
        QVERIFY(!readings.isEmpty());
        const QJsonObject lectura = readings.last().json();
        QCOMPARE(lectura[QStringLiteral("nombre")].toString(), QStringLiteral("Horno 1"));
        // The value is published as a JSON number with its decimal applied, not as the text that
        // status shows.
        QCOMPARE(lectura[QStringLiteral("lecturas")][QStringLiteral("VM")][QStringLiteral("valor")]
                     .toDouble(),
                 -123.4);
        QCOMPARE(status(folder.home()).json[QStringLiteral("mqtt")][QStringLiteral("connected")]
                     .toBool(),
                 true);

        recorder.process().kill(); // SIGKILL: the broker's last will says offline
        QVERIFY(recorder.finish());
        // The broker sends the last will by itself when a client vanishes without taking its
        // leave. The last state has to be "offline", since "online" or the like may have come
        // before it.
        QVERIFY(sub.waitFor([&](const auto&) {
            const auto states = sub.on(base + QStringLiteral("/estado"));
            return !states.isEmpty() && states.last().payload == "offline";
        }));
        // Every row published is a stored row, in the order stored.
        const StoredRows stored = storedRows(folder.database, 1);
        // Both sides are brought to the same "date time value" text, so one comparison covers
        // content, order and number.
        QStringList published, inDatabase;
        for (const auto& m : sub.on(rowTopic)) {
            const QJsonObject fila = m.json()[QStringLiteral("fila")].toObject();
            published << fila[QStringLiteral("Fecha")].toString() + QLatin1Char(' ') +
                             fila[QStringLiteral("Hora")].toString() + QLatin1Char(' ') +
                             fila[QStringLiteral("Valor_medido")].toString();
        }
        for (qsizetype i = 0; i < stored.times.size(); ++i)
            inDatabase << stored.times[i].toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                              QLatin1Char(' ') + stored.values[i];
        // An empty list would be the beginning of any other and pass the comparison below, so a
        // minimum is asked for first.
        QVERIFY(published.size() >= 3);
        // Only the beginning of the stored rows is compared: the kill can fall between storing a
        // row and publishing it, so the database may hold more rows than were published.
        QCOMPARE(published, inDatabase.mid(0, published.size()));
    }

    // The first column is a keyword that the test turns into one fault. Code 1 stands for
    // something the recorder needs but can't use, and 2 for wrong arguments.
    void startsThatCannotRecordEndWithAMessage_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no Movira.ini") << "ini" << 1 << "No existe el archivo de configuración";
        QTest::newRow("port that does not exist")
            << "port" << 1 << "No se pudo abrir el puerto de comunicaciones";
        QTest::newRow("database that does not exist")
            << "missing database" << 1 << "No se pudo abrir la base de datos";
        QTest::newRow("database that is no database")
            << "text database" << 1 << "No se pudo abrir la base de datos";
        QTest::newRow("database that cannot be written")
            << "read-only database" << 1 << "No se puede grabar en la base de datos";
        QTest::newRow("no --database") << "no database option" << 2 << "--database is required";
        QTest::newRow("unknown option") << "unknown option" << 2 << "usage: movira-recorder";
    }

    void startsThatCannotRecordEndWithAMessage() {
        QFETCH(QString, what);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        Folder folder;
        // The port does not exist in any of the rows, so the database rows also show that the
        // database's message comes out even though the port would fail too.
        const QString port = folder.dir.filePath(QStringLiteral("no-such-tty"));
        // The settings are left out in one row only; elsewhere they are complete, so that the
        // fault named by the row is the one reported.
        if (what != QLatin1String("ini")) folder.writeIni(port);
        QStringList args = folder.args();
        // The database path is the last argument that folder.args() gives, so replacing it is
        // enough.
        if (what == QLatin1String("missing database"))
            args.last() = folder.dir.filePath(QStringLiteral("none.mdb"));
        if (what == QLatin1String("text database")) {
            writeFile(folder.database, "no es una base de datos\n");
        }
        // Declared outside the if so that the protection lasts until the end of the test and so
        // covers the recorder's run.
        std::optional<ReadOnlyFile> readOnly;
        if (what == QLatin1String("read-only database")) {
            readOnly.emplace(folder.database);
            if (!readOnly->ok()) QSKIP("no way to make a file read-only here");
        }
        // Keeps the first two arguments, which drops the database option together with its path.
        if (what == QLatin1String("no database option")) args = args.mid(0, 2);
        if (what == QLatin1String("unknown option")) args << QStringLiteral("--bogus");

        RecorderProcess recorder;
        recorder.start(args);
        // The process has to end by itself; nothing here stops it.
        QVERIFY(recorder.finish());
        QCOMPARE(recorder.process().exitCode(), exitCode);
        QVERIFY2(recorder.log().contains(message), qPrintable(recorder.log()));
        // The message must name the port from the settings, so that the user can see which one was
        // meant.
        if (what == QLatin1String("port")) QVERIFY(recorder.log().contains(port));
        // Nobody answers status afterwards.
        if (exitCode == 1) QCOMPARE(status(folder.home()).exitCode, 1);
    }

    // Takes two scrapes some seconds apart and checks that counters grow and states fit the three
    // simulated instruments. The same figures are then looked for in both forms of movira-cli
    // status, and the text goes to a checker if one is there.
    void servesItsHealthFiguresToAScraper() {
        SimProcess sim;
        // As above: 1 answers, 2 latches at its first poll, 3 fails one read a poll.
        QVERIFY2(sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3",
                            "--set", "1:4096=-1234", "--set", "1:16440=1", "--set",
                            "3:4096=250", "--set", "3:16440=0", "--fault", "2:badcrc",
                            "--fault", "3:badcrc,reg=4120"}),
                 qPrintable(sim.error()));
        Folder folder;
        folder.writeIni(sim.devicePath());
        const quint16 port = freePort();
        RecorderProcess recorder;
        // Only a port: the loopback address.
        recorder.start(folder.args() << QStringLiteral("--metrics") << QString::number(port));
        QVERIFY(recorder.waitForLine(
            QStringLiteral("Métricas en http://127.0.0.1:%1/metrics").arg(port)));
        // Both lines must have come before the first scrape, so that the first polls of 2 and 3
        // are already counted in it.
        QVERIFY(recorder.waitForLine(QStringLiteral("Instrumento 2: en falla")));
        QVERIFY(recorder.waitForLine(QStringLiteral("Instrumento 3: 1 lectura fallida")));

        const HttpAnswer first = scrape(port);
        QCOMPARE(first.status, 200);
        // With the line ends on both sides the header has to match as a whole, with nothing before
        // or after it.
        QVERIFY2(first.head.contains(
                     "\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"),
                 first.head.constData());
        QVERIFY(first.body.contains("# TYPE movira_instrument_polls_total counter\n"));
        QVERIFY(first.body.contains("# TYPE movira_poll_duration_seconds histogram\n"));
        // A poll of 3 waits out a time-out: a round of the three takes a few seconds.
        QTest::qWait(4000);
        const HttpAnswer later = scrape(port);
        QCOMPARE(later.status, 200);
        const QByteArray& a = first.body;
        const QByteArray& b = later.body;
        const QByteArray polls1 = instrumentSeries("movira_instrument_polls_total", 1);
        const QByteArray rows1 = instrumentSeries("movira_instrument_rows_stored_total", 1);
        // Counters only grow while a process runs, so a larger second value shows that polls were
        // counted in between.
        QVERIFY2(sample(b, polls1) > sample(a, polls1), b.constData());
        QVERIFY2(sample(b, rows1) > sample(a, rows1), b.constData());
        QCOMPARE(sample(b, instrumentSeries("movira_instrument_failed_reads_total", 1)), 0.0);
        QCOMPARE(sample(b, instrumentSeries("movira_instrument_latched", 1)), 0.0);
        // Instrument 1 answers every second, but a poll of 3 can hold the line for a time-out,
        // hence the limit of 3 s and not 1 s.
        QVERIFY(sample(b, instrumentSeries("movira_instrument_last_good_reading_age_seconds", 1)) <
                3.0);
        QCOMPARE(sample(b, instrumentSeries("movira_instrument_latched", 2)), 1.0);
        QVERIFY(sample(b, instrumentSeries("movira_instrument_failed_reads_total", 2)) >= 5);
        // Instrument 2 has sent no good reply at all, so its age must have passed 3 s after the
        // wait of 4 s.
        QVERIFY(sample(b, instrumentSeries("movira_instrument_last_good_reading_age_seconds", 2)) >=
                3.0);
        QVERIFY(sample(b, instrumentSeries("movira_instrument_failed_reads_total", 3)) >
                sample(a, instrumentSeries("movira_instrument_failed_reads_total", 3)));
        QCOMPARE(sample(b, "movira_line_online"), 1.0);
        // The database's path is part of the label, so the whole series has to be put together to
        // find the line.
        QCOMPARE(sample(b, "movira_database_errors_total{database=\"" +
                               folder.database.toUtf8() + "\"}"),
                 0.0);
        // The figure is there and 0 even though this recorder was started without --mqtt.
        QCOMPARE(sample(b, "movira_mqtt_queue_messages"), 0.0);
        QVERIFY(sample(b, "movira_poll_duration_seconds_count") >
                sample(a, "movira_poll_duration_seconds_count"));
        // Histogram buckets are cumulative, and the one without an upper limit takes in every
        // observation, so it must equal the count.
        QCOMPARE(sample(b, "movira_poll_duration_seconds_bucket{le=\"+Inf\"}"),
                 sample(b, "movira_poll_duration_seconds_count"));
        const double started = sample(b, "process_start_time_seconds");
        const double now = double(QDateTime::currentSecsSinceEpoch());
        // The start time is in seconds since the epoch. It can't lie in the future, and two
        // minutes are more than this test takes to get here.
        QVERIFY2(started <= now && started > now - 120, b.constData());

        // movira-cli status shows the same figures: in its JSON and as lines.
        const CliRun json = status(folder.home());
        QCOMPARE(json.exitCode, 0);
        // Status is asked after the scrape while polling goes on, so its count may already be
        // higher but not lower.
        QVERIFY(instrument(json.json, 1)[QStringLiteral("polls")].toInteger() >=
                qint64(sample(b, polls1)));
        QCOMPARE(instrument(json.json, 2)[QStringLiteral("latched")].toBool(), true);
        QVERIFY(instrument(json.json, 2)[QStringLiteral("failedReads")].toInteger() >= 5);
        const QJsonObject health = json.json[QStringLiteral("health")].toObject();
        QCOMPARE(health[QStringLiteral("databaseErrors")].toInteger(), qint64(0));
        QCOMPARE(health[QStringLiteral("spoolDepth")].toInteger(), qint64(0));
        QCOMPARE(health[QStringLiteral("lineOnline")].toBool(), true);
        QString text;
        const CliRun lines = statusText(folder.home(), text);
        QCOMPARE(lines.exitCode, 0);
        QVERIFY2(text.contains(QStringLiteral("Registrador: en marcha, en línea; puerto ") +
                               sim.devicePath()),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("0 errores al grabar; 0 filas en espera (spool); "
                                              "0 mensajes MQTT en cola")),
                 qPrintable(text));
        // The count of polls is captured and not spelled out, because it depends on the moment.
        // The zero for failed reads is fixed, as instrument 1 has no fault.
        const QRegularExpressionMatch one =
            QRegularExpression(QStringLiteral("Instrumento 1 «Horno 1» \\(dirección 1\\): "
                                              "consultando; (\\d+) consultas, 0 lecturas "
                                              "fallidas, .* (\\d+) filas grabadas; VM -123.4"))
                .match(text);
        QVERIFY2(one.hasMatch(), qPrintable(text));
        QVERIFY(one.captured(1).toLongLong() >= qint64(sample(b, polls1)));
        QVERIFY(text.contains(QStringLiteral("Instrumento 2 «Horno 2» (dirección 2): EN FALLA")));

        // The text passes the scraper's own checker.
        const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
        // A skip ends the test at this point, which is why the checker comes last: the checks
        // above have been made by then.
        if (promtool.isEmpty()) QSKIP("promtool is not installed (package prometheus)");
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        QVERIFY(check.waitForStarted());
        check.write(b);
        // The tool reads the figures from its standard input and starts to judge them only when
        // that input ends.
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(30000));
        const QByteArray said = check.readAll();
        // Remarks on style can come without an error code, so the output has to be empty as well.
        QVERIFY2(check.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());
    }

    // Sends wrong, unusual and unfinished requests to the metrics server and checks that each gets
    // its answer while polling goes on. Two idle connections stay open all the while.
    void wrongRequestsAreTurnedAwayAndRecordingGoesOn() {
        SimProcess sim;
        QVERIFY2(sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3"}),
                 qPrintable(sim.error()));
        Folder folder;
        folder.writeIni(sim.devicePath());
        const quint16 port = freePort();
        RecorderProcess recorder;
        recorder.start(folder.args() << QStringLiteral("--metrics")
                                     << QStringLiteral("127.0.0.1:%1").arg(port));
        QVERIFY(recorder.waitForLine(QStringLiteral("Métricas en http://127.0.0.1:%1").arg(port)));

        // Clients that connect and say nothing, or half a request, hold nothing up.
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(silent.waitForConnected(3000));
        QTcpSocket half;
        half.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(half.waitForConnected(3000));
        // The request line is cut in the middle, so the server has to wait for the rest, which
        // does not come.
        half.write("GET /metr");
        QVERIFY(half.waitForBytesWritten(3000));

        // The row of raw bytes states its length of 10, as a zero byte at the start would
        // otherwise end the text at once. The last row is a request to be accepted: the query is
        // ignored, and HTTP/1.0 with bare line feeds is good enough.
        const struct {
            QByteArray request;
            int status;
        } cases[] = {
            {"GET / HTTP/1.1\r\n\r\n", 404},
            {"GET /metrics/x HTTP/1.1\r\nHost: a\r\n\r\n", 404},
            {"POST /metrics HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405},
            {"DELETE /metrics HTTP/1.1\r\n\r\n", 405},
            {"nonsense\r\n\r\n", 400},
            {QByteArray("\x00\x01\xff\xfe GET\n\n", 10), 400},
            {"GET metrics HTTP/1.1\r\n\r\n", 400},
            {"GET /metrics?name[]=x HTTP/1.0\n\n", 200},
        };
        for (const auto& c : cases) {
            const HttpAnswer answer = httpAnswer(exchange(port, c.request));
            // The request is printed in hexadecimal when the check fails, since some of its bytes
            // can't be shown as text.
            QVERIFY2(answer.status == c.status,
                     qPrintable(QString::fromLatin1(c.request.toHex()) + QLatin1String(" -> ") +
                                QString::fromLatin1(answer.head)));
        }
        // HEAD gets the headers of a GET, including the length, but no body.
        const HttpAnswer head = httpAnswer(exchange(port, "HEAD /metrics HTTP/1.1\r\n\r\n"));
        QCOMPARE(head.status, 200);
        QVERIFY(head.body.isEmpty());
        QVERIFY(head.head.contains("Content-Length: "));
        // A request too long to be one is dropped unanswered.
        QCOMPARE(exchange(port, QByteArray(64 * 1024, 'A')), QByteArray());

        QElapsedTimer clock;
        clock.start();
        const HttpAnswer meanwhile = scrape(port);
        QCOMPARE(meanwhile.status, 200);
        // The idle connections above must not make another client wait for their time-out.
        QVERIFY(clock.elapsed() < 2000);
        const QByteArray polls1 = instrumentSeries("movira_instrument_polls_total", 1);

        // The silent clients are dropped after the time-out; polling went on throughout.
        QVERIFY(silent.state() == QAbstractSocket::UnconnectedState ||
                silent.waitForDisconnected(8000));
        // This socket was opened at almost the same time as the silent one, so after the first
        // wait it needs little more.
        QVERIFY(half.state() == QAbstractSocket::UnconnectedState ||
                half.waitForDisconnected(3000));
        const HttpAnswer after = scrape(port);
        // The value is compared with that of the earlier scrape, so it covers the time in which
        // the server was waiting for the idle clients.
        QVERIFY(sample(after.body, polls1) > sample(meanwhile.body, polls1));
        QCOMPARE(sample(after.body, instrumentSeries("movira_instrument_failed_reads_total", 1)),
                 0.0);
        QCOMPARE(recorder.process().state(), QProcess::Running);
        recorder.process().terminate();
        QVERIFY(recorder.finish());
        QCOMPARE(recorder.process().exitCode(), 0);
    }

    // Covers the two accepted forms gone wrong: a bare port outside 1 to 65535, and an address
    // with a port where the address is no numeric one, its brackets are missing or the port is
    // empty.
    void aMetricsAddressThatIsNoneIsAUsageError_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("no number") << "abc";
        QTest::newRow("port 0") << "0";
        QTest::newRow("port too large") << "70000";
        QTest::newRow("bad address") << "300.1.1.1:9187";
        QTest::newRow("host name") << "planta-sur:9187";
        QTest::newRow("IPv6 without brackets") << "::1:9187";
        QTest::newRow("address without port") << "127.0.0.1:";
    }
    void aMetricsAddressThatIsNoneIsAUsageError() {
        QFETCH(QString, value);
        // No settings are written here. A missing Movira.ini would end with code 1, so the
        // expected 2 also shows that the arguments are checked first.
        Folder folder;
        RecorderProcess recorder;
        recorder.start(folder.args() << QStringLiteral("--metrics") << value);
        QVERIFY(recorder.finish());
        QCOMPARE(recorder.process().exitCode(), 2);
        // The message repeats the value as it was given, so the user can see which text was not
        // understood.
        QVERIFY2(recorder.log().contains(QStringLiteral("--metrics '%1'").arg(value)),
                 qPrintable(recorder.log()));
    }

    // Whole seconds from 0 to 86400 are accepted, so 86401 is the first number too large, and a
    // fraction is refused, not rounded.
    void aReprobeIntervalThatIsNoneIsAUsageError_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("no number") << "abc";
        QTest::newRow("negative") << "-1";
        QTest::newRow("over a day") << "86401";
        QTest::newRow("fraction") << "1.5";
    }
    void aReprobeIntervalThatIsNoneIsAUsageError() {
        QFETCH(QString, value);
        // As with the metrics address, the folder has no settings, and the option must be refused
        // before that is noticed.
        Folder folder;
        RecorderProcess recorder;
        recorder.start(folder.args() << QStringLiteral("--reprobe") << value);
        QVERIFY(recorder.finish());
        QCOMPARE(recorder.process().exitCode(), 2);
        QVERIFY2(recorder.log().contains(QStringLiteral("--reprobe wants seconds from 0 to 86400, "
                                                        "not '%1'")
                                             .arg(value)),
                 qPrintable(recorder.log()));
    }

    // Where the interval comes from: the option, else Reintentar in
    // [Registrador] (a value out of range is none), else 30.
    void theReprobeIntervalComesFromTheOptionOrTheSettings_data() {
        // Text added to the end of the settings file; empty leaves the file as writeIni() made it.
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("seconds");
        QTest::newRow("default") << QByteArray() << QStringList{} << 30;
        QTest::newRow("settings") << QByteArray("[Registrador]\nReintentar=7\n") << QStringList{}
                                  << 7;
        QTest::newRow("settings off")
            << QByteArray("[Registrador]\nReintentar=0\n") << QStringList{} << 0;
        QTest::newRow("settings out of range")
            << QByteArray("[Registrador]\nReintentar=-5\n") << QStringList{} << 30;
        QTest::newRow("option over settings")
            << QByteArray("[Registrador]\nReintentar=7\n")
            << QStringList{QStringLiteral("--reprobe"), QStringLiteral("4")} << 4;
        // The window's own option is no setting of the recorder.
        QTest::newRow("window's option")
            << QByteArray("[General]\nReintentar_Falla=0\n") << QStringList{} << 30;
    }
    void theReprobeIntervalComesFromTheOptionOrTheSettings() {
        QFETCH(QByteArray, section);
        QFETCH(QStringList, args);
        QFETCH(int, seconds);
        SimProcess sim;
        QVERIFY2(sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3"}),
                 qPrintable(sim.error()));
        Folder folder;
        folder.writeIni(sim.devicePath());
        const QString ini = folder.dir.filePath(QStringLiteral("MVdatos/Movira.ini"));
        // The file is read and written again with the section behind it. This has to be done
        // before the recorder starts, so that the start already sees the setting.
        writeFile(ini, readFile(ini) + section);
        RecorderProcess recorder;
        recorder.start(folder.args() + args);
        QVERIFY(recorder.waitForLine(QStringLiteral("En marcha")));
        // The interval is taken from the status answer, which gives the value in force without
        // waiting for an instrument to be tried again.
        QCOMPARE(status(folder.home()).json[QStringLiteral("reprobeSeconds")].toInt(), seconds);
        recorder.process().terminate();
        QVERIFY(recorder.finish());
    }

    // A real scraper, scraping every second, sees the recorder as up.
    void aScraperSeesTheRecorderUp() {
        // Both programs are looked for on the search path: one scrapes the recorder, the other
        // asks the scraper what it saw.
        const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
        const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
        if (prometheus.isEmpty() || curl.isEmpty())
            QSKIP("prometheus or curl is not installed");
        SimProcess sim;
        QVERIFY2(sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3"}),
                 qPrintable(sim.error()));
        Folder folder;
        folder.writeIni(sim.devicePath());
        const quint16 port = freePort();
        RecorderProcess recorder;
        recorder.start(folder.args() << QStringLiteral("--metrics")
                                     << QStringLiteral("127.0.0.1:%1").arg(port));
        QVERIFY(recorder.waitForLine(QStringLiteral("Métricas en http://127.0.0.1:%1").arg(port)));

        QTemporaryDir scraperDir;
        const QString config = scraperDir.filePath(QStringLiteral("prometheus.yml"));
        // The interval is set to one second because the scraper's default of a minute would
        // outlast the time allowed here.
        writeFile(config, QStringLiteral("global:\n  scrape_interval: 1s\n"
                                         "scrape_configs:\n  - job_name: movira\n"
                                         "    static_configs:\n"
                                         "      - targets: ['127.0.0.1:%1']\n")
                              .arg(port)
                              .toUtf8());
        // Chosen after the recorder is listening, so it can't be the port the recorder already
        // holds.
        const quint16 webPort = freePort();
        QProcess scraper;
        // Both output channels are joined, so the failure message further down can show the
        // scraper's log whichever channel it used.
        scraper.setProcessChannelMode(QProcess::MergedChannels);
        scraper.start(prometheus,
                      {QStringLiteral("--config.file=") + config,
                       QStringLiteral("--storage.tsdb.path=") +
                           scraperDir.filePath(QStringLiteral("data")),
                       QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(webPort)});
        QVERIFY(scraper.waitForStarted());
        // Asks the scraper's HTTP interface for the current value of an expression. With -G and
        // --data-urlencode, curl puts the expression into the address in encoded form, which its
        // braces and quotes need.
        const auto query = [&](const QString& expression) {
            QProcess get;
            get.start(curl, {QStringLiteral("-sS"), QStringLiteral("--max-time"),
                             QStringLiteral("2"), QStringLiteral("-G"),
                             QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(webPort),
                             QStringLiteral("--data-urlencode"),
                             QStringLiteral("query=") + expression});
            get.waitForFinished(5000);
            // The value sits in data.result[0].value, a pair of time and text. An error page or no
            // answer at all ends as an empty array, and so as an empty string.
            const QJsonArray result = QJsonDocument::fromJson(get.readAllStandardOutput())
                                          .object()[QStringLiteral("data")]
                                          .toObject()[QStringLiteral("result")]
                                          .toArray();
            return result.isEmpty() ? QString()
                                    : result[0][QStringLiteral("value")][1].toString();
        };
        QString up;
        const QDeadlineTimer deadline(30000);
        // The scraper needs time to open its port and make a first scrape, so empty answers and
        // "0" are simply asked again until the deadline.
        while (up != QLatin1String("1") && !deadline.hasExpired()) {
            QTest::qWait(500);
            up = query(QStringLiteral("up{job=\"movira\"}"));
        }
        const QString polls = query(QStringLiteral("movira_instrument_polls_total{instrument=\"1\"}"));
        // Stopped before the checks, so that its complete log can be read when one of them fails.
        scraper.terminate();
        scraper.waitForFinished(10000);
        QVERIFY2(up == QLatin1String("1"), scraper.readAll().right(3000).constData());
        // An empty text converts to 0, so a missing series fails here as well.
        QVERIFY2(polls.toDouble() >= 1, qPrintable(polls));
    }

    // An instrument switched off for a while and on again: latched once,
    // tried with one read every interval meanwhile (no flood on the line or
    // in the log), recorded again within the interval once it answers.
    void aLatchedInstrumentIsTriedAgainAndRecordedOnceItAnswers() {
        SimProcess sim;
        QVERIFY2(sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3",
                            "--set", "2:4096=555", "--set", "2:16440=0"}),
                 qPrintable(sim.error()));
        Folder folder;
        folder.writeIni(sim.devicePath());
        // Short enough for several tries within the wait below, yet longer than the recording
        // interval of one second, so the two can be told apart.
        constexpr int Interval = 3;
        RecorderProcess recorder;
        recorder.start(folder.args() << QStringLiteral("--reprobe") << QString::number(Interval));
        QVERIFY(recorder.waitForLine(QStringLiteral("En marcha")));
        // Instrument 2 answers for a moment before it falls silent, so the latch comes from a
        // running state and not from the start.
        QTest::qWait(1500);

        QVERIFY(sim.control(QStringLiteral("fault 2 silent")));
        // Every read of the poll that latches waits its time-out.
        QVERIFY(recorder.waitForLine(QStringLiteral("Instrumento 2: en falla ("), 40000));
        QVERIFY2(
            recorder.log().contains(QStringLiteral("; se reintenta cada 3 s con una lectura\n")),
            qPrintable(recorder.log()));
        // The place in the request log at which the latch was reported; what comes after it is the
        // traffic while 2 is latched.
        const auto latchedAt = sim.requests().size();
        QElapsedTimer silence;
        silence.start();
        QTest::qWait(8000);
        // While silent: one try an interval, each a single read.
        const QList<SimProcess::Request> during = sim.requests().mid(latchedAt);
        // Instruments 1 and 3 are polled on meanwhile, so only the requests to address 2 are
        // counted.
        const auto tries = std::count_if(during.begin(), during.end(),
                                         [](const auto& r) { return r.address == 2; });
        // After 8 s the whole-number division gives 8 / 3 = 2, and one more allows for a try right
        // at the start, so at most 3 reads. A full poll instead of a single read would soon exceed
        // that.
        const qint64 bound = silence.elapsed() / 1000 / Interval + 1;
        QVERIFY2(tries >= 1 && tries <= bound,
                 qPrintable(QStringLiteral("%1 reads of 2, at most %2").arg(tries).arg(bound)));
        CliRun r = status(folder.home());
        QCOMPARE(instrument(r.json, 2)[QStringLiteral("latched")].toBool(), true);
        QCOMPARE(r.json[QStringLiteral("reprobeSeconds")].toInt(), Interval);
        const QDateTime lastTry =
            QDateTime::fromString(instrument(r.json, 2)[QStringLiteral("lastTry")].toString(),
                                  QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        // The last try can't be older than one interval; three seconds more allow for polls of the
        // others and for the time status takes.
        QVERIFY2(lastTry.isValid() && lastTry.secsTo(QDateTime::currentDateTime()) <= Interval + 3,
                 qPrintable(r.out));
        QString text;
        QCOMPARE(statusText(folder.home(), text).exitCode, 0);
        QVERIFY2(text.contains(QStringLiteral("EN FALLA (último reintento ")), qPrintable(text));

        QVERIFY(sim.control(QStringLiteral("fault 2 none")));
        QElapsedTimer back;
        back.start();
        // One second is taken off because stored times have no fraction: a row read at 12.9 is
        // stored as 12 and would otherwise seem older than a moment of 12.7.
        const QDateTime backAt = QDateTime::currentDateTime().addSecs(-1);
        // The answer is noticed at the next try, so one interval has to pass at most, with five
        // seconds to spare.
        QVERIFY(recorder.waitForLine(
            QStringLiteral("Instrumento 2: responde de nuevo, se graba otra vez"),
            (Interval + 5) * 1000));
        QVERIFY2(back.elapsed() <= (Interval + 5) * 1000,
                 qPrintable(QString::number(back.elapsed())));
        // Recorded again at its next due time (every second).
        QDeadlineTimer recorded((Interval + 3) * 1000);
        // The retry is only one read. The measured value returns with the next full poll, so
        // status is asked until it shows the new value.
        while (!recorded.hasExpired() &&
               instrument(status(folder.home()).json, 2)[QStringLiteral("VM")].toString() !=
                   QLatin1String("555"))
            QTest::qWait(200);
        // Leaves time for at least two more rows at one a second, which the check on the stored
        // rows needs.
        QTest::qWait(2500);
        r = status(folder.home());
        QCOMPARE(instrument(r.json, 2)[QStringLiteral("latched")].toBool(), false);
        QCOMPARE(instrument(r.json, 2)[QStringLiteral("EnFalla")].toBool(), false);

        recorder.process().terminate();
        QVERIFY(recorder.finish());
        const QString log = recorder.log();
        // One line when it latched, one when it answered, nothing of 2 between.
        QCOMPARE(linesWith(log, QStringLiteral("Instrumento 2: en falla")).size(), 1);
        QCOMPARE(linesWith(log, QStringLiteral("Instrumento 2: responde de nuevo")).size(), 1);
        const qsizetype latchLine = log.indexOf(QStringLiteral("Instrumento 2: en falla"));
        const qsizetype answerLine = log.indexOf(QStringLiteral("Instrumento 2: responde"));
        // The search starts one character into the latch line, so that this line's own beginning
        // is not found, and stops just before the line with the answer.
        QVERIFY(log.mid(latchLine + 1, answerLine - latchLine - 1)
                    .indexOf(QStringLiteral("Instrumento 2")) < 0);

        // Drops the rows from before the silence and the one the latching poll recorded.
        const StoredRows again = storedRows(folder.database, 2).since(backAt);
        QVERIFY2(again.times.size() >= 2, qPrintable(QString::number(again.times.size())));
        QCOMPARE(again.values.first(), QStringLiteral("555"));
        // Up to one interval for the try, then the next poll; six seconds on top of the interval
        // cover that and the second taken off above.
        QVERIFY2(backAt.secsTo(again.times.first()) <= Interval + 6,
                 qPrintable(again.times.first().toString()));
        // The journal has the latch and the answer, once each.
        QCOMPARE(journalTexts(folder.database, 2, QStringLiteral("falla_comunicacion")).size(), 1);
        QCOMPARE(journalTexts(folder.database, 2, QStringLiteral("responde")),
                 QStringList{QStringLiteral("Instrumento 2 responde de nuevo al reintento")});
    }

    // movira-cli reset clears a latch at once; with --reprobe 0 nothing else does.
    void aResetFromTheCommandLineClearsALatchAtOnce() {
        SimProcess sim;
        QVERIFY2(sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3",
                            "--set", "2:4096=77", "--set", "2:16440=0", "--fault", "2:badcrc"}),
                 qPrintable(sim.error()));
        Folder folder;
        folder.writeIni(sim.devicePath());
        RecorderProcess recorder;
        // With 0 the recorder makes no tries by itself, so whatever brings instrument 2 back must
        // be the reset.
        recorder.start(folder.args() << QStringLiteral("--reprobe") << QStringLiteral("0"));
        QVERIFY(recorder.waitForLine(QStringLiteral("Instrumento 2: en falla (")));
        QVERIFY(recorder.log().contains(
            QStringLiteral("; no se consulta más hasta que se reinicie el registrador\n")));
        QCOMPARE(status(folder.home()).json[QStringLiteral("reprobeSeconds")].toInt(), 0);

        // Not latched, or no instrument of the folder.
        CliRun r = reset(folder.home(), QStringLiteral("1"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Instrumento 1 no está en falla")),
                 qPrintable(r.out));
        r = reset(folder.home(), QStringLiteral("4"));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Instrumento 4 no existe: la carpeta tiene 3")),
                 qPrintable(r.err));

        QVERIFY(sim.control(QStringLiteral("fault 2 none")));
        // The instrument would answer again from here on. That it stays latched after this pause
        // shows that no try is made behind the scenes.
        QTest::qWait(1500);
        QCOMPARE(instrument(status(folder.home()).json, 2)[QStringLiteral("EnFalla")].toBool(),
                 true);
        r = reset(folder.home(), QStringLiteral("2"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Instrumento 2: falla repuesta")),
                 qPrintable(r.out));
        // At once, before any poll of it.
        const QJsonObject two = instrument(status(folder.home()).json, 2);
        QCOMPARE(two[QStringLiteral("EnFalla")].toBool(), false);
        QCOMPARE(two[QStringLiteral("latched")].toBool(), false);
        // The reset makes the instrument due again, and this line tells that its next poll was
        // answered. The message about the reset itself is a separate one.
        QVERIFY(recorder.waitForLine(QStringLiteral("Instrumento 2: responde de nuevo"), 5000));
        QVERIFY(recorder.log().contains(
            QStringLiteral("Instrumento 2: falla repuesta a pedido (movira-cli reset)")));

        recorder.process().terminate();
        QVERIFY(recorder.finish());
        // Register 16440 was set to 0 decimals, so the 77 is stored without a point.
        QVERIFY(storedRows(folder.database, 2).values.contains(QStringLiteral("77")));
        // The journal keeps the request and its success apart, as two kinds of event.
        QCOMPARE(journalTexts(folder.database, 2, QStringLiteral("reposicion")).size(), 1);
        QCOMPARE(journalTexts(folder.database, 2, QStringLiteral("responde")).size(), 1);
    }

    // A missing or impossible instrument number is a usage error with code 2, while a sound
    // request without a recorder to take it gives code 1.
    void resetRequestsThatCannotBeMade_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no recorder")
            << QStringList{QStringLiteral("--instrument"), QStringLiteral("2")} << 1
            << QStringLiteral("no hay ningún registrador en marcha");
        QTest::newRow("no instrument") << QStringList{} << 2 << QStringLiteral("--instrument");
        QTest::newRow("instrument 0")
            << QStringList{QStringLiteral("--instrument"), QStringLiteral("0")} << 2
            << QStringLiteral("instrument");
        QTest::newRow("not a number")
            << QStringList{QStringLiteral("--instrument"), QStringLiteral("dos")} << 2
            << QStringLiteral("instrument");
    }

    void resetRequestsThatCannotBeMade() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // No recorder runs in this folder in any of the rows, so the rows with code 2 also show
        // that the arguments are checked before the socket is tried.
        Folder folder;
        const CliRun r = cli(
            QStringList{QStringLiteral("reset"), QStringLiteral("--home"), folder.home()} + args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // The socket answers its own user only: a recorder running as another
    // user refuses root, whom the socket file's mode does not stop, while its
    // own user gets the status. Needs root to run the recorder as nobody.
    void theSocketServesOnlyTheRecordersOwnUser() {
        // The tool starts a program under another user and group number, which only root may do.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (::getuid() != 0 || setpriv.isEmpty())
            QSKIP("needs root and setpriv to run the recorder as another user");
        SimProcess sim;
        QVERIFY2(sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3",
                            "--fault", "2:badcrc"}),
                 qPrintable(sim.error()));
        Folder folder;
        folder.writeIni(sim.devicePath());
        // Everything the recorder opens, open to nobody.
        const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                         QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                         QFile::WriteOther | QFile::ExeOther;
        // Directories need the execute bit too, since without it a user can't reach the files
        // inside.
        for (const QString& path : {folder.home(), folder.dir.filePath(QStringLiteral("MVdatos"))})
            QVERIFY(QFile::setPermissions(path, all));
        // Files get reading and writing but no execute bit. The device path may be a link, so it
        // is resolved and the terminal itself is opened to the other user.
        for (const QString& path :
             {folder.database, folder.dir.filePath(QStringLiteral("MVdatos/Movira.ini")),
              QFileInfo(sim.devicePath()).canonicalFilePath()})
            QVERIFY(QFile::setPermissions(
                path, all & ~(QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
        // 65534 is the usual number of the user nobody. Root's additional groups are dropped as
        // well, and the lone "--" ends the options of setpriv, so that those that follow belong to
        // the started program.
        const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups"), QStringLiteral("--")};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these two variables the socket goes to /tmp, where the path computed below
        // expects it.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("TMPDIR"));

        RecorderProcess recorder;
        recorder.process().setProcessEnvironment(env);
        // Started through the process object and not by recorder.start(), because the program to
        // run is setpriv with the recorder as its argument.
        recorder.process().start(
            setpriv,
            asNobody + QStringList{binPath(QStringLiteral("movira-recorder"))} + folder.args());
        // Instrument 2 must be latched before root sends its reset, otherwise the check at the end
        // could not tell a refused reset from an obeyed one.
        QVERIFY(recorder.waitForLine(QStringLiteral("Instrumento 2: en falla (")));
        // The name is made of the user's number and the first 16 hexadecimal digits of the SHA-256
        // of the folder's resolved path. This has to follow the recorder's own rule, as root can't
        // get the path by asking for the status.
        const QString socketPath =
            QStringLiteral("/tmp/movira-recorder-65534-%1")
                .arg(QString::fromLatin1(
                    QCryptographicHash::hash(QFileInfo(folder.home()).canonicalFilePath().toUtf8(),
                                             QCryptographicHash::Sha256)
                        .toHex()
                        .left(16)));
        QVERIFY2(QFileInfo::exists(socketPath), qPrintable(socketPath));

        // Root connects (the file's mode does not stop it) and gets nothing.
        for (const QByteArray& request : {QByteArray("status\n"), QByteArray("reset 2\n")}) {
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            QVERIFY(socket.waitForConnected(3000));
            socket.write(request);
            socket.flush();
            QByteArray answer;
            QDeadlineTimer deadline(3000);
            // Ends when the recorder closes the connection; the deadline keeps the test from
            // waiting for ever if it does not.
            while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
                socket.waitForReadyRead(100);
                answer += socket.readAll();
            }
            // A refusal must show as a closed connection and not just as silence, which could also
            // be a recorder that is busy.
            QCOMPARE(socket.state(), QLocalSocket::UnconnectedState);
            QVERIFY2(answer.isEmpty(), answer.constData());
        }

        // Its own user is served, and the refused reset changed nothing.
        QProcess own;
        // The same environment as the recorder's, so that movira-cli arrives at the same socket
        // path.
        own.setProcessEnvironment(env);
        own.start(setpriv, asNobody + QStringList{binPath(QStringLiteral("movira-cli")),
                                                  QStringLiteral("status"),
                                                  QStringLiteral("--home"), folder.home()});
        QVERIFY(own.waitForFinished(15000));
        QCOMPARE(own.exitCode(), 0);
        const QJsonObject json = QJsonDocument::fromJson(own.readAllStandardOutput()).object();
        // Still latched, so the reset sent by root had no effect.
        QCOMPARE(instrument(json, 2)[QStringLiteral("EnFalla")].toBool(), true);
        recorder.process().terminate();
        QVERIFY(recorder.finish());
    }

    void statusWithoutARecorderSaysSo() {
        Folder folder;
        const CliRun r = status(folder.home());
        QCOMPARE(r.exitCode, 1);
        // Without a recorder the program must not print an empty or invented status on its
        // standard output; the explanation goes to standard error.
        QVERIFY(r.json.isEmpty());
        QVERIFY2(r.err.contains(QStringLiteral("no hay ningún registrador en marcha")),
                 qPrintable(r.err));
    }
};

// Makes a main function with a QCoreApplication. The sockets, processes and waits used above need
// its event handling, but no display.
QTEST_GUILESS_MAIN(TestMoviraRecorder)
#include "test_movira_recorder.moc"
