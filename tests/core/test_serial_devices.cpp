// The list of serial devices offered in the port dialog, read from a device
// folder made for the test: which names are offered, their order, the by-id
// links and the COM names mapped to each device; and whether a port is there.
#include "acquisition/port_names.h"
#include "acquisition/serial_devices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a temporary device folder of plain files and links, plus a home folder whose ini maps COM
// names to paths in it, and checks what listSerialDevices() and serialPortExists() make of them.
// Both functions are told where to look, so the machine's real ports play no part. Each test makes
// its own folders, which vanish with the objects that hold them, so those must live until the last
// check.
bool touch(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// Succeeds only if the folder was made and every byte was written. The file is closed on return,
// so the text is on disk before the code under test reads it.
bool writeIni(const QString& home, const QByteArray& text) {
    if (!QDir(home).mkpath(QStringLiteral("MVdatos"))) return false;
    QFile f(QDir(home).filePath(QStringLiteral("MVdatos/Movira.ini")));
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QStringList labels(const QList<SerialDevice>& devices) {
    QStringList result;
    for (const SerialDevice& d : devices)
        result << d.label();
    return result;
}

// A device folder: three built-in UARTs, a USB adapter and a modem, other tty
// devices that are no serial ports, and two by-id links, one to an adapter
// that has been pulled.
struct DeviceFolder {
    // Removes the whole tree when the fixture is destroyed.
    QTemporaryDir dir;
    QString root;
    DeviceFolder() {
        root = QDir(dir.path()).filePath(QStringLiteral("dev"));
        // Creates the device folder itself along with the link folder, so it has to come before
        // the files and links.
        QDir(root).mkpath(QStringLiteral("serial/by-id"));
        // Ordinary empty files, created out of order, so the listing can go by name only and has
        // to sort for itself.
        for (const char* name : {"ttyS10", "ttyS2", "ttyS0", "ttyUSB0", "ttyACM1", "tty0", "tty",
                                 "ttyprintk", "console", "null"})
            touch(path(QString::fromLatin1(name)));
        // A relative target counts from the link's own folder: two levels up from serial/by-id is
        // the device folder. The second link names ttyUSB7, which is not created, so it dangles.
        QFile::link(QStringLiteral("../../ttyUSB0"),
                    path(QStringLiteral("serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0")));
        QFile::link(QStringLiteral("../../ttyUSB7"),
                    path(QStringLiteral("serial/by-id/usb-Prolific_gone-if00-port0")));
    }
    QString path(const QString& name) const { return QDir(root).filePath(name); }
};

} // namespace

class TestSerialDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsSerialNodesInNaturalOrderThenLinksToPresentDevices() {
        DeviceFolder dev;
        const QList<SerialDevice> devices = listSerialDevices(QString(), dev.root);
        QStringList paths;
        for (const SerialDevice& d : devices)
            paths << d.path;
        const QString link =
            dev.path(QStringLiteral("serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0"));
        // ttyS2 comes before ttyS10 because the digits compare as a number; plain text order would
        // swap them. The dangling link is left out and the good one follows the nodes.
        QCOMPARE(paths, (QStringList{dev.path("ttyACM1"), dev.path("ttyS0"), dev.path("ttyS2"),
                                     dev.path("ttyS10"), dev.path("ttyUSB0"), link}));
        // Compared in canonical form because the temporary folder may itself be reached through a
        // link.
        QCOMPARE(devices.last().target, QFileInfo(dev.path("ttyUSB0")).canonicalFilePath());
        QCOMPARE(devices.last().label(), link + QStringLiteral(" → ") + devices.last().target);
        // A plain node has no target, so its label is just its path.
        QVERIFY(devices.first().target.isEmpty());
        QCOMPARE(devices.first().label(), dev.path("ttyACM1"));
    }

    void namesTheComPortsThatOpenEachDevice() {
        DeviceFolder dev;
        QTemporaryDir home;
        const QString link =
            dev.path(QStringLiteral("serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0"));
        // COM3 through the stable link, COM5 to the node itself, COM1 to a UART.
        QVERIFY(writeIni(home.path(), "[Puertos]\nCOM1=" + dev.path("ttyS2").toUtf8() +
                                          "\nCOM3=" + link.toUtf8() +
                                          "\nCOM5=" + dev.path("ttyUSB0").toUtf8() + "\n"));
        const QList<SerialDevice> devices = listSerialDevices(home.path(), dev.root);
        // COM3 reaches ttyUSB0 through the link and COM5 names it directly. Names are gathered per
        // device and not per path, so the node and the link both show the two of them.
        QCOMPARE(
            labels(devices),
            (QStringList{dev.path("ttyACM1"), dev.path("ttyS0"), dev.path("ttyS2") + "  (COM1)",
                         dev.path("ttyS10"), dev.path("ttyUSB0") + "  (COM3, COM5)",
                         link + " → " + devices.last().target + "  (COM3, COM5)"}));
    }

    void anEmptyOrMissingFolderListsNothing() {
        QTemporaryDir dir;
        // The folder exists but is empty here; on the next line it does not exist at all.
        QVERIFY(listSerialDevices(QString(), dir.path()).isEmpty());
        QVERIFY(listSerialDevices(QString(), dir.filePath(QStringLiteral("none"))).isEmpty());
    }

    void aPortIsThereWhenItsDeviceIs_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("there");
        QTest::newRow("device node") << "ttyUSB0" << true;
        QTest::newRow("by-id link") << "serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0" << true;
        QTest::newRow("link to a pulled adapter")
            << "serial/by-id/usb-Prolific_gone-if00-port0" << false;
        QTest::newRow("no such node") << "ttyUSB3" << false;
        QTest::newRow("COM mapped to a node") << "COM2" << true;
        QTest::newRow("COM mapped to a missing node") << "COM4" << false;
        QTest::newRow("empty") << "" << false;
    }
    void aPortIsThereWhenItsDeviceIs() {
        QFETCH(QString, port);
        QFETCH(bool, there);
        DeviceFolder dev;
        QTemporaryDir home;
        // COM2 leads to a node the fixture creates, COM4 to ttyS7, which it does not.
        QVERIFY(writeIni(home.path(), "[Puertos]\nCOM2=" + dev.path("ttyS0").toUtf8() +
                                          "\nCOM4=" + dev.path("ttyS7").toUtf8() + "\n"));
        // COM names and the empty name are passed on untouched. Joining an empty name to the
        // folder would give the folder's own path, which exists, and the empty row would no longer
        // test an empty port.
        const QString name =
            port.isEmpty() || port.startsWith(QStringLiteral("COM")) ? port : dev.path(port);
        QCOMPARE(serialPortExists(name, home.path()), there);
    }
};

QTEST_APPLESS_MAIN(TestSerialDevices)
#include "test_serial_devices.moc"
