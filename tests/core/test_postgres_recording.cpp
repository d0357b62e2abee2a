// Recording into a station on a real PostgreSQL server (MOVIRA_PG_TEST,
// started by scripts/pg-test-server.sh; skipped without it): the same rows as
// in an SQLite file, stations kept apart, the refusals of a bad address, a
// server that stops for a while or never answers, and a recorder killed while
// it spools. Nothing may be lost or stored twice, and the poll never waits.

#include "acquisition/acquisition_session.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "charts/chart_loader.h"
#include "storage/database.h"
#include "storage/event_journal.h"
#include "storage/server_row_writer.h"
#include "support/test_paths.h"
#include "tables/csv_export.h"
#include "tables/paged_table_model.h"
#include "tables/row_selection.h"

#include <QBuffer>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Empty when the variable is unset, which initTestCase turns into a skip of the whole class. The
// tests append ?station= to this text, so the variable must hold an address without a query of its
// own.
QString serverUrl() {
    return qEnvironmentVariable("MOVIRA_PG_TEST");
}

// Three synchronised instruments recorded second by second as the main
// window's timer and the poll do it, with readings that tell rows apart.
class Station {
public:
    // The model is filled in before the recorder and the session are built on it, and the session
    // has its recorder before tick and prepareRun run. Only then is the model marked as acquiring.
    // The database must outlive the Station, which keeps just a reference to it.
    explicit Station(TDatabase& db) : m_db(db) {
        m_model.CantidadAparatos = 4;
        m_model.ActualizarMemoria();
        m_model.Config.Sincronismo = true;
        m_model.Config.TiempoSinc = 1;
        for (int n = 1; n <= 3; ++n) {
            m_model.ArrayConfig[n].Habilitado = true;
            m_model.ArrayConfig[n].SalvarTabla = true;
            m_model.Paneles[n].Habilitado = true;
        }
        m_model.Paneles[2].NombrePartida = QStringLiteral("Lote 7");
        m_rec = std::make_unique<TRecorder>(m_model, m_db);
        m_session = std::make_unique<AcquisitionSession>(m_model, m_link);
        m_session->setRecorder(m_rec.get());
        m_session->tick();
        m_session->prepareRun();
        m_model.Adquiriendo = true;
    }
    // The session was given a plain pointer to the recorder, so it has to go first.
    ~Station() {
        m_session.reset();
        m_rec.reset();
    }

    // One second: the schedule, then a poll of every instrument. Returns the
    // time the polls' record steps took, in milliseconds.
    double second() {
        // The schedule runs before the timer starts, so the time returned covers the three
        // recordIfDue calls and the building of their readings, not the schedule.
        m_rec->recordingSchedule();
        QElapsedTimer t;
        t.start();
        for (int n = 1; n <= 3; ++n) {
            // Clock and reading advance per instrument, not per call. The first call gives
            // 08:00:01, 08:00:02 and 08:00:03 with 1.5, 2.5 and 3.5; the second starts at 08:00:04
            // with 4.5. An instrument's rows thus lie three seconds apart and no two share a time,
            // which the tests use to find duplicates and rows out of order.
            m_clock = m_clock.addSecs(1);
            ++m_reading;
            // Instrument 3 carries a text that is no number, the unit has blanks around it and one
            // value is a null string. A store that treated any of these differently from the other
            // would show up when a station is compared with a file.
            const StoredReading reading{
                QStringLiteral("15/12/2026"),
                m_clock.toString(QStringLiteral("hh:mm:ss")),
                QStringLiteral("%1.5").arg(m_reading),
                n == 3 ? QStringLiteral("Err") : QStringLiteral("SP%1").arg(m_reading),
                QString::number(n * 10),
                QStringLiteral(" oF "),
                QString(),
                QStringLiteral("391"),
                QStringLiteral("0")};
            m_session->recordIfDue(n, reading);
        }
        return double(t.nsecsElapsed()) / 1e6;
    }

private:
    TDatabase& m_db;
    InstrumentModel m_model;
    // Nothing in Station opens this link. The session needs one to be built, but the readings are
    // handed straight to recordIfDue.
    TMoviraComm m_link;
    std::unique_ptr<TRecorder> m_rec;
    std::unique_ptr<AcquisitionSession> m_session;
    QTime m_clock{8, 0, 0};
    int m_reading = 0;
};

// A TCP port that takes connections and never says a word.
class SilentServer {
public:
    // The port in the address stays 0, so the system picks a free one and getsockname reads it
    // back. Nothing calls accept: the kernel completes the connections waiting in the listen
    // queue, so a client gets its connection and then waits for an answer. If any step fails,
    // m_port stays 0 and the test that uses it stops at its first check.
    SilentServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(m_fd, 64) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Rows of a table as texts, in the order of their keys.
QList<QStringList> tableRows(TDatabase& db, const QString& table, int columns) {
    QList<QStringList> rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY Id").arg(table));
    while (q.next()) {
        // The columns argument counts the key as well, so 11 gives ten texts per row, and columns
        // past that count are not read. A null becomes <null> to keep it apart from an empty text,
        // which toString would show alike.
        QStringList row;
        // The key and the row identity are the database's own; the rest is the recording.
        for (int c = 1; c < columns; ++c)
            row << (q.value(c).isNull() ? QStringLiteral("<null>") : q.value(c).toString());
        rows << row;
    }
    return rows;
}

// Keeps every chart point.
struct Points : ChartPointSink {
    // Points stay in the order of arrival as series, x and y, so comparing two of these vectors
    // demands the same order and exactly equal numbers.
    std::vector<std::tuple<int, double, double>> points;
    void reserve(int, qint64) override {}
    void add(int series, double x, double y) override { points.emplace_back(series, x, y); }
};

// Calls step until it reports Finished. The loop body is empty because the loader delivers its
// points through the sink as it goes.
std::vector<std::tuple<int, double, double>> chartPoints(TDatabase& db, int n) {
    Points sink;
    ChartPointSettings settings;
    settings.shown.fill(true);
    settings.alarmLevel = {10, 20, 30, 40};
    ChartLoader loader(db, n, settings, sink);
    while (loader.step(std::chrono::seconds(1), false) != ChartLoader::Outcome::Finished) {
    }
    return sink.points;
}

// The grid's texts, headers first.
QList<QStringList> gridTexts(PagedTableModel& model) {
    QList<QStringList> rows;
    // The header row includes the key column while the data rows leave it out, so it is one text
    // longer. That does no harm as long as one grid is compared with another built here.
    QStringList header;
    for (int c = 0; c < model.columnCount(); ++c)
        header << model.headerData(c, Qt::Horizontal).toString();
    rows << header;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 1; c < model.columnCount(); ++c) // the key is the database's own
            row << model.index(r, c).data().toString();
        rows << row;
    }
    return rows;
}

// Exports into memory so that two databases can be compared byte for byte. The key is taken off
// the list before the SQL is built, because the same list serves as the columns to select and as
// the names given to the export; both must stay the same length and order.
QByteArray csvOf(TDatabase& db, const QString& table, const QDate& from, const QDate& to) {
    RowSelection rows(db, table);
    rows.limitDates(from, to);
    const QStringList columns = rows.tableColumns();
    QStringList shown = columns;
    shown.removeFirst(); // the key
    const CsvExport::Source source{rows.fullPassSql(shown), rows.fullPassValues(), shown, shown};
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    CsvExport::write(db, source, out, QLatin1Char(';'));
    return out.data();
}

// The writer's log lines (movira.database.server) while it lives.
class WriterLog {
public:
    // Qt takes a plain function as message handler, so the collected lines and the previous
    // handler are static. Only one WriterLog may live at a time: a second one would clear the
    // lines of the first.
    WriterLog() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&WriterLog::handle);
        s_previous = m_previous;
    }
    ~WriterLog() { qInstallMessageHandler(m_previous); }
    // The lines that contain every fragment.
    static int count(const QStringList& fragments) {
        // Qt calls the handler on whichever thread logs, so the lines are read under the same lock
        // that guards adding to them.
        std::lock_guard lock(s_mutex);
        return int(std::count_if(s_lines.begin(), s_lines.end(), [&](const QString& line) {
            return std::all_of(fragments.begin(), fragments.end(),
                               [&](const QString& f) { return line.contains(f); });
        }));
    }
    static QString all() {
        std::lock_guard lock(s_mutex);
        return s_lines.join(QLatin1Char('\n'));
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (QLatin1String(context.category) == QLatin1String("movira.database.server")) {
            std::lock_guard lock(s_mutex);
            s_lines << text;
        }
        // The message goes on to the earlier handler after the lock is released, so the test
        // output stays complete and the mutex is not held while other code runs.
        if (s_previous) s_previous(type, context, text);
    }
    QtMessageHandler m_previous = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
};

} // namespace

// Drives the recording against a live server and checks the outcome through the program's own
// readers and through a separate administrator connection that sees the raw schemas. Each station
// is a schema. Tests that record take a fresh name, feed rows through Station, EventJournal or
// ServerRowWriter, and call waitIdle before the final counts, because rows travel to the server in
// the background and an early count could miss some. Pausing the server needs MOVIRA_PG_DIR as
// well; a test that pauses it has to resume it for the tests that follow.
class TestPostgresRecording : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Name of the administrator connection. It stays empty when the class is skipped, and
    // cleanupTestCase relies on that.
    QString m_admin;
    int m_nextStation = 0;

    QString target(const QString& station) const {
        return serverUrl() + QStringLiteral("?station=") + station;
    }
    // A station name not used before in this server.
    QString freshStation() {
        // The process id keeps runs on one server apart, and the counter keeps the tests within a
        // run apart.
        const QString name = QStringLiteral("prueba_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(++m_nextStation);
        // Process ids come round again, so a schema left under this name by an earlier run is
        // dropped with all its tables. Otherwise its old rows would be counted as new.
        QSqlQuery(QSqlDatabase::database(m_admin))
            .exec(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(name));
        return name;
    }
    QSqlQuery admin(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(m_admin));
        // Any failure leads to the reconnect below, a mistake in the SQL included. The second
        // attempt then fails too and is only logged, so a caller that depends on the statement has
        // to check its effect.
        if (q.exec(sql)) return q;
        // The server was restarted by a test: connect again.
        QSqlDatabase db = QSqlDatabase::database(m_admin);
        db.close();
        db.open();
        // The first query belongs to the connection that was just closed, so a new one is made on
        // the reopened connection.
        q = QSqlQuery(db);
        if (!q.exec(sql)) qWarning() << q.lastError().text();
        return q;
    }
    qint64 adminCount(const QString& sql) {
        QSqlQuery q = admin(sql);
        // A failed statement has no row to give and yields -1, which cannot be mistaken for a
        // count, not even for an expected 0.
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    void serverScript(const QString& what) {
        // The call waits for the script to end, so the next line of a test already meets the
        // paused or resumed server. A failed comparison marks the test as failed but returns from
        // this helper only. MOVIRA_PG_DIR has to be set, which the callers check first.
        QCOMPARE(QProcess::execute(sourcePath(QStringLiteral("scripts/pg-test-server.sh")),
                                   {what, qEnvironmentVariable("MOVIRA_PG_DIR")}),
                 0);
    }
    void openStation(TDatabase& db, const QString& station) {
        // The program folder is set before opening. The spool has to be found in the same place by
        // each database a test opens for a station, or rows left by one would not be picked up by
        // the next.
        db.setProgramDir(m_dir.path());
        db.open(target(station));
    }

private slots:
    void initTestCase() {
        // A skip in initTestCase skips all the tests of the class, so none of them checks the
        // address again.
        if (serverUrl().isEmpty())
            QSKIP("MOVIRA_PG_TEST is not set (scripts/pg-test-server.sh start)");
        QVERIFY(m_dir.isValid());
        const QUrl url(serverUrl());
        m_admin = QStringLiteral("test-admin");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_admin);
        db.setHostName(url.host());
        // An address that names no port means 5432, the PostgreSQL default.
        db.setPort(url.port(5432));
        db.setUserName(url.userName());
        // The path of the address starts with a slash that is not part of the database name:
        // /movira_test becomes movira_test.
        db.setDatabaseName(url.path().mid(1));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    }
    void cleanupTestCase() {
        if (!m_admin.isEmpty()) {
            QSqlDatabase::database(m_admin).close();
            QSqlDatabase::removeDatabase(m_admin);
        }
    }

    // The journal of a station goes through the writer like the readings: chained,
    // texts intact, the chain carried on by the next run (even when that run
    // starts while the last one's events still wait in the spool), and a row
    // changed on the server found by the check.
    void aStationsJournalIsChainedAndChecked_data() {
        QTest::addColumn<bool>("keepLocalEnd");
        QTest::newRow("end kept beside the spool") << true;
        QTest::newRow("end read once the spool is sent") << false;
    }
    void aStationsJournalIsChainedAndChecked() {
        QFETCH(bool, keepLocalEnd);
        const QString station = freshStation();
        // Both kinds of quote, a line break and letters outside Latin-1 are in one text, so a slip
        // in quoting or encoding on the way to the server changes it.
        const QString odd = QStringLiteral("Lote \"A'7\"\nsegunda línea, 温度 Ω");
        {
            TDatabase server;
            openStation(server, station);
            EventJournal journal(server, station);
            for (int i = 0; i < 30; ++i)
                journal.append({QDateTime::currentDateTime(), EventKind::BatchNamed, 1 + i % 3, 2,
                                odd, QStringLiteral("antes %1").arg(i), odd});
            // Two stages have to end before the check reads the table: flush is repeated until it
            // reports success, and then the writer has to get its rows to the server.
            QTRY_VERIFY_WITH_TIMEOUT(journal.flush(), 10000);
            QVERIFY(server.rowWriter()->waitIdle(10000));
            const ChainCheck check = EventJournal::verify(server);
            QVERIFY2(check.whole(), qPrintable(check.reason));
            QCOMPARE(check.rows, 30);
        }
        // A run whose last events are spooled while the server is away.
        int spooled = 0;
        // Without MOVIRA_PG_DIR this part is left out and spooled stays 0, so the counts further
        // down hold either way.
        if (!qEnvironmentVariableIsEmpty("MOVIRA_PG_DIR")) {
            TDatabase server;
            openStation(server, station);
            EventJournal journal(server, station);
            journal.append({QDateTime::currentDateTime(), EventKind::DatabaseOpened, 0, 1,
                            QStringLiteral("Base de datos abierta"), {}, {}});
            QTRY_VERIFY_WITH_TIMEOUT(journal.flush(), 10000);
            QVERIFY(server.rowWriter()->waitIdle(10000));
            serverScript(QStringLiteral("pause"));
            for (int i = 0; i < 10; ++i)
                journal.append({QDateTime::currentDateTime(), EventKind::AlarmOn, 2, 1,
                                QStringLiteral("Alarma %1").arg(i), {}, {}});
            QTRY_VERIFY_WITH_TIMEOUT(journal.flush(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(server.rowWriter()->counters().inSpool == 10, 20000);
            // Eleven and not ten: the opening event reached the server before the pause and the
            // ten alarms are in the spool. The next run adds one more, so the total is 30 + 11 + 1
            // = 42, written below as 31 + spooled.
            spooled = 11;
            // Removing this file leaves the next run without the local record of the chain's end.
            // It then has to carry the chain on from what is on the server once the spooled events
            // are there.
            if (!keepLocalEnd)
                QVERIFY(QFile::remove(server.rowWriter()->spoolFile() + QStringLiteral(".eventos")));
        }
        // The server comes back only after the journal and writer above are gone, so the ten
        // events are still in the spool when the next run starts.
        if (spooled) serverScript(QStringLiteral("resume"));
        // The next run: its first events wait until the earlier ones are on the server.
        {
            TDatabase server;
            openStation(server, station);
            EventJournal journal(server, station);
            journal.append({QDateTime::currentDateTime(), EventKind::DatabaseOpened, 0, 1,
                            QStringLiteral("Base de datos abierta"), {}, {}});
            QTRY_VERIFY_WITH_TIMEOUT(journal.flush(), 10000);
            QVERIFY(server.rowWriter()->waitIdle(10000));
            const ChainCheck check = EventJournal::verify(server);
            QVERIFY2(check.whole(), qPrintable(check.reason));
            QCOMPARE(check.rows, 31 + spooled);
            const std::vector<StoredEvent> events = EventJournal::read(server, {});
            QCOMPARE(events.size(), std::size_t(31 + spooled));
            // The events come newest first. The front one has the highest number, equal to the
            // count of rows, and the back one is the very first event, whose odd text must have
            // survived.
            QCOMPARE(events.front().sequence, 31 + spooled);
            QCOMPARE(events.back().text, odd);
            QCOMPARE(events.back().after, odd);
            QCOMPARE(events.back().station, station);
        }
        // Row 7 is the event appended with i = 6. Changing one of its texts behind the journal's
        // back must make the check name that row, not merely fail.
        admin(QStringLiteral("UPDATE \"%1\".eventos SET antes = 'x' WHERE secuencia = 7")
                  .arg(station));
        TDatabase office;
        openStation(office, station);
        const ChainCheck check = EventJournal::verify(office);
        QVERIFY(!check.whole());
        QCOMPARE(check.badSequence, 7);
    }

    void theServerGetsTheSameRowsAsAFile() {
        const QString file = m_dir.filePath(QStringLiteral("same.mdb"));
        QVERIFY(QFile::copy(binPath(QStringLiteral("Modelo.mod")), file));
        // A copy takes over the permissions of its source, so a read-only model file would give a
        // database that cannot be recorded into.
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        TDatabase sqlite;
        sqlite.open(file);
        TDatabase server;
        openStation(server, freshStation());
        QVERIFY(server.isServer());
        QVERIFY(server.rowWriter());
        {
            // Both stations start from the same clock and reading and get the same number of
            // calls, so they record identical values. They end with this block, before any table
            // is read.
            Station a(sqlite), b(server);
            for (int s = 0; s < 12; ++s) {
                a.second();
                b.second();
            }
        }
        QVERIFY(server.rowWriter()->waitIdle(10000));
        for (const QString& table : {QStringLiteral("Instrumento1"), QStringLiteral("Instrumento2"),
                                     QStringLiteral("Instrumento3")}) {
            const auto expected = tableRows(sqlite, table, 11);
            QCOMPARE(expected.size(), 12);
            QCOMPARE(tableRows(server, table, 11), expected);
        }
        const auto combined = tableRows(sqlite, QStringLiteral("Combinada"), 3 + 20 * 7);
        // The combined table has one row fewer than the seconds recorded, 11 for 12 here. Other
        // tests expect the same with seconds - 1. The width passed is 3 + 20 * 7 = 143 with the
        // key, so 142 texts per row are compared.
        QCOMPARE(combined.size(), 11);
        QCOMPARE(tableRows(server, QStringLiteral("Combinada"), 3 + 20 * 7), combined);
        // With the server up throughout, no row may have taken the detour through the spool.
        QCOMPARE(server.rowWriter()->counters().spooled, 0);
    }

    void tablesChartsAndExportsReadAStationAsTheyReadAFile() {
        const QString file = m_dir.filePath(QStringLiteral("view.mdb"));
        QVERIFY(QFile::copy(binPath(QStringLiteral("Modelo.mod")), file));
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        TDatabase sqlite, server;
        sqlite.open(file);
        openStation(server, freshStation());
        {
            Station a(sqlite), b(server);
            for (int s = 0; s < 40; ++s) {
                a.second();
                b.second();
            }
        }
        QVERIFY(server.rowWriter()->waitIdle(10000));
        // An office PC opens the station only to look at it.
        TDatabase office;
        // The viewing database gets a program folder of its own. In the recorder's folder, the
        // check at the end could not tell whose spool file it found.
        office.setProgramDir(m_dir.filePath(QStringLiteral("office")));
        office.open(server.path());
        for (const QString& table : {QStringLiteral("Instrumento2"), QStringLiteral("Combinada")}) {
            PagedTableModel a(sqlite), b(office);
            a.setTable(table);
            b.setTable(table);
            QCOMPARE(gridTexts(b), gridTexts(a));
            // Readings sorted as numbers ("Err" as 0), then a filter.
            const QString column = table == QStringLiteral("Combinada")
                                       ? QStringLiteral("V_medido(Ins2)")
                                       : QStringLiteral("Valor_medido");
            // The order is set on both models and stays in force while the filter below is
            // applied, so the last grid comparison covers the two together.
            a.setOrder(column);
            b.setOrder(column);
            QCOMPARE(gridTexts(b), gridTexts(a));
            // In Instrumento2 this time belongs to the second call of second(), where the clock
            // stands at 4 for instrument 1 and at 5 for instrument 2.
            a.setFilter(QStringLiteral("Hora"), QStringLiteral("08:00:05"));
            b.setFilter(QStringLiteral("Hora"), QStringLiteral("08:00:05"));
            QCOMPARE(b.rowCount(), a.rowCount());
            QCOMPARE(gridTexts(b), gridTexts(a));
            // Station gives every reading the date 15/12/2026, so a range from that day to the
            // same day has to include both its ends to export anything from the tables.
            QCOMPARE(csvOf(office, table, QDate(2026, 12, 15), QDate(2026, 12, 15)),
                     csvOf(sqlite, table, QDate(2026, 12, 15), QDate(2026, 12, 15)));
        }
        for (int n = 1; n <= 3; ++n) {
            const auto points = chartPoints(sqlite, n);
            // Two empty lists would compare as equal, so the file must yield points before the
            // comparison means anything.
            QVERIFY(!points.empty());
            QCOMPARE(chartPoints(office, n), points);
        }
        // Looking made no spool on the office PC.
        QVERIFY(!QFile::exists(office.spoolFileFor(office.target().station)));
    }

    void stationsKeepTheirRowsApart() {
        const QString one = freshStation(), two = freshStation();
        TDatabase a, b;
        openStation(a, one);
        openStation(b, two);
        {
            Station sa(a), sb(b);
            for (int s = 0; s < 5; ++s)
                sa.second();
            for (int s = 0; s < 3; ++s)
                sb.second();
        }
        QVERIFY(a.rowWriter()->waitIdle(10000));
        QVERIFY(b.rowWriter()->waitIdle(10000));
        // The schema name is quoted to keep its exact spelling, while the table is written in
        // lower case, the form PostgreSQL gives to unquoted names.
        QCOMPARE(adminCount(QStringLiteral("SELECT count(*) FROM \"%1\".instrumento1").arg(one)),
                 5);
        QCOMPARE(adminCount(QStringLiteral("SELECT count(*) FROM \"%1\".instrumento1").arg(two)),
                 3);
        // Each connection sees its own station's rows only.
        QCOMPARE(tableRows(a, QStringLiteral("Instrumento2"), 11).size(), 5);
        QCOMPARE(tableRows(b, QStringLiteral("Instrumento2"), 11).size(), 3);
        // Opening a station again finds its tables and keeps its rows.
        a.close();
        openStation(a, one);
        QCOMPARE(tableRows(a, QStringLiteral("Instrumento1"), 11).size(), 5);
    }

    void badTargetsGiveAClearMessage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("message");
        const QUrl url(serverUrl());
        const QString hostPort = QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
        QTest::newRow("quote in the station")
            << serverUrl() + QStringLiteral("?station=x%22;DROP") << QByteArray()
            << "solo puede tener letras, dígitos y _";
        QTest::newRow("semicolon in the station")
            << serverUrl() + QStringLiteral("?station=x;y") << QByteArray() << "solo puede tener";
        // The ending .invalid is reserved and resolves nowhere, so this row does not depend on the
        // network it runs in.
        QTest::newRow("unknown host")
            << QStringLiteral("postgresql://movira@no-such-host.invalid/movira_test?station=s")
            << QByteArray() << "No se encuentra el servidor";
        QTest::newRow("wrong password")
            << QStringLiteral("postgresql://movira_pw@%1/movira_test?station=s").arg(hostPort)
            << QByteArray("mala") << "no aceptó el usuario o la contraseña";
        QTest::newRow("no such database")
            << QStringLiteral("postgresql://movira@%1/no_existe?station=s").arg(hostPort)
            << QByteArray() << "no existe en el servidor";
        // Port 1 on the local machine is expected to have no listener, so the connection is
        // refused at once instead of timing out.
        QTest::newRow("nobody listening")
            << QStringLiteral("postgresql://movira@127.0.0.1:1/movira_test?station=s")
            << QByteArray() << "No se puede conectar con el servidor";
    }
    void badTargetsGiveAClearMessage() {
        QFETCH(QString, text);
        QFETCH(QByteArray, password);
        QFETCH(QString, message);
        if (!password.isEmpty()) qputenv("PGPASSWORD", password);
        TDatabase db;
        try {
            db.open(text);
            // Reached only if open did not throw, which is a failure for every row here.
            QFAIL("opened");
        } catch (const TDatabaseError& e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
        qunsetenv("PGPASSWORD");
        // A failed open must leave the object closed and without a writer, so that no recording
        // can start on a half-opened station.
        QVERIFY(!db.isOpen());
        QVERIFY(!db.rowWriter());
    }

    void thePasswordComesFromTheEnvironment() {
        const QUrl url(serverUrl());
        // The address below names a user but no password, and the wrong password row above shows
        // that this user is refused with a bad one. Opening therefore depends on the variable,
        // which is cleared right afterwards so later connections do not inherit it.
        qputenv("PGPASSWORD", "secreta");
        TDatabase db;
        db.setProgramDir(m_dir.path());
        db.open(QStringLiteral("postgresql://movira_pw@%1:%2/movira_test?station=%3")
                    .arg(url.host())
                    .arg(url.port())
                    .arg(QStringLiteral("pw_%1").arg(QCoreApplication::applicationPid())));
        qunsetenv("PGPASSWORD");
        QVERIFY(db.isServer());
    }

    void aServerThatNeverAnswersNeitherHangsNorLosesRows() {
        SilentServer silent;
        QVERIFY(silent.port() > 0);
        const QString text =
            QStringLiteral("postgresql://movira@127.0.0.1:%1/movira_test?station=s")
                .arg(silent.port());
        QElapsedTimer t;
        t.start();
        TDatabase db;
        try {
            db.open(text);
            QFAIL("opened");
        } catch (const TDatabaseError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("no responde")), qPrintable(e.text()));
        }
        // The connection itself succeeds, so only a time limit on the answer can end the attempt.
        // Eight seconds is the most this test allows for it.
        QVERIFY2(t.elapsed() < 8000, qPrintable(QString::number(t.elapsed())));

        // A writer whose server went silent: every row goes to the spool, and
        // handing a row over never waits.
        const QString spool = m_dir.filePath(QStringLiteral("silent.db"));
        {
            // The writer is built directly on the parsed address, because a TDatabase cannot be
            // opened on a server that does not answer. Leaving this block destroys it before the
            // spool file is opened for counting.
            ServerRowWriter writer(DatabaseTarget::parse(text), spool);
            double slowest = 0;
            for (int i = 0; i < 20; ++i) {
                QElapsedTimer s;
                s.start();
                writer.submit({QStringLiteral("Instrumento1"),
                               {QStringLiteral("Hora")},
                               {QString::number(i)},
                               {},
                               {}});
                // Only submit is timed, not the pause after it. The slowest of the 20 calls
                // counts, since a single one that waited for the network would hold up a poll.
                slowest = std::max(slowest, double(s.nsecsElapsed()) / 1e6);
                QThread::msleep(50);
            }
            QVERIFY2(slowest < 5, qPrintable(QString::number(slowest)));
            QTRY_COMPARE_WITH_TIMEOUT(writer.counters().spooled, 20, 10000);
            QVERIFY(!writer.counters().online);
        }
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "silent-check");
        check.setDatabaseName(spool);
        QVERIFY(check.open());
        QSqlQuery q(check);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM spool")) && q.next());
        QCOMPARE(q.value(0).toInt(), 20);
        // The query is finished and the handle replaced before removeDatabase, because Qt warns
        // when a connection is removed while still in use.
        q.finish();
        check.close();
        check = QSqlDatabase();
        QSqlDatabase::removeDatabase("silent-check");
    }

    void aServerStoppedMidRunLosesNothingAndStoresNothingTwice() {
        if (qEnvironmentVariableIsEmpty("MOVIRA_PG_DIR"))
            QSKIP("MOVIRA_PG_DIR is not set: the server cannot be stopped from here");
        const QString station = freshStation();
        TDatabase db;
        openStation(db, station);
        // Runs on through the three loops below: 5 + 100 + 10 = 115 seconds. That is the number of
        // rows expected for each instrument, with 114 in the combined table.
        int seconds = 0;
        double slowest = 0;
        {
            Station s(db);
            for (int i = 0; i < 5; ++i, ++seconds)
                slowest = std::max(slowest, s.second());
            QVERIFY(db.rowWriter()->waitIdle(10000));
            serverScript(QStringLiteral("pause"));
            // About twenty seconds without a server, a poll every 200 ms.
            for (int i = 0; i < 100; ++i, ++seconds) {
                slowest = std::max(slowest, s.second());
                QThread::msleep(200);
            }
            // Checked before the server returns. If nothing had been spooled, the rest of the test
            // would pass without having tried a replay.
            QVERIFY(db.rowWriter()->counters().spooled > 0);
            QVERIFY(!db.rowWriter()->counters().online);
            serverScript(QStringLiteral("resume"));
            // New rows keep coming while the spooled ones are sent, which is when a row could
            // overtake an older one.
            for (int i = 0; i < 10; ++i, ++seconds) {
                slowest = std::max(slowest, s.second());
                QThread::msleep(100);
            }
        }
        QVERIFY(db.rowWriter()->waitIdle(30000));
        const auto c = db.rowWriter()->counters();
        QVERIFY2(c.replayed > 0 && c.replayed == c.spooled,
                 qPrintable(QStringLiteral("%1 %2").arg(c.spooled).arg(c.replayed)));
        // The poll never waited for the server.
        QVERIFY2(slowest < 50, qPrintable(QString::number(slowest)));
        // Every second's row, once, in order.
        const QString t = QStringLiteral("\"%1\".instrumento1").arg(station);
        QCOMPARE(adminCount(QStringLiteral("SELECT count(*) FROM %1").arg(t)), seconds);
        // Each reading of an instrument has its own time, so a row stored twice makes this count
        // smaller than the one above.
        QCOMPARE(adminCount(QStringLiteral("SELECT count(DISTINCT hora) FROM %1").arg(t)), seconds);
        // Compares each row with the one before it by key and counts the steps back in time. The
        // times are zero-padded text, so text order is time order; the first row has no
        // predecessor, gives null and is not counted.
        QCOMPARE(adminCount(QStringLiteral("SELECT count(*) FROM (SELECT hora < lag(hora) OVER "
                                           "(ORDER BY id) AS back FROM %1) x WHERE back")
                                .arg(t)),
                 0);
        QCOMPARE(adminCount(QStringLiteral("SELECT count(*) FROM \"%1\".combinada").arg(station)),
                 seconds - 1);
        // The table windows' connection comes back by itself.
        QCOMPARE(tableRows(db, QStringLiteral("Instrumento3"), 11).size(), seconds);
    }

    // One table of the station renamed away on the server for a while: the
    // other tables' rows go on reaching the server meanwhile, the missing
    // table's rows wait and then arrive, each once and in order, and the log
    // says when the fault starts and when it ends, once each.
    void aMissingTableHoldsBackOnlyItsOwnRows() {
        const QString station = freshStation();
        const QString one = QStringLiteral("\"%1\".instrumento1").arg(station);
        const QString two = QStringLiteral("\"%1\".instrumento2").arg(station);
        const QString away = QStringLiteral("\"%1\".instrumento2_fuera").arg(station);
        const auto count = [this](const QString& table) {
            return adminCount(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        };
        // Installed before the station is opened, so lines the writer logs from its start are
        // collected too.
        WriterLog log;
        TDatabase db;
        openStation(db, station);
        int seconds = 0;
        {
            Station s(db);
            for (; seconds < 3; ++seconds)
                s.second();
            QVERIFY(db.rowWriter()->waitIdle(10000));
            // Renaming keeps the three rows already stored but makes inserts under the old name
            // fail, while the server and the connection stay up.
            admin(QStringLiteral("ALTER TABLE %1 RENAME TO instrumento2_fuera").arg(two));
            for (int i = 0; i < 20; ++i, ++seconds) {
                s.second();
                QThread::msleep(150);
            }
            // The other instruments' rows are on the server while the table is away.
            QTRY_COMPARE_WITH_TIMEOUT(count(one), qint64(seconds), 10000);
            // Of 23 seconds, 3 rows were stored before the rename and 20 are held back. The table
            // under its other name must still have just those 3.
            QCOMPARE(count(away), qint64(3));
            const auto c = db.rowWriter()->counters();
            QVERIFY(c.online);
            QCOMPARE(c.blockedTables, 1);
            QCOMPARE(c.heldRows, qint64(20));
            // Twenty refused rows must give a single line about the missing table, not one per row
            // or per attempt.
            QVERIFY2(WriterLog::count({QStringLiteral("Instrumento2"),
                                       QStringLiteral("Falta una tabla")}) == 1,
                     qPrintable(WriterLog::all()));
            admin(QStringLiteral("ALTER TABLE %1 RENAME TO instrumento2").arg(away));
            // Five more rows arrive as the held ones become deliverable. They have to queue behind
            // them for the order check below to pass; the total is then 3 + 20 + 5 = 28.
            for (int i = 0; i < 5; ++i, ++seconds) {
                s.second();
                QThread::msleep(150);
            }
        }
        QVERIFY2(db.rowWriter()->waitIdle(20000), qPrintable(WriterLog::all()));
        QCOMPARE(db.rowWriter()->counters().blockedTables, 0);
        QCOMPARE(db.rowWriter()->counters().heldRows, qint64(0));
        for (const QString& t : {one, two}) {
            QCOMPARE(count(t), qint64(seconds));
            QCOMPARE(adminCount(QStringLiteral("SELECT count(DISTINCT hora) FROM %1").arg(t)),
                     qint64(seconds));
            // The time tells the readings apart and movira_fila tells the rows apart, so both
            // counts have to match the total.
            QCOMPARE(
                adminCount(QStringLiteral("SELECT count(DISTINCT movira_fila) FROM %1").arg(t)),
                qint64(seconds));
            QCOMPARE(adminCount(QStringLiteral("SELECT count(*) FROM (SELECT hora < lag(hora) "
                                               "OVER (ORDER BY id) AS back FROM %1) x WHERE back")
                                    .arg(t)),
                     qint64(0));
        }
        QCOMPARE(count(QStringLiteral("\"%1\".combinada").arg(station)), qint64(seconds - 1));
        const QString all = WriterLog::all();
        QVERIFY2(WriterLog::count({QStringLiteral("Instrumento2"),
                                   QStringLiteral("Falta una tabla")}) == 1,
                 qPrintable(all));
        QVERIFY2(WriterLog::count({QStringLiteral("Instrumento2"),
                                   QStringLiteral("se graba de nuevo")}) == 1,
                 qPrintable(all));
        // Only a table was missing, so the messages that belong to a lost server and its replay
        // must not appear.
        QVERIFY2(WriterLog::count({QStringLiteral("responde de nuevo")}) == 0, qPrintable(all));
        QVERIFY2(WriterLog::count({QStringLiteral("reenviadas")}) == 0, qPrintable(all));
    }

    // A table refused while the server also goes away for a while: the
    // outage and the table's fault keep a line each at either end, and every
    // row of both tables arrives once and in order once the table is back.
    void aMissingTableAndAnOutageTogetherLoseNothing() {
        if (qEnvironmentVariableIsEmpty("MOVIRA_PG_DIR"))
            QSKIP("MOVIRA_PG_DIR is not set: the server cannot be stopped from here");
        const QString station = freshStation();
        const auto table = [&station](const char* name) {
            return QStringLiteral("\"%1\".%2").arg(station, QLatin1String(name));
        };
        WriterLog log;
        TDatabase db;
        openStation(db, station);
        // The writer belongs to db, so this reference is good only while db stays open; the test
        // neither closes nor reopens it.
        ServerRowWriter& writer = *db.rowWriter();
        int i = 0;
        // The argument is a running total, not a number of new rows: i carries on between calls,
        // so submitUpTo(10) after submitUpTo(5) adds rows 5 to 9. Each number goes to both tables,
        // Instrumento1 first.
        const auto submitUpTo = [&](int end) {
            for (; i < end; ++i)
                for (const QString& t : {QStringLiteral("Instrumento1"), QStringLiteral("Instrumento2")})
                    writer.submit({t,
                                   {QStringLiteral("Hora"), QStringLiteral("Valor_medido")},
                                   {QStringLiteral("10:00:00"), QString::number(i)},
                                   {},
                                   {}});
        };
        submitUpTo(5);
        QVERIFY(writer.waitIdle(10000));
        admin(QStringLiteral("ALTER TABLE %1 RENAME TO instrumento2_fuera")
                  .arg(table("instrumento2")));
        submitUpTo(10);
        // Waits until the fault of the table has been noticed before the server is stopped, so
        // that the outage falls into a fault already under way.
        QTRY_COMPARE_WITH_TIMEOUT(writer.counters().heldRows, qint64(5), 10000);
        serverScript(QStringLiteral("pause"));
        submitUpTo(15);
        QTRY_VERIFY_WITH_TIMEOUT(!writer.counters().online, 10000);
        serverScript(QStringLiteral("resume"));
        submitUpTo(20);
        // All 20 rows of the intact table must arrive while the other one is still missing. That
        // one got 5 before the rename, so 15 of its rows are still held.
        QTRY_COMPARE_WITH_TIMEOUT(
            adminCount(QStringLiteral("SELECT count(*) FROM %1").arg(table("instrumento1"))),
            qint64(20), 20000);
        QCOMPARE(writer.counters().blockedTables, 1);
        QCOMPARE(writer.counters().heldRows, qint64(15));
        admin(QStringLiteral("ALTER TABLE %1 RENAME TO instrumento2")
                  .arg(table("instrumento2_fuera")));
        QVERIFY2(writer.waitIdle(20000), qPrintable(WriterLog::all()));
        for (const char* name : {"instrumento1", "instrumento2"}) {
            const QString t = table(name);
            QCOMPARE(adminCount(QStringLiteral("SELECT count(*) FROM %1").arg(t)), qint64(20));
            QCOMPARE(adminCount(QStringLiteral("SELECT count(DISTINCT valor_medido) FROM %1").arg(t)),
                     qint64(20));
            // All rows here have the same time, so the order is judged by the number stored as the
            // value. It is cast to int because as text 10 would sort before 9.
            QCOMPARE(adminCount(QStringLiteral("SELECT count(*) FROM (SELECT valor_medido::int < "
                                               "lag(valor_medido::int) OVER (ORDER BY id) AS back "
                                               "FROM %1) x WHERE back")
                                    .arg(t)),
                     qint64(0));
        }
        const QString all = WriterLog::all();
        // Each fragment has to occur in exactly one line, so neither the repeated refusals nor the
        // outage may log the same thing again.
        for (const char* line : {"Falta una tabla", "Instrumento2 de", "las filas se guardan en",
                                 "responde de nuevo"})
            QVERIFY2(WriterLog::count({QLatin1String(line)}) == 1,
                     qPrintable(QLatin1String(line) + QLatin1Char('\n') + all));
    }

    void aSpooledRowSentTwiceIsStoredOnce() {
        // Rows spooled while nobody listens, one of them then already on the
        // server (a crash after the server's commit, before the spool's delete).
        const QString station = freshStation();
        TDatabase db;
        // Opened once so that the tables exist and the path of the spool is known, then closed so
        // that no other writer is using that spool when the one below fills it.
        openStation(db, station);
        const QString spool = db.spoolFileFor(station);
        db.close();
        const QString dead =
            QStringLiteral("postgresql://movira@127.0.0.1:1/movira_test?station=%1").arg(station);
        QUuid first;
        {
            // Uses the station's own spool file with an address where nobody listens. All ten rows
            // end up in the file and wait there for the next writer that opens the same spool.
            ServerRowWriter writer(DatabaseTarget::parse(dead), spool);
            for (int i = 0; i < 10; ++i) {
                ServerRow row{QStringLiteral("Instrumento1"),
                              {QStringLiteral("Hora"), QStringLiteral("Valor_medido")},
                              {QStringLiteral("09:00:%1").arg(i, 2, 10, QLatin1Char('0')),
                               QString::number(i)},
                              QUuid::createUuid(),
                              {}};
                // The identity of the first row is kept so that the same row can be put on the
                // server by hand below, under the same movira_fila.
                if (i == 0) first = row.id;
                writer.submit(row);
            }
            QTRY_COMPARE_WITH_TIMEOUT(writer.counters().spooled, 10, 10000);
        }
        admin(QStringLiteral("INSERT INTO \"%1\".instrumento1 (hora, valor_medido, movira_fila) "
                             "VALUES ('09:00:00', '0', '%2')")
                  .arg(station, first.toString(QUuid::WithoutBraces)));
        openStation(db, station);
        QVERIFY(db.rowWriter()->waitIdle(10000));
        // Ten are counted although the table gains only nine: the row already present counts as
        // sent, leaves the spool and is not stored again.
        QCOMPARE(db.rowWriter()->counters().replayed, 10);
        const QString t = QStringLiteral("\"%1\".instrumento1").arg(station);
        QCOMPARE(adminCount(QStringLiteral("SELECT count(*) FROM %1").arg(t)), 10);
        QCOMPARE(adminCount(QStringLiteral("SELECT count(DISTINCT valor_medido) FROM %1").arg(t)),
                 10);
    }

    void aRecorderKilledWhileSpoolingLosesAtMostTheRowInFlight() {
        const QString station = freshStation();
        TDatabase db;
        openStation(db, station);
        const QString spool = db.spoolFileFor(station);
        db.close();
        // A child process spools rows for a server that is not there and is
        // killed without warning.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child is this same program. The variables make its main call spoolUntilKilled
        // instead of running the tests.
        env.insert(QStringLiteral("MOVIRA_TEST_SPOOL_CHILD"), spool);
        env.insert(QStringLiteral("MOVIRA_TEST_SPOOL_STATION"), station);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        qint64 reported = 0;
        QElapsedTimer t;
        t.start();
        QByteArray seen;
        // Each line: rows in the spool, rows handed over.
        const auto lastLine = [&seen] {
            // Returns the two numbers of the last complete line. With "12 13\n14 1" received so
            // far, the end is the line break after 13 and the begin is 0, so the result is 12 and
            // 13; the unfinished rest is ignored. Before the first line break the list is empty,
            // and the callers check its size.
            const qsizetype end = seen.lastIndexOf('\n');
            const qsizetype begin = end > 0 ? seen.lastIndexOf('\n', end - 1) + 1 : 0;
            return end < 0 ? QList<QByteArray>{} : seen.mid(begin, end - begin).split(' ');
        };
        // Waits for 60 rows in the spool, or gives up after 20 seconds so that a child that fails
        // cannot hang the test.
        while (reported < 60 && t.elapsed() < 20000) {
            child.waitForReadyRead(200);
            seen += child.readAllStandardOutput();
            if (const auto line = lastLine(); line.size() == 2) reported = line.at(0).toLongLong();
        }
        QVERIFY2(reported >= 60, seen.right(200).constData());
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        // The child may have written more between the last read and the kill. The limits below
        // need its very last line, so the rest of the pipe is read and both numbers are taken
        // again.
        seen += child.readAllStandardOutput();
        const auto line = lastLine();
        QCOMPARE(line.size(), 2);
        reported = line.at(0).toLongLong();
        const qint64 submitted = line.at(1).toLongLong();

        openStation(db, station);
        QVERIFY(db.rowWriter()->waitIdle(20000));
        const QString table = QStringLiteral("\"%1\".instrumento1").arg(station);
        // The child prints after each submit, so the kill can fall between a row being spooled and
        // its line. That is why one row more than the last line reports is allowed.
        const qint64 stored = adminCount(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        // Every row counted as spooled is there, once; at most the row being
        // handed over when the kill came is missing.
        QVERIFY2(stored >= reported && stored <= submitted + 1,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(stored).arg(reported).arg(submitted)));
        QCOMPARE(
            adminCount(QStringLiteral("SELECT count(DISTINCT valor_medido) FROM %1").arg(table)),
            stored);
        // The values count up from 0. If the highest is stored - 1 and all are different, as
        // checked above, there is no gap: only the end of the sequence can be missing.
        QCOMPARE(adminCount(QStringLiteral("SELECT max(valor_medido::int) FROM %1").arg(table)),
                 stored - 1);
    }
};

// The child of the kill test: spools numbered rows for a server that is not
// there, printing how many the spool holds, until it is killed.
int spoolUntilKilled(const QString& spool, const QString& station) {
    const DatabaseTarget dead = DatabaseTarget::parse(
        QStringLiteral("postgresql://movira@127.0.0.1:1/movira_test?station=%1").arg(station));
    // Nothing ends the loop below, so this writer is never shut down in an orderly way. What the
    // parent finds is what had reached the spool file by then.
    ServerRowWriter writer(dead, spool);
    for (int i = 0;; ++i) {
        writer.submit({QStringLiteral("Instrumento1"),
                       {QStringLiteral("Hora"), QStringLiteral("Valor_medido")},
                       {QStringLiteral("10:00:00"), QString::number(i)},
                       {},
                       {}});
        QThread::msleep(10);
        // The first number is what the writer has confirmed as spooled, the second what was handed
        // to it. The first can lag behind, so the parent uses them as lower and upper limit.
        printf("%lld %d\n", static_cast<long long>(writer.counters().spooled), i + 1);
        // Output to a pipe is held back in a buffer, and a killed process loses what is in it.
        // Without the flush the parent would see lines late and judge by old numbers.
        fflush(stdout);
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Decided before the tests are set up, so the child neither runs them nor starts a child of
    // its own.
    if (qEnvironmentVariableIsSet("MOVIRA_TEST_SPOOL_CHILD"))
        return spoolUntilKilled(qEnvironmentVariable("MOVIRA_TEST_SPOOL_CHILD"),
                                qEnvironmentVariable("MOVIRA_TEST_SPOOL_STATION"));
    TestPostgresRecording test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_postgres_recording.moc"
