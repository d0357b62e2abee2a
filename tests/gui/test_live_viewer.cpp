// The main window on a recording that movira-recorder writes (the real
// recorder against movira-sim): it opens the file as a live viewer, marked in
// its title and status line, offers nothing that writes, shows each new row
// within a second of its commit, and holds nothing between two looks.
#include "acquisition/acquisition_session.h"
#include "app/widgets/forma_eleccion_base.h"
#include "app/widgets/main_form.h"
#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "storage/database.h"
#include "support/gui/message_box_recorder.h"
#include "support/recorder_process.h"
#include "support/sim_process.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "tables/paged_table_model.h"
#include "tables/widgets/forma_base.h"

namespace {

// A plain connection that never waits: what an outside program sees.
class Probe {
public:
    explicit Probe(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        db.open();
    }
    ~Probe() { QSqlDatabase::removeDatabase(m_name); }
    // Rows of instrument 1 committed so far; -1 while a commit is under way.
    int rows() {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(QStringLiteral("SELECT count(*) FROM Instrumento1")) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }
    // Whether nobody holds the file: an exclusive lock is granted at once.
    bool nobodyReads() {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) return false;
        q.exec(QStringLiteral("ROLLBACK"));
        return true;
    }

private:
    QString m_name = QStringLiteral("probe");
};

} // namespace

class TestLiveViewer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theWindowWatchesARecordingAndFollowsItsRows() {
        LiveRecording live;
        const QString failed = live.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        auto& [sim, folder, recorder] = live;
        QTest::qWait(1500);

        // The viewer's own folder knows the same instruments.
        RecordingFolder viewerHome;
        viewerHome.writeIni(sim.devicePath());
        MessageBoxRecorder boxes{QMessageBox::Yes};
        StartOptions options;
        options.programDir = viewerHome.home();
        options.databasePath = folder.database;
        options.noSplash = true;
        options.tables = {1};
        auto window = std::make_unique<TMainForm>(options);
        TMainForm& w = *window;
        QVERIFY(w.StartUp());
        w.openStartWindows();
        w.show();

        const TDatabase& db = w.context().database;
        QVERIFY(db.isWatching());
        QVERIFY(db.isReadOnly());
        QVERIFY2(db.writerHolder().startsWith(QStringLiteral("movira-recorder, proceso ")),
                 qPrintable(db.writerHolder()));
        const QString mark = QStringLiteral("Solo lectura: grabando otro programa");
        QVERIFY2(w.windowTitle().endsWith(mark), qPrintable(w.windowTitle()));
        QCOMPARE(w.statusText(1), folder.database + QStringLiteral("  (") + mark + QLatin1Char(')'));
        QVERIFY(!w.Comenzar->isEnabled());
        QVERIFY(w.context().tablesReadOnly());
        QVERIFY(!w.DeleteInstrumentValues);
        // Asked to acquire anyway (--acquire, a shortcut): it says why.
        w.ComenzarExecute();
        QVERIFY(!w.session().running());
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("la está grabando otro programa (movira-recorder, proceso ")),
                 qPrintable(boxes[0].text));

        auto* table = qobject_cast<TFormaBase*>(w.windows().tableWindow(1));
        QVERIFY(table);
        QVERIFY(!table->BotonBorrar->isEnabled());
        QVERIFY(table->Tabla->isReadOnly());

        // Each new row shows within a second of its commit, as an outside
        // reader sees the commit.
        Probe probe(folder.database);
        qint64 slowest = 0;
        for (int k = 0; k < 3; ++k) {
            int committed = -1;
            while (committed < 0)
                committed = probe.rows();
            QElapsedTimer sinceCommit;
            QDeadlineTimer deadline(5000);
            int now = committed;
            while (now <= committed && !deadline.hasExpired()) {
                QTest::qWait(10);
                const int seen = probe.rows();
                if (seen > now) now = seen;
            }
            QVERIFY(now > committed);
            sinceCommit.start();
            QTRY_VERIFY_WITH_TIMEOUT(table->Tabla->rowCount() >= now, 1000);
            slowest = std::max(slowest, sinceCommit.elapsed());
        }
        qInfo() << "slowest row shown" << slowest << "ms after its commit";

        // Between two looks the viewer holds nothing: the exclusive lock is
        // free at once, except while the recorder itself commits.
        bool free = false;
        for (int i = 0; i < 20 && !free; ++i) {
            free = probe.nobodyReads();
            if (!free) QTest::qWait(37);
        }
        QVERIFY(free);
        QVERIFY(!recorder.log().contains(QStringLiteral("no se pudo grabar")));
        window.reset();
        QVERIFY(recorder.stop());
    }

    // The recorder publishes its own rows, so a window that only watches
    // publishes nothing; switched to a database of its own ("Cargar base") it
    // publishes again, with its status line back.
    void aViewerPublishesOnlyOnceItHoldsADatabaseOfItsOwn() {
        LiveRecording live;
        const QString failed = live.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        RecordingFolder viewerHome;
        viewerHome.writeIni(live.sim.devicePath());
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closed = probe.serverPort();
        probe.close(); // nobody listens there: the publisher says so
        QFile ini(viewerHome.dir.filePath(QStringLiteral("MVdatos/Movira.ini")));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("[MQTT]\nHabilitado=1\nServidor=127.0.0.1\nPuerto=" + QByteArray::number(closed) +
                  "\nEstacion=visor\n");
        ini.close();

        MessageBoxRecorder boxes{QMessageBox::Yes};
        StartOptions options;
        options.programDir = viewerHome.home();
        options.databasePath = live.folder.database;
        options.noSplash = true;
        auto window = std::make_unique<TMainForm>(options);
        QVERIFY(window->StartUp());
        QVERIFY(window->context().database.isWatching());
        QVERIFY(!window->mqtt());
        auto* label = window->findChild<QLabel*>(QStringLiteral("MqttStatus"));
        QVERIFY(!label || label->isHidden());

        // viewerHome's own copy of the template: writable, nobody records it.
        setDatabaseChoiceHook([&](QString& chosen, bool&) {
            chosen = viewerHome.database;
            return true;
        });
        window->CargarBaseExecute();
        setDatabaseChoiceHook({});
        QVERIFY(!window->context().database.isReadOnly());
        QVERIFY(window->mqtt());
        label = window->findChild<QLabel*>(QStringLiteral("MqttStatus"));
        QVERIFY(label);
        QTRY_VERIFY_WITH_TIMEOUT(label->text().contains(QString::number(closed)), 10000);
        QVERIFY(!label->isHidden());
        QCOMPARE(window->findChildren<QLabel*>(QStringLiteral("MqttStatus")).size(), 1);
        window.reset();
        QVERIFY(live.recorder.stop());
    }
};

QTEST_MAIN(TestLiveViewer)
#include "test_live_viewer.moc"
