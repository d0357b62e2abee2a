/*
 * Holds at most one QLockFile at a time: take() replaces whatever was held and reports how the
 * attempt ended, and release() or the destructor gives the lock up.
 */
#include "storage/writer_lock.h"

#include <QFileInfo>
#include <QLockFile>

WriterLock::WriterLock() = default;

WriterLock::~WriterLock() {
    release();
}

QString WriterLock::lockFileFor(const QString& path) {
    return QFileInfo(path).absoluteFilePath() + QStringLiteral(".lock");
}

WriterLock::Result WriterLock::take(const QString& path) {
    // Letting go first means that a failed attempt leaves nothing held, not even the previous
    // file's lock.
    release();
    m_holder.clear();
    auto lock = std::make_unique<QLockFile>(lockFileFor(path));
    // Only a dead owner makes a lock stale: a recorder runs for months.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        return Result::Taken;
    }
    if (lock->error() != QLockFile::LockFailedError) return Result::NoLockFile;
    qint64 pid = 0;
    QString host;
    QString program;
    if (lock->getLockInfo(&pid, &host, &program))
        m_holder = QStringLiteral("%1, proceso %2").arg(program).arg(pid);
    return Result::HeldByOther;
}

void WriterLock::release() {
    if (m_lock) m_lock->unlock();
    m_lock.reset();
}
