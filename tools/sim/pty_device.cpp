/*
 * Creates a pseudo-terminal pair, can give its slave device a fixed name through a symbolic link,
 * and on destruction removes the link and closes both ends. link() needs a successful open()
 * first, since it points at the slave path stored there.
 */
#include "pty_device.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Call it straight after the failing call, before anything else can overwrite errno.
QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

PtyDevice::~PtyDevice() {
    if (!m_linkPath.isEmpty()) ::unlink(QFile::encodeName(m_linkPath).constData());
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
}

bool PtyDevice::open(QString* error) {
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        *error = systemError("openpty");
        return false;
    }
    // In its default mode the terminal would echo bytes and turn 0x0D into 0x0A, which damages
    // binary data.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
    return true;
}

bool PtyDevice::link(const QString& linkPath, QString* error) {
    const QByteArray path = QFile::encodeName(linkPath);
    const QFileInfo existing(linkPath);
    // Tested before exists(), which follows links: a dangling link left by a killed run counts as
    // absent there, and symlink() would then fail on it.
    if (existing.isSymLink()) {
        ::unlink(path.constData());
    } else if (existing.exists()) {
        *error = QStringLiteral("%1 exists and is not a symbolic link").arg(linkPath);
        return false;
    }
    if (::symlink(QFile::encodeName(m_slavePath).constData(), path.constData()) != 0) {
        *error = systemError("symlink");
        return false;
    }
    m_linkPath = linkPath;
    return true;
}
