#pragma once
// WriterLock: the one-writer rule of a database file. A program that writes
// rows into FILE (the main window opening it as its own, movira-recorder)
// first takes FILE.lock beside it; a second writer finds it taken and is
// refused at once, while readers never look at it. The lock file holds the
// owner's process id, so one left by a program that died is taken over.
//
// A folder where no lock file can be made (a read-only medium) has no writer
// either: the lock then counts as taken by this program and nobody else.

#include <QString>

#include <memory>

class QLockFile;

class WriterLock {
public:
    enum class Result { Taken, HeldByOther, NoLockFile };

    WriterLock();
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    // Takes the lock of the database at path, releasing any lock held
    // before. Never waits.
    Result take(const QString& path);
    // Lets it go (no-op when none is held).
    void release();
    bool held() const { return m_lock != nullptr; }
    // Who holds it, for a message: "movira-recorder, proceso 1234"; empty
    // when it cannot be read.
    QString holder() const { return m_holder; }

    // The lock file of a database file.
    static QString lockFileFor(const QString& path);

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_holder;
};
