// movira-cli events on a journal written by the program: listed with a
// filter, as CSV, as a PDF read back, checked whole, and a row edited by hand
// found and named.

#include "storage/database.h"
#include "storage/event_journal.h"
#include "support/recorded_database.h"
#include "support/test_paths.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Runs movira-cli events as a child process on a database filled through EventJournal, and checks
// its exit codes, printed lines and written files. The single test slot works in sequence on one
// file: three events are appended, the tool lists, exports and verifies them, and then one row is
// altered by plain SQL and verified again. That order matters, because the intact check must come
// before the alteration. The codes expected are 0 for success, 1 for a failed job and 2 for a bad
// argument.
class TestCliEvents : public QObject {
    Q_OBJECT

    struct Run {
        // Stays -1 when the tool does not finish in time, so it cannot pass for 0, 1 or 2.
        int code = -1;
        QString out, err;
    };
    static Run cli(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these two variables the child has no display to lean on, even when the test runs
        // on a desktop, so the PDF must be made without one.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(binPath(QStringLiteral("movira-cli")), QStringList{QStringLiteral("events")} + args);
        if (!p.waitForFinished(120000)) return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    void listsWritesAndVerifies();
};

void TestCliEvents::listsWritesAndVerifies() {
    QTemporaryDir dir;
    QString path;
    {
        // The block destroys the journal before the connection it was built on, and both before
        // the tool is started on the file.
        TDatabase db;
        path = openTemplateCopy(db, dir.path());
        EventJournal journal(db, QStringLiteral("horno"));
        const QDateTime at(QDate(2026, 12, 15), QTime(8, 0));
        journal.append({at, EventKind::AlarmOn, 3, 0, QStringLiteral("Alarma 2 activada"), {}, {}});
        journal.append({at.addSecs(60), EventKind::SetPointWritten, 3, 3,
                        QStringLiteral("Set point escrito"), QStringLiteral("120.0"),
                        QStringLiteral("135.0")});
        // A day later than the others and with 0 where they have 3: --from 16/12/2026 must keep
        // this event alone, and --instrument 3 must leave it out.
        journal.append({at.addDays(1), EventKind::AcquisitionStopped, 0, 3,
                        QStringLiteral("Adquisición detenida"), {}, {}});
        QVERIFY(journal.flush());
    }

    Run r = cli({QStringLiteral("--database"), path, QStringLiteral("--instrument"),
                 QStringLiteral("3")});
    QCOMPARE(r.code, 0);
    QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // The plain listing has no header, so two events give two lines. A wrong count ends the test
    // here, before lines[1] is read.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].contains(QStringLiteral("set_point")) &&
                 lines[1].contains(QStringLiteral("120.0 -> 135.0")),
             qPrintable(r.out));
    r = cli({QStringLiteral("--database"), path, QStringLiteral("--from"),
             QStringLiteral("16/12/2026")});
    QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts).size(), 1);
    // A kind that does not exist is a bad argument, 2, unlike a known kind that merely has no
    // events, which gives 1 further down.
    r = cli({QStringLiteral("--database"), path, QStringLiteral("--kind"), QStringLiteral("nada")});
    QCOMPARE(r.code, 2);

    const QString csv = dir.filePath(QStringLiteral("e.csv"));
    QCOMPARE(cli({QStringLiteral("--database"), path, QStringLiteral("--csv"), csv}).code, 0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count('\n'), 4); // header and three events

    const QString pdf = dir.filePath(QStringLiteral("e.pdf"));
    r = cli({QStringLiteral("--database"), path, QStringLiteral("--pdf"), pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(page.contains(QStringLiteral("Set point escrito")) &&
                 page.contains(QStringLiteral("135.0")) && page.contains(QStringLiteral("16/12/2026")),
             qPrintable(page));
    // Nothing to print: no file, a failure.
    const QString none = dir.filePath(QStringLiteral("none.pdf"));
    // None of the three events has this kind, so the selection is empty although the arguments are
    // good.
    r = cli({QStringLiteral("--database"), path, QStringLiteral("--kind"),
             QStringLiteral("clave_erronea"), QStringLiteral("--pdf"), none});
    QCOMPARE(r.code, 1);
    QVERIFY(!QFile::exists(none));

    r = cli({QStringLiteral("--database"), path, QStringLiteral("--verify")});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QStringLiteral("íntegro: 3 eventos")), qPrintable(r.out));

    // As a user with sqlite3 would: the set point's new value changed.
    {
        // A connection name of its own keeps this apart from other connections. The block ends the
        // QSqlDatabase before removeDatabase, which must find no handle still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hand"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        // Sequence 2 is the set point event. 135.0 becomes 125.0, still a plausible value, so only
        // a check of the stored contents can notice it.
        QVERIFY(QSqlQuery(db).exec(
            QStringLiteral("UPDATE EVENTOS SET Despues = '125.0' WHERE Secuencia = 2")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hand"));
    r = cli({QStringLiteral("--database"), path, QStringLiteral("--verify")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(QStringLiteral("evento 2")), qPrintable(r.out));
}

QTEST_GUILESS_MAIN(TestCliEvents)
#include "test_cli_events.moc"
