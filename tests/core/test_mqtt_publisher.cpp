// The MQTT publisher against a real mosquitto: the topics and documents a
// subscriber sees, the retained state and last will, rows kept on disk while
// the broker is away and delivered in order once it is back, the faults that
// must give one clear line without holding up the caller. Tests that need a
// broker skip without scripts/mqtt-test-server.sh (MOVIRA_MQTT_PORT).
#include "config/ini_file.h"
#include "config/mqtt_settings.h"
#include "network/mqtt_payloads.h"
#include "network/mqtt_publisher.h"
#include "network/mqtt_topics.h"
#include "support/mqtt_broker.h"
#include "support/mqtt_subscriber.h"
#include "support/test_files.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

// An unset or non-numeric variable reads as 0, which NEED_BROKER takes as "no broker here".
int brokerPort() {
    return qEnvironmentVariableIntValue("MOVIRA_MQTT_PORT");
}

// A macro because QSKIP returns from the function it stands in: it has to be used directly in the
// test body, before anything that needs the broker. In a helper it would end only the helper.
#define NEED_BROKER()                                                                              \
    if (brokerPort() == 0) QSKIP("no MQTT test broker (scripts/mqtt-test-server.sh start)")

// The prefix set here has to match the "prueba/<station>/#" filters of the subscribers, otherwise
// they receive nothing. User, password file, CA file and QoS stay at their defaults, and a test
// overrides what it needs.
MqttSettings settingsFor(int port, const QString& station) {
    MqttSettings s;
    s.Habilitado = true;
    s.Servidor = QStringLiteral("127.0.0.1");
    s.Puerto = port;
    s.Prefijo = QStringLiteral("prueba");
    s.Estacion = station;
    return s;
}

// A station name of its own for each test: retained messages of one test
// never reach another.
QString uniqueStation() {
    // Id128 gives hex digits without braces or hyphens, so the name passes unchanged through the
    // topic cleaning and can be put as it is into a subscriber's filter.
    return QStringLiteral("st-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// Short times so that time-outs and several retries fit into a test. The queue capacity is left at
// its default; the full-queue test lowers it itself.
MqttPublisher::Limits quickLimits() {
    MqttPublisher::Limits l;
    l.connectTimeoutMs = 1500;
    l.firstRetryMs = 200;
    l.maxRetryMs = 800;
    return l;
}

// The number is carried twice, as the measured value and as seconds after 10:00: rowNumber(7) is
// "7" at 10:00:07. Order, gaps and repeats can so be read from the values alone. The last two
// alarms hold one value not read and one failed read.
StoredReading rowNumber(int i) {
    return {QStringLiteral("16/12/2026"), QTime(10, 0).addSecs(i).toString(QStringLiteral("hh:mm:ss")),
            QString::number(i), QStringLiteral("100.0"), QStringLiteral("50"),
            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("N.I."), QStringLiteral("Err")};
}

// The Valor_medido of each registro received live, in order.
QStringList rowValues(const MqttSubscriber& sub, const QString& topic) {
    // A document without the field adds an empty string instead of being passed over, so it still
    // shows up in the comparisons.
    QStringList values;
    for (const auto& m : sub.on(topic))
        values << m.json()[QStringLiteral("fila")].toObject()[QStringLiteral("Valor_medido")].toString();
    return values;
}

// Both ends are included: numbers(4, 8) has five entries.
QStringList numbers(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

// The condition is tested before the first wait, so one that already holds returns at once. qWait
// keeps this thread's event loop running between checks; a plain sleep would hold back the queued
// signals and timers many conditions depend on.
bool waitUntil(const std::function<bool()>& check, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!check()) {
        if (t.elapsed() > timeoutMs) return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each X from the rows of
// X_data. The first four tests work without a broker; the others begin with or contain NEED_BROKER
// and take a station and a temporary directory of their own, so no queue file or topic is shared.
class TestMqttPublisher : public QObject {
    Q_OBJECT
private slots:
    void topicLevelsAreCleaned_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("base");
        QTest::newRow("plain") << "movira" << "horno-a" << "movira/horno-a";
        // Space, slash, plus and hash each become one underscore, so "2/A+#" ends as "2_A__"; the
        // accented letter stays. A slash left in the station would add a topic level, and + or #
        // are wildcards that may not be published to.
        QTest::newRow("wildcards and slash") << "movira" << "Línea 2/A+#" << "movira/Línea_2_A__";
        // In the prefix, unlike the station, slashes do separate levels; the empty levels from
        // doubled or trailing ones are dropped.
        QTest::newRow("prefix levels kept") << "planta//hornos/" << "x" << "planta/hornos/x";
        QTest::newRow("prefix level with space") << "mi planta" << "x" << "mi_planta/x";
        // A blank station still has to fill its level, so it becomes a single underscore.
        QTest::newRow("empty station") << "movira" << "  " << "movira/_";
    }
    void topicLevelsAreCleaned() {
        QFETCH(QString, prefix);
        QFETCH(QString, station);
        QFETCH(QString, base);
        const MqttTopics topics(prefix, station);
        QCOMPARE(topics.base(), base);
        // The instrument number is a level of its own between the base and the kind of message;
        // events and state belong to the whole station and have none.
        QCOMPARE(topics.row(3), base + QStringLiteral("/3/registro"));
        QCOMPARE(topics.reading(12), base + QStringLiteral("/12/lectura"));
        QCOMPARE(topics.events(), base + QStringLiteral("/eventos"));
        QCOMPARE(topics.state(), base + QStringLiteral("/estado"));
    }

    void readingTextsBecomeNumbersOrNull_data() {
        QTest::addColumn<QString>("text");
        // An invalid QVariant stands for "no number". This keeps a true zero, as in the "integer"
        // row, apart from a reading that failed.
        QTest::addColumn<QVariant>("number");
        QTest::newRow("point") << "12.5" << QVariant(12.5);
        QTest::newRow("comma") << "-3,25" << QVariant(-3.25);
        QTest::newRow("integer") << "0" << QVariant(0.0);
        QTest::newRow("failed read") << "Err" << QVariant();
        QTest::newRow("not read") << "N.I." << QVariant();
        QTest::newRow("empty") << "" << QVariant();
    }
    void readingTextsBecomeNumbersOrNull() {
        QFETCH(QString, text);
        QFETCH(QVariant, number);
        const std::optional<double> n = readingNumber(text);
        // Presence is compared first, so the value is only dereferenced when there is one.
        QCOMPARE(n.has_value(), number.isValid());
        if (n) QCOMPARE(*n, number.toDouble());
    }

    void settingsSectionReadAndDefaults() {
        IniFile old;
        // There is no [mqtt] section at all, so what follows are the defaults: publishing is off
        // unless it is asked for.
        old.loadBytes("[General]\nTiempoScan=0\n");
        const MqttSettings d = readMqttSettings(old);
        QVERIFY(!d.Habilitado);
        QCOMPARE(d.Puerto, 1883);
        QCOMPARE(d.Prefijo, QStringLiteral("movira"));
        QCOMPARE(d.QoS, 1);
        QVERIFY(!d.station().isEmpty()); // the host name

        IniFile ini;
        // The values differ from the defaults checked above, so a key that was ignored would show.
        // QoS=0 also proves that a given zero is not mistaken for a missing key.
        ini.loadBytes("[mqtt]\nHabilitado=1\nServidor=broker.planta\nPuerto=8883\nPrefijo=planta\n"
                      "Estacion=Horno A\nQoS=0\nUsuario=movira\nArchivoClave=/etc/movira/clave\n"
                      "ArchivoCA=/etc/movira/ca.pem\n");
        const MqttSettings s = readMqttSettings(ini);
        QVERIFY(s.Habilitado);
        QCOMPARE(s.Servidor, QStringLiteral("broker.planta"));
        QCOMPARE(s.Puerto, 8883);
        // The configured name comes back as written, space included; cleaning it for use in a
        // topic is left to MqttTopics.
        QCOMPARE(s.station(), QStringLiteral("Horno A"));
        QCOMPARE(s.QoS, 0);
        QCOMPARE(s.ArchivoClave, QStringLiteral("/etc/movira/clave"));
        QCOMPARE(s.ArchivoCA, QStringLiteral("/etc/movira/ca.pem"));

        // Written and read back unchanged.
        IniFile again;
        // The settings go through bytes and a second IniFile, so the written text itself is tested
        // and not just the values held in memory.
        writeMqttSettings(again, s);
        IniFile reread;
        reread.loadBytes(again.toBytes());
        const MqttSettings r = readMqttSettings(reread);
        QCOMPARE(r.Servidor, s.Servidor);
        QCOMPARE(r.Puerto, s.Puerto);
        QCOMPARE(r.Usuario, s.Usuario);
        QCOMPARE(r.ArchivoCA, s.ArchivoCA);
    }

    void serverArgument_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0: refused
        QTest::newRow("host") << "broker" << "broker" << 1883;
        QTest::newRow("host and port") << "10.0.0.5:1884" << "10.0.0.5" << 1884;
        // The brackets are what separates the colons of the address from the one before the port;
        // they are not part of the host returned.
        QTest::newRow("ipv6") << "[::1]:1885" << "::1" << 1885;
        QTest::newRow("bad port") << "broker:http" << "" << 0;
        // Ports end at 65535. A bad port refuses the whole text instead of falling back to 1883.
        QTest::newRow("port out of range") << "broker:70000" << "" << 0;
        QTest::newRow("no host") << ":1883" << "" << 0;
    }
    void serverArgument() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        const auto server = parseMqttServer(text);
        // Port 0 in the row means that no server may be returned; the return below then avoids
        // reading an empty optional.
        QCOMPARE(server.has_value(), port != 0);
        if (!server) return;
        QCOMPARE(server->host, host);
        QCOMPARE(server->port, port);
    }

    void documentsAndRetainedState() {
        NEED_BROKER();
        QTemporaryDir dir;
        const QString station = uniqueStation();
        // Subscribed before the publisher exists, so that "online" and the documents arrive live
        // and not as retained copies.
        MqttSubscriber sub(brokerPort(), QStringLiteral("prueba/%1/#").arg(station));
        QVERIFY(sub.waitConnected());
        // Held by pointer so that the test can end the publisher while the subscriber is still
        // listening for "offline".
        auto publisher = std::make_unique<MqttPublisher>(settingsFor(brokerPort(), station),
                                                         dir.filePath(QStringLiteral("cola.db")),
                                                         quickLimits());
        const MqttTopics t = publisher->topics();
        QVERIFY(sub.waitFor([&](const auto&) { return !sub.on(t.state()).isEmpty(); }));
        QCOMPARE(sub.on(t.state()).first().payload, QByteArray("online"));

        StoredReading reading = rowNumber(0);
        // One value that is a number and one failed read, to see both forms in the same document.
        reading.VM = QStringLiteral("123.4");
        reading.AL1 = QStringLiteral("Err");
        publisher->publishReading(2, QStringLiteral("Horno 2"), QStringLiteral("ºC"), reading);
        publisher->publishRow(2, QStringLiteral("Horno 2"), QStringLiteral("ºC"),
                              QStringLiteral("Lote 7"), reading);
        StoredEvent event;
        event.sequence = 41;
        event.moment = QStringLiteral("2026-12-16T10:00:05.250");
        event.station = station;
        event.instrument = 2;
        event.kind = QStringLiteral("alarm_on");
        event.text = QStringLiteral("Alarma 1 activada");
        event.hash = QStringLiteral("ab12");
        publisher->publishEvent(event);
        // The three documents go to different topics, so the wait asks for all of them together
        // and assumes no order among them.
        QVERIFY(sub.waitFor([&](const auto&) {
            return !sub.on(t.reading(2)).isEmpty() && !sub.on(t.row(2)).isEmpty() &&
                   !sub.on(t.events()).isEmpty();
        }));

        const QJsonObject lectura = sub.on(t.reading(2)).first().json();
        QCOMPARE(lectura[QStringLiteral("instrumento")].toInt(), 2);
        QCOMPARE(lectura[QStringLiteral("nombre")].toString(), QStringLiteral("Horno 2"));
        QCOMPARE(lectura[QStringLiteral("unidad")].toString(), QStringLiteral("ºC"));
        const QDateTime when =
            QDateTime::fromString(lectura[QStringLiteral("hora")].toString(), Qt::ISODate);
        // The stored "16/12/2026" and "10:00:00" are local time. QDateTime compares instants, so
        // this holds whatever offset the machine's zone puts into the text.
        QCOMPARE(when, QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        QVERIFY2(lectura[QStringLiteral("hora")].toString().contains(
                     QRegularExpression(QStringLiteral("(Z|[+-]\\d\\d:\\d\\d)$"))),
                 "the time carries its offset");
        const QJsonObject values = lectura[QStringLiteral("lecturas")].toObject();
        // A stored reading has nine fields; without date and time seven remain.
        QCOMPARE(values.size(), 7);
        QCOMPARE(values[QStringLiteral("VM")][QStringLiteral("valor")].toDouble(), 123.4);
        QCOMPARE(values[QStringLiteral("VM")][QStringLiteral("texto")].toString(), QStringLiteral("123.4"));
        // isNull() is false for a missing key, so "valor" must be present and null. The text
        // beside it still tells a failed read ("Err") from one not made ("N.I.").
        QVERIFY(values[QStringLiteral("AL1")][QStringLiteral("valor")].isNull());
        QCOMPARE(values[QStringLiteral("AL1")][QStringLiteral("texto")].toString(), QStringLiteral("Err"));
        QVERIFY(values[QStringLiteral("AL3")][QStringLiteral("valor")].isNull());
        QCOMPARE(values[QStringLiteral("AL3")][QStringLiteral("texto")].toString(), QStringLiteral("N.I."));

        const QJsonObject fila = sub.on(t.row(2)).first().json()[QStringLiteral("fila")].toObject();
        // A row carries its values as text, with only the date turned into year-month-day form.
        // The whole object is compared, so an extra, missing or renamed column fails, while the
        // order of the keys does not matter.
        const QJsonObject expected{
            {QStringLiteral("Fecha"), QStringLiteral("2026-12-16")},
            {QStringLiteral("Hora"), QStringLiteral("10:00:00")},
            {QStringLiteral("Valor_medido"), QStringLiteral("123.4")},
            {QStringLiteral("Partida"), QStringLiteral("Lote 7")},
            {QStringLiteral("Set_point"), QStringLiteral("100.0")},
            {QStringLiteral("Potencia"), QStringLiteral("50")},
            {QStringLiteral("Alarma_1"), QStringLiteral("Err")},
            {QStringLiteral("Alarma_2"), QStringLiteral("0")},
            {QStringLiteral("Alarma_3"), QStringLiteral("N.I.")},
            {QStringLiteral("Alarma_4"), QStringLiteral("Err")}};
        QCOMPARE(fila, expected);

        const QJsonObject ev = sub.on(t.events()).first().json();
        QCOMPARE(ev[QStringLiteral("secuencia")].toInteger(), 41);
        QCOMPARE(ev[QStringLiteral("tipo")].toString(), QStringLiteral("alarm_on"));
        QCOMPARE(ev[QStringLiteral("texto")].toString(), QStringLiteral("Alarma 1 activada"));
        QCOMPARE(ev[QStringLiteral("instrumento")].toInt(), 2);
        // The event was given no earlier value; the key must still be there, as null.
        QVERIFY(ev[QStringLiteral("antes")].isNull());
        QCOMPARE(QDateTime::fromString(ev[QStringLiteral("hora")].toString(), Qt::ISODateWithMs),
                 QDateTime(QDate(2026, 12, 16), QTime(10, 0, 5, 250)));
        // Idle means that nothing is left to deliver, so the queue count is only meaningful after
        // this wait.
        QVERIFY(publisher->waitIdle(5000));
        QCOMPARE(publisher->queuedRows(), 0);

        // A subscriber that comes later finds the last of each retained.
        MqttSubscriber late(brokerPort(), QStringLiteral("prueba/%1/#").arg(station));
        QVERIFY(late.waitConnected());
        // The broker retains one message per topic, so exactly one of each is expected, the events
        // topic included: a late subscriber gets the latest event, not the history.
        QVERIFY(late.waitFor([&](const auto&) {
            return late.on(t.state(), true).size() == 1 && late.on(t.row(2), true).size() == 1 &&
                   late.on(t.reading(2), true).size() == 1 && late.on(t.events(), true).size() == 1;
        }));
        QVERIFY(late.on(t.state(), true).first().retained);
        QCOMPARE(late.on(t.state(), true).first().payload, QByteArray("online"));

        // A clean end says offline, retained.
        publisher.reset();
        // The topic already carried "online", so it is the last state that counts.
        QVERIFY(sub.waitFor([&](const auto&) {
            const auto states = sub.on(t.state());
            return !states.isEmpty() && states.last().payload == "offline";
        }));
    }

    // The broker stops while rows are recorded and starts again: every row
    // reaches the subscriber once, in order; meanwhile they wait on disk and
    // the caller is never held up.
    void rowsWaitOnDiskWhileTheBrokerIsAway() {
        NEED_BROKER();
        // A broker of the test's own, because it has to be stopped and started again without
        // disturbing the shared one.
        MqttBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QTemporaryDir dir;
        const QString station = uniqueStation();
        const MqttTopics topics(QStringLiteral("prueba"), station);
        const QString rowTopic = topics.row(1);
        // The fixed name lets the broker recognise the same client when it reconnects, which a
        // kept session depends on.
        MqttSubscriber sub(broker.port(), QStringLiteral("prueba/%1/#").arg(station),
                           QStringLiteral("sub-") + station);
        QVERIFY(sub.waitConnected());
        MqttPublisher publisher(settingsFor(broker.port(), station),
                                dir.filePath(QStringLiteral("cola.db")), quickLimits());
        QSignalSpy problems(&publisher, &MqttPublisher::problemChanged);
        QVERIFY(waitUntil([&] { return publisher.connected(); }, 10000));

        for (int i = 1; i <= 5; ++i)
            publisher.publishRow(1, QStringLiteral("Horno"), QStringLiteral("ºC"), {}, rowNumber(i));
        QVERIFY(sub.waitFor([&](const auto&) { return rowValues(sub, rowTopic).size() == 5; }));
        // Rows 1 to 5 must have left the queue before the broker stops; any still waiting would
        // add to the 35 counted below.
        QVERIFY(publisher.waitIdle(5000));
        // The subscriber's own acknowledgements reach the broker before it
        // stops; otherwise its kept session rightly gets row 5 again.
        QVERIFY(sub.settle());

        broker.stop();
        // The publisher has to have noticed the loss first, so that rows 6 to 40 are handed over
        // while it knows it is disconnected.
        QVERIFY(waitUntil([&] { return !publisher.connected(); }, 10000));
        QElapsedTimer calls;
        calls.start();
        for (int i = 6; i <= 40; ++i)
            publisher.publishRow(1, QStringLiteral("Horno"), QStringLiteral("ºC"), {}, rowNumber(i));
        QVERIFY2(calls.elapsed() < 1000, qPrintable(QString::number(calls.elapsed())));
        // Rows 6 to 40 are 35. The count is polled because publishRow may return before the row is
        // counted.
        QVERIFY(waitUntil([&] { return publisher.queuedRows() == 35; }, 5000));
        QVERIFY(waitUntil([&] { return !problems.isEmpty(); }, 5000));
        // Each entry of the spy is one emission; its first argument is the line shown to the user.
        QVERIFY2(problems.last().first().toString().startsWith(QStringLiteral("MQTT: ")),
                 qPrintable(problems.last().first().toString()));
        QTest::qWait(1200); // a few attempts while it is away

        QVERIFY2(broker.start(), qPrintable(broker.error()));
        // "At least 40" and not "exactly 40": a repeated row would otherwise make the wait time
        // out, where the comparison below shows what came twice.
        QVERIFY(sub.waitFor([&](const auto&) { return rowValues(sub, rowTopic).size() >= 40; },
                            30000));
        QVERIFY(publisher.waitIdle(10000));
        QTest::qWait(300); // a row twice would come now
        // Joined into one string, a lost, repeated or misplaced row fails the same check, and the
        // message prints both sequences.
        QCOMPARE(rowValues(sub, rowTopic).join(QLatin1Char(' ')), numbers(1, 40).join(QLatin1Char(' ')));
        QCOMPARE(publisher.queuedRows(), 0);
        // Once delivery works again the problem must be withdrawn, which is an empty text.
        QVERIFY(waitUntil([&] { return publisher.problem().isEmpty(); }, 5000));
    }

    // A full queue keeps the newest rows and says so once; what a run left on
    // disk goes out with the next run.
    void aFullQueueDropsTheOldestAndTheNextRunSendsTheRest() {
        NEED_BROKER();
        MqttBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        QTemporaryDir dir;
        const QString station = uniqueStation();
        const QString rowTopic = MqttTopics(QStringLiteral("prueba"), station).row(1);
        MqttSubscriber sub(broker.port(), QStringLiteral("prueba/%1/#").arg(station),
                           QStringLiteral("sub-") + station);
        QVERIFY(sub.waitConnected());
        // The subscriber connected first so that its subscription is known to the broker; the
        // broker then stops before any publisher exists, so no row can slip out early.
        broker.stop();

        MqttPublisher::Limits limits = quickLimits();
        // Eight rows into five places: 1, 2 and 3 are dropped and 4 to 8 stay.
        limits.queueCapacity = 5;
        // Both publishers get this same path; that is how the second finds the rows of the first.
        const QString spool = dir.filePath(QStringLiteral("cola.db"));
        {
            // The block ends this publisher, and so its use of the queue file, before the second
            // one opens it.
            MqttPublisher first(settingsFor(broker.port(), station), spool, limits);
            QSignalSpy notices(&first, &MqttPublisher::notice);
            for (int i = 1; i <= 8; ++i) {
                first.publishRow(1, QStringLiteral("Horno"), QStringLiteral("ºC"), {}, rowNumber(i));
                // The pause spreads the overflow over rows 6, 7 and 8, so the single notice is
                // tested against repeated drops and not one burst.
                QTest::qWait(30);
            }
            QVERIFY(waitUntil([&] { return first.queuedRows() == 5; }, 5000));
            QTest::qWait(100);
            // Other notices are allowed; just those that speak of a full queue are counted.
            int full = 0;
            for (const auto& n : std::as_const(notices))
                full += n.first().toString().contains(QStringLiteral("llena")) ? 1 : 0;
            QCOMPARE(full, 1);
        }
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        // The same station as before, so the old rows arrive on the topic the subscriber is
        // reading.
        MqttPublisher second(settingsFor(broker.port(), station), spool, limits);
        QVERIFY(sub.waitFor([&](const auto&) { return rowValues(sub, rowTopic).size() >= 5; },
                            20000));
        QVERIFY(second.waitIdle(5000));
        QTest::qWait(300);
        // Exactly 4 to 8, in order: the dropped rows do not come back and none is sent twice.
        QCOMPARE(rowValues(sub, rowTopic).join(QLatin1Char(' ')), numbers(4, 8).join(QLatin1Char(' ')));
    }

    // Each fault gives one clear line and holds nobody up: the rows wait.
    void faultsGiveOneLineAndDoNotBlock_data() {
        // "fault" picks the set-up in the test body; "expected" is a part of the Spanish line the
        // user must see.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown host") << "host" << "no se encuentra el servidor";
        QTest::newRow("nobody listening") << "closed" << "rechaza la conexión";
        QTest::newRow("wrong password") << "password" << "rechazó el usuario o la clave";
        QTest::newRow("silent broker") << "silent" << "no responde";
        QTest::newRow("CA file not a certificate") << "ca" << "no es un certificado";
        QTest::newRow("password file missing") << "keyfile" << "archivo de clave";
    }
    void faultsGiveOneLineAndDoNotBlock() {
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        NEED_BROKER();
        QTemporaryDir dir;
        // A port nobody listens on. The "closed" row needs nothing more, which is why it has no
        // branch below.
        MqttSettings s = settingsFor(MqttBroker::freePort(), uniqueStation());
        QTcpServer silent;
        // Random, so finding it in the problem line could only mean that the password leaked into
        // it.
        const QByteArray secret = "no-es-esta-" + QUuid::createUuid().toByteArray(QUuid::Id128);
        if (fault == QLatin1String("host")) {
            // The .invalid domain is reserved and never resolves.
            s.Servidor = QStringLiteral("no-such-host.invalid");
        } else if (fault == QLatin1String("password")) {
            const int authPort = qEnvironmentVariableIntValue("MOVIRA_MQTT_AUTH_PORT");
            // Skips this row alone; the other faults still run.
            if (authPort == 0) QSKIP("the test broker has no password listener");
            s.Puerto = authPort;
            s.Usuario = QStringLiteral("movira");
            s.ArchivoClave = dir.filePath(QStringLiteral("clave"));
            writeFile(s.ArchivoClave, secret + "\n");
        } else if (fault == QLatin1String("silent")) {
            // The system accepts connections for a listening socket even if nobody handles them,
            // so TCP succeeds and only the MQTT answer is missing. The server is declared outside
            // the branches so that it goes on listening to the end of the test.
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            s.Puerto = silent.serverPort(); // takes the connection, never answers
        } else if (fault == QLatin1String("ca")) {
            // The address is that of a working broker, so the CA file is the only thing that can
            // be at fault.
            s.Puerto = brokerPort();
            s.ArchivoCA = dir.filePath(QStringLiteral("ca.pem"));
            writeFile(s.ArchivoCA, "esto no es un certificado\n");
        } else if (fault == QLatin1String("keyfile")) {
            // Again a working broker: here the failure has to come from the password file, which
            // is never created.
            s.Puerto = brokerPort();
            s.Usuario = QStringLiteral("movira");
            s.ArchivoClave = dir.filePath(QStringLiteral("no-existe"));
        }
        QElapsedTimer made;
        made.start();
        MqttPublisher publisher(s, dir.filePath(QStringLiteral("cola.db")), quickLimits());
        // Connected once the constructor has returned, so the problem has to be signalled after it
        // and not from inside.
        QSignalSpy problems(&publisher, &MqttPublisher::problemChanged);
        QElapsedTimer calls;
        calls.start();
        for (int i = 1; i <= 100; ++i) {
            publisher.publishReading(1, QStringLiteral("Horno"), QStringLiteral("ºC"), rowNumber(i));
            publisher.publishRow(1, QStringLiteral("Horno"), QStringLiteral("ºC"), {}, rowNumber(i));
        }
        // Far below the connect time-out (a call that waited on the network
        // would take seconds), with room for a loaded machine under sanitizers.
        QVERIFY2(made.elapsed() < 1000, qPrintable(QString::number(made.elapsed())));
        QVERIFY2(calls.elapsed() < 1000, qPrintable(QString::number(calls.elapsed())));
        QVERIFY(waitUntil([&] { return !problems.isEmpty(); }, 10000));
        // The first line already has to name the cause; a vague one followed by a better one would
        // fail.
        const QString line = problems.first().first().toString();
        QVERIFY2(line.contains(expected), qPrintable(line));
        QVERIFY2(!line.contains(QString::fromLatin1(secret)), "the password is never shown");
        QVERIFY(!publisher.connected());
        // 100 readings and 100 rows were published, but only the rows are queued: a reading is not
        // kept for later.
        QVERIFY(waitUntil([&] { return publisher.queuedRows() == 100; }, 5000));
        // Retries go on with the same fault: the line is not repeated.
        QTest::qWait(1500);
        // The signal marks a change of problem, not each failed attempt.
        QCOMPARE(problems.size(), 1);
    }
};

// The guiless main supplies an event loop without needing a display. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestMqttPublisher)
#include "test_mqtt_publisher.moc"
