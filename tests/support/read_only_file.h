#pragma once
// Makes a file one this program may read but not write, for as long as the
// guard lives. Root ignores a file's mode, so as root the file is marked
// immutable (chattr +i) instead; ok() is false when neither way works here.

#include <QFile>
#include <QProcess>
#include <QString>

#include <unistd.h>

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(QString path) : m_path(std::move(path)) {
        if (geteuid() != 0) {
            m_ok = QFile(m_path).setPermissions(QFile::ReadOwner | QFile::ReadGroup);
        } else {
            m_immutable = QProcess::execute(QStringLiteral("chattr"),
                                            {QStringLiteral("+i"), m_path}) == 0;
            m_ok = m_immutable;
        }
    }
    ~ReadOnlyFile() { release(); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool ok() const { return m_ok; }
    // Writable again (the temporary folder holding it can then be removed).
    void release() {
        if (m_immutable) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        else if (m_ok) QFile(m_path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        m_immutable = m_ok = false;
    }

private:
    QString m_path;
    bool m_ok = false;
    bool m_immutable = false;
};
