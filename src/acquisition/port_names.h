#pragma once
// Port names as the configuration keeps them ("COM1".."COM8") mapped to the
// device that is opened. Key "COMn" of section "Puertos" of
// <programDir>/MVdatos/Movira.ini holds a device path when set (for example
// COM1=/dev/ttyUSB0); otherwise COMn is /dev/ttyS(n-1) on Linux and COMn itself
// on Windows. A name that is not of the COMn form (a device path) is used as it is.

#include <QString>

// The device to open for portName. programDir may be empty: then no file is read.
// Whoever opens a configured port maps it with this first (the session, the
// tools): TMoviraComm::OpenPort takes the device itself.
QString portDevicePath(const QString& portName, const QString& programDir);

// The platform's device for COM number n (1-based), without any configuration.
QString defaultComDevice(int n);

// Whether a port text names a device directly rather than a COMn name: an
// absolute path on Linux and macOS ("/dev/ttyUSB0", a /dev/serial/by-id link),
// a COM name or a "\\.\" device name on Windows.
bool isDevicePortName(const QString& portName);

// The message shown when the port of portName cannot be used (it does not open
// at the start of acquisition, or it is not on this machine).
QString portOpenFailureText(const QString& portName);
