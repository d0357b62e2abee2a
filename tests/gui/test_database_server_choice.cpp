// The chooser's "Servidor..." button: a station on a PostgreSQL server typed
// as an address, checked before the chooser closes, and kept in Bases.lst
// with the files used before.

#include "app/widgets/forma_eleccion_base.h"
#include "storage/bases_list.h"
#include "support/gui/message_box_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestDatabaseServerChoice : public QObject {
    Q_OBJECT

private slots:
    void aStationAddressIsCheckedAndKept() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath(QFileInfo(basesListPath(home.path())).path()));
        MessageBoxRecorder boxes;
        TFormaEleccionBase chooser(home.path(), QString());
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        const QString dir = qEnvironmentVariable("MOVIRA_SCREENSHOT_DIR", QDir::currentPath());
        QVERIFY(
            chooser.grab().save(QDir(dir).filePath(QStringLiteral("forma_eleccion_servidor.png"))));

        // A quote in the station name: told at once, the chooser stays open.
        QStringList answers{QStringLiteral("postgresql://planta@srv/movira?station=Horno'1"),
                            QStringLiteral("postgresql://planta@srv:5433/movira?station=Horno_1")};
        chooser.AskServerTarget = [&answers] { return answers.takeFirst(); };
        chooser.BotonServidor->click();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().first().contains(QStringLiteral("solo puede tener letras")));
        QVERIFY(chooser.isVisible());
        QCOMPARE(chooser.result(), 0);

        chooser.BotonServidor->click();
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(chooser.RutaBase,
                 QStringLiteral("postgresql://planta@srv:5433/movira?station=Horno_1"));
        QVERIFY(readBasesList(basesListPath(home.path())).contains(chooser.RutaBase));

        // Cancelled: nothing happens.
        TFormaEleccionBase again(home.path(), QStringLiteral("/x.mdb"));
        again.AskServerTarget = [] { return QString(); };
        again.show();
        again.BotonServidor->click();
        QCOMPARE(again.RutaBase, QStringLiteral("/x.mdb"));
        QVERIFY(again.isVisible());
        // The address used before is offered in the list.
        QVERIFY(again.items().contains(chooser.RutaBase));
    }
};

QTEST_MAIN(TestDatabaseServerChoice)
#include "test_database_server_choice.moc"
