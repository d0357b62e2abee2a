#pragma once
// Port names as the configuration keeps them ("COM1".."COM8") mapped to the
// device that is opened. Key "COMn" of section "Puertos" of
// <programDir>/MVdatos/Movira.ini holds a device path when set (for example
// COM1=/dev/ttyUSB0); otherwise COMn is /dev/ttyS(n-1) on Linux and COMn itself
// on Windows. A name that is not of the COMn form (a device path) is used as it is.

#include <QString>

// The device to open for portName. programDir may be empty: then no file is read.
QString portDevicePath(const QString& portName, const QString& programDir);

// The platform's device for COM number n (1-based), without any configuration.
QString defaultComDevice(int n);
