#pragma once
// The serial devices present on this machine, for a person choosing a port:
// the device nodes (ttyS*, ttyUSB*, ttyACM* on Linux) and the stable links to
// them in serial/by-id, each with the COM names the configuration maps to it.
// No port is opened; the list is read from the device folder each time.

#include <QList>
#include <QString>
#include <QStringList>

struct SerialDevice {
    QString path;         // what goes into Config.Puerto: "/dev/ttyUSB0", a by-id link
    QString target;       // for a link, the device it leads to; empty otherwise
    QStringList comNames; // "COM1".."COM8" that open this device, in order
    // "/dev/ttyS0  (COM1)", "/dev/serial/by-id/usb-…-port0 → /dev/ttyUSB0"
    QString label() const;
};

// The platform's device folder ("/dev"); empty on Windows, where the ports are
// asked of the system instead.
QString defaultDeviceRoot();

// The serial devices under devRoot (tests pass a folder of their own), device
// nodes first in natural order (ttyS2 before ttyS10), then the by-id links.
// comNames are filled from the COM1..COM8 mapping of programDir's Movira.ini
// (see portDevicePath); programDir may be empty.
QList<SerialDevice> listSerialDevices(const QString& programDir,
                                      const QString& devRoot = defaultDeviceRoot());

// Whether device (a path, or a port name on Windows) is there to be opened; a
// link that leads nowhere is not.
bool serialDeviceExists(const QString& device);

// Whether the port text of the configuration (COMn or a device path) leads to
// a device that is there.
bool serialPortExists(const QString& portName, const QString& programDir);
