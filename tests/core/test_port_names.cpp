// COM names mapped to devices through the program folder's Movira.ini.

#include "acquisition/port_names.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks how a configured port name becomes a device path. Each data row of mapping gets its own
// temporary program folder, with or without an ini file, and compares what portDevicePath returns
// for a name there. The second pair of slots needs no folder and asks isDevicePortName whether a
// name is already a path. Qt Test runs a test slot once per row of the _data slot named after it.
class TestPortNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mapping_data();
    void mapping();
    void devicePathsAreToldFromComNames_data();
    void devicePathsAreToldFromComNames();
};

void TestPortNames::mapping_data() {
    QTest::addColumn<QByteArray>("ini"); // content of MVdatos/Movira.ini; empty: no file
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("device");
    // COM1 stands only under [General], so a lookup that ignored sections would return /dev/wrong.
    // The com2 key is in lower case with blanks round its value, and COM3 has no value.
    const QByteArray map = "[General]\nCOM1=/dev/wrong\n[puertos]\nPuerto=COM2\n"
                           "com2 = /dev/ttyUSB0 \nCOM3=\n";
    QTest::newRow("no file: COM1") << QByteArray() << "COM1"
                                   << "/dev/ttyS0";
    // Without a mapping the ttyS number is one below the COM number, so COM8 gives /dev/ttyS7.
    QTest::newRow("no file: COM8") << QByteArray() << "COM8"
                                   << "/dev/ttyS7";
    QTest::newRow("key in another section") << map << "COM1"
                                            << "/dev/ttyS0";
    QTest::newRow("mapped, names in any case") << map << "COM2"
                                               << "/dev/ttyUSB0";
    QTest::newRow("lower-case port name") << map << "com2"
                                          << "/dev/ttyUSB0";
    QTest::newRow("empty value: default") << map << "COM3"
                                          << "/dev/ttyS2";
    QTest::newRow("device path as it is") << map << "/dev/pts/7"
                                          << "/dev/pts/7";
    QTest::newRow("not a COM name") << map << "COMX"
                                    << "COMX";
}

void TestPortNames::mapping() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, name);
    QFETCH(QString, device);
    QTemporaryDir home;
    if (!ini.isEmpty()) {
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("MVdatos")));
        // The file object ends with this block, which closes it and flushes the text before
        // portDevicePath reads the folder.
        QFile f(home.filePath(QStringLiteral("MVdatos/Movira.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    QCOMPARE(portDevicePath(name, home.path()), device);
}

void TestPortNames::devicePathsAreToldFromComNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("device");
    QTest::newRow("COM name") << "COM1" << false;
    QTest::newRow("COM name past eight") << "COM12" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("a word") << "puerto" << false;
    QTest::newRow("node") << "/dev/ttyUSB0" << true;
    QTest::newRow("by-id link") << "/dev/serial/by-id/usb-FTDI-if00-port0" << true;
    QTest::newRow("blanks around") << "  /dev/ttyS1 " << true;
    // Without the leading slash the text is no device path, although blanks before the slash are
    // accepted.
    QTest::newRow("relative path") << "dev/ttyS1" << false;
}

void TestPortNames::devicePathsAreToldFromComNames() {
    QFETCH(QString, name);
    QFETCH(bool, device);
    QCOMPARE(isDevicePortName(name), device);
}

QTEST_APPLESS_MAIN(TestPortNames)
#include "test_port_names.moc"
