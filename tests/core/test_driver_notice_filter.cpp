// The filter of the database driver's own warnings: they are counted, not
// printed, and every other message reaches the handler that was there
// before. With the PostgreSQL test server (MOVIRA_PG_TEST) the driver is made
// to warn for real: a prepared statement freed on a connection the server
// has ended.
#include "storage/driver_notice_filter.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcDriverLike, "qt.sql.postgresql")
Q_LOGGING_CATEGORY(lcOther, "movira.test.other")

// What reached the handler in place before the filter.
QStringList g_passed;

void keep(QtMsgType, const QMessageLogContext&, const QString& text) {
    g_passed << text;
}

} // namespace

class TestDriverNoticeFilter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qInstallMessageHandler(keep);
        DriverNoticeFilter::install();
        DriverNoticeFilter::install(); // a second call changes nothing
        QVERIFY(DriverNoticeFilter::installed());
    }

    void theDriversWarningsAreCountedAndTheRestPass() {
        g_passed.clear();
        DriverNoticeFilter::take();
        qWarning("Unable to free statement: server closed the connection unexpectedly");
        qWarning("QPSQLDriver::rollbackTransaction: Could not rollback transaction");
        qWarning("QSqlQuery::exec: database not open");
        qCWarning(lcDriverLike) << "a warning of the driver's category";
        // Kept: not the driver's, a critical one, QSqlDatabase's own.
        qWarning("Otra cosa: QPSQLDriver:: en medio");
        qCritical("QPSQLDriver::open: critical");
        qWarning("QSqlDatabasePrivate::removeDatabase: connection 'x' is still in use");
        qCWarning(lcOther) << "Not at the start: Unable to free statement";
        const DriverNoticeFilter::Notices n = DriverNoticeFilter::take();
        QCOMPARE(n.count, qint64(4));
        QCOMPARE(n.first,
                 QStringLiteral("Unable to free statement: server closed the connection unexpectedly"));
        QCOMPARE(g_passed.size(), 4);
        QVERIFY(g_passed[0].startsWith(QStringLiteral("Otra cosa")));
        QCOMPARE(DriverNoticeFilter::summaryLine(n),
                 QStringLiteral("Avisos del controlador de la base de datos: 4 (el primero: Unable "
                                "to free statement: server closed the connection unexpectedly)"));
        QCOMPARE(DriverNoticeFilter::take().count, qint64(0));
    }

    void aStatementFreedOnAnEndedConnectionIsCounted() {
        const QUrl url(qEnvironmentVariable("MOVIRA_PG_TEST"));
        if (url.isEmpty()) QSKIP("MOVIRA_PG_TEST is not set (scripts/pg-test-server.sh start)");
        g_passed.clear();
        DriverNoticeFilter::take();
        for (const char* name : {"filter-victim", "filter-admin"}) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(url.host());
            db.setPort(url.port(5432));
            db.setUserName(url.userName());
            db.setDatabaseName(url.path().mid(1));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        }
        {
            QSqlDatabase victim = QSqlDatabase::database(QStringLiteral("filter-victim"));
            std::optional<QSqlQuery> prepared(std::in_place, victim);
            QVERIFY(prepared->prepare(QStringLiteral("SELECT ? + 1")));
            QSqlQuery pid(victim);
            QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
            QSqlQuery end(QSqlDatabase::database(QStringLiteral("filter-admin")));
            QVERIFY(end.exec(QStringLiteral("SELECT pg_terminate_backend(%1)")
                                 .arg(pid.value(0).toInt())));
            QTest::qWait(200);
            prepared.reset(); // frees the statement on a connection the server ended
        }
        for (const char* name : {"filter-victim", "filter-admin"}) {
            QSqlDatabase::database(QLatin1String(name), false).close();
            QSqlDatabase::removeDatabase(QLatin1String(name));
        }
        const DriverNoticeFilter::Notices n = DriverNoticeFilter::take();
        QVERIFY2(n.count >= 1, qPrintable(g_passed.join(QLatin1Char('\n'))));
        for (const QString& line : std::as_const(g_passed))
            QVERIFY2(!line.contains(QStringLiteral("Unable to free statement")), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestDriverNoticeFilter)
#include "test_driver_notice_filter.moc"
