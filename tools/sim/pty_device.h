#pragma once
// A pseudo-terminal pair: the simulator talks on the master side, the program
// under test opens the slave device like a serial port.

#include <QString>

class PtyDevice {
public:
    PtyDevice() = default;
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // Opens the pair in raw mode (no echo, no translation); the master is
    // non-blocking. The slave stays open here too, so the master keeps working
    // while clients open and close the device.
    bool open(QString* error);
    // Makes linkPath a symbolic link to the slave device (an existing link
    // there is replaced); removed again when the device closes.
    bool link(const QString& linkPath, QString* error);

    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_linkPath;
};
