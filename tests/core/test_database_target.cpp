// What --database, "Cargar base" and movira-cli export accept: an SQLite path
// as it is, or a station on a PostgreSQL server, and why a server address is
// refused.

#include "storage/database.h"
#include "storage/database_target.h"

#include <QtTest>

// Runs DatabaseTarget::parse over three tables of texts: server addresses whose parts must come
// out, texts that must stay file paths, and addresses that must end in a TDatabaseError. Each
// _data slot fills the rows for the slot it is named after, which Qt Test then calls once per row.
// The last test hands a bad address to TDatabase::open and checks that the same refusal reaches
// the caller while the database stays closed. The tests share no state, so a new case is just one
// more row.
class TestDatabaseTarget : public QObject {
    Q_OBJECT

private slots:
    void serverAddressesAreRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("dbname");
        QTest::addColumn<QString>("station");
        QTest::newRow("full") << "postgresql://planta@srv.local:5433/movira?station=Horno_2"
                              << "planta"
                              << "srv.local" << 5433 << "movira"
                              << "Horno_2";
        // Without a user the field is an empty string, and without a port it is 5432, the usual
        // PostgreSQL port.
        QTest::newRow("no user, default port") << "postgresql://10.0.0.5/datos?station=L1"
                                               << ""
                                               << "10.0.0.5" << 5432 << "datos"
                                               << "L1";
        // The short scheme counts as a server too, and the outer spaces are dropped: the station
        // must be "x", not "x" followed by two spaces.
        QTest::newRow("short scheme, spaces around") << "  postgres://u@h/d?station=x  "
                                                     << "u"
                                                     << "h" << 5432 << "d"
                                                     << "x";
        // The brackets keep the colons of the IPv6 address apart from the one before the port. The
        // host comes out without them, as ::1, and the port as 6000.
        QTest::newRow("ipv6") << "postgresql://[::1]:6000/d?station=s"
                              << ""
                              << "::1" << 6000 << "d"
                              << "s";
        QTest::newRow("letters beyond ascii") << "postgresql://h/d?station=Año_3"
                                              << ""
                                              << "h" << 5432 << "d"
                                              << "Año_3";
    }
    void serverAddressesAreRead() {
        QFETCH(QString, text);
        const DatabaseTarget t = DatabaseTarget::parse(text);
        QVERIFY(t.isServer());
        QTEST(t.user, "user");
        QTEST(t.host, "host");
        QTEST(t.port, "port");
        QTEST(t.dbname, "dbname");
        QTEST(t.station, "station");
        // Written back and read again, it names the same station.
        const DatabaseTarget again = DatabaseTarget::parse(t.text());
        // The two written forms are compared with each other, not with the typed text, so text()
        // may tidy the spelling as long as reading it back gives the same result.
        QCOMPARE(again.text(), t.text());
        QCOMPARE(again.station, t.station);
    }

    void pathsAreTakenAsTheyAre_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "/home/planta/MVdatos/horno.mdb";
        QTest::newRow("relative") << "datos.mdb";
        QTest::newRow("colon in a name") << "/tmp/a:b?station=x.mdb";
        // A scheme of another database is not an error for parse: the whole text becomes a path.
        QTest::newRow("other scheme") << "mysql://h/d";
    }
    void pathsAreTakenAsTheyAre() {
        QFETCH(QString, text);
        const DatabaseTarget t = DatabaseTarget::parse(text);
        QVERIFY(!t.isServer());
        QCOMPARE(t.path, text);
        QCOMPARE(t.text(), text);
    }

    // The reason is a fragment looked for inside the message, so rewording a message in parse can
    // break rows here.
    void badAddressesAreRefusedWithTheReason_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // "secreto" is the word the test below searches for in the message; no other row contains
        // it.
        QTest::newRow("password") << "postgresql://u:secreto@h/d?station=s"
                                  << "la contraseña no se escribe en la dirección";
        // The colon alone is enough for the refusal, even with nothing after it.
        QTest::newRow("empty password") << "postgresql://u:@h/d?station=s"
                                        << "la contraseña no se escribe";
        QTest::newRow("no host") << "postgresql:///d?station=s"
                                 << "falta el nombre del servidor";
        QTest::newRow("no database") << "postgresql://h?station=s"
                                     << "falta el nombre de la base de datos";
        QTest::newRow("two path parts") << "postgresql://h/d/e?station=s"
                                        << "no puede tener";
        QTest::newRow("no station") << "postgresql://h/d"
                                    << "falta el nombre de la estación";
        QTest::newRow("empty station") << "postgresql://h/d?station="
                                       << "falta el nombre";
        // %22, %3B and %20 are the URL forms of a double quote, a semicolon and a space. Encoded
        // or typed directly, such characters get the same refusal.
        QTest::newRow("quote") << "postgresql://h/d?station=a%22b"
                               << "solo puede tener letras, dígitos y _";
        QTest::newRow("single quote") << "postgresql://h/d?station=a'b"
                                      << "solo puede tener";
        QTest::newRow("semicolon") << "postgresql://h/d?station=a%3Bdrop"
                                   << "solo puede tener";
        QTest::newRow("space") << "postgresql://h/d?station=a%20b"
                               << "solo puede tener";
        QTest::newRow("dot") << "postgresql://h/d?station=a.b"
                             << "solo puede tener";
        // 64 characters is one more than the 63 bytes PostgreSQL keeps of a name by default.
        QTest::newRow("too long") << "postgresql://h/d?station=" + QString(64, QLatin1Char('x'))
                                  << "demasiado largo";
        QTest::newRow("two stations") << "postgresql://h/d?station=a&station=b"
                                      << "una sola vez";
        // An option that is not known is refused and named in the message, not silently ignored.
        QTest::newRow("unknown option") << "postgresql://h/d?station=a&sslmode=disable"
                                        << "opción desconocida \"sslmode\"";
        // TCP ports end at 65535.
        QTest::newRow("bad port") << "postgresql://h:99999/d?station=s"
                                  << "no sirve";
        QTest::newRow("fragment") << "postgresql://h/d?station=s#x"
                                  << "sobra el texto";
    }
    void badAddressesAreRefusedWithTheReason() {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        try {
            DatabaseTarget::parse(text);
            // Reached only when parse threw nothing, so a bad address that is accepted fails its
            // row.
            QFAIL("accepted");
        } catch (const TDatabaseError& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("La dirección del servidor no sirve")),
                     qPrintable(e.text()));
            QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
            // A password typed by mistake is never repeated in a message.
            QVERIFY2(!e.text().contains(QStringLiteral("secreto")), qPrintable(e.text()));
        }
    }

    void openRefusesABadAddressBeforeAnyConnection() {
        TDatabase db;
        try {
            // The semicolon is typed as it is here, and open must refuse it for the same reason
            // parse gives.
            db.open(QStringLiteral("postgresql://h/d?station=x;DROP"));
            QFAIL("opened");
        } catch (const TDatabaseError& e) {
            QVERIFY(e.text().contains(QStringLiteral("solo puede tener letras")));
        }
        // The failed open must leave nothing half made: the object is not open and offers no row
        // writer.
        QVERIFY(!db.isOpen());
        QVERIFY(db.rowWriter() == nullptr);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseTarget)
#include "test_database_target.moc"
