// A file replaced whole or not at all: whatever the writer reports, or when
// it throws, the folder holds either the old file or the complete new one,
// and never a temporary file.

#include "config/file_replacement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include <sys/stat.h>

// Checks replaceFile, which gives a caller's writer the path of a temporary file and puts that
// file in place of the target only when the writer reports Written and left some content. The
// cases look afterwards at the returned message, the content, the folder listing or the permission
// bits. Those about permissions change the umask, which belongs to the whole process, and put it
// back right after the call. The metatype declaration lets FillResult travel through QTest's data
// columns.
Q_DECLARE_METATYPE(FillResult)

namespace {

// The marker text keeps a file that cannot be opened apart from an empty one in the comparisons.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// QVERIFY returns only from this helper: the caller runs on, with the test already marked as
// failed. The file is closed on return, so a writer's content is complete before replaceFile goes
// on.
void put(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestFileReplacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void aThrowingWriterLeavesTheOldFile();
    void aFolderIsNoFile();
    void aNewFileFollowsTheUmask_data();
    void aNewFileFollowsTheUmask();
    void aReplacedFileKeepsItsMode();
};

void TestFileReplacement::outcomes_data() {
    QTest::addColumn<FillResult>("result");
    QTest::addColumn<QByteArray>("written"); // what the writer puts in the temporary
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("written") << FillResult::Written << QByteArray("new") << false << true;
    QTest::newRow("nothing to write") << FillResult::Nothing << QByteArray("half") << false << false;
    QTest::newRow("failed") << FillResult::Failed << QByteArray("half") << true << false;
    // Written with zero bytes counts as an error, so an empty result never takes the place of the
    // old file.
    QTest::newRow("written but empty") << FillResult::Written << QByteArray() << true << false;
}

void TestFileReplacement::outcomes() {
    QFETCH(FillResult, result);
    QFETCH(QByteArray, written);
    QFETCH(bool, error);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("informe.pdf"));
    put(path, "old");
    // Starts as the opposite of the expected value, so the check fails if replaceFile leaves the
    // flag untouched.
    bool done = !replaced;
    const QString message = replaceFile(
        path,
        [&](const QString& temporary) {
            put(temporary, written);
            return result;
        },
        &done);
    QCOMPARE(message.isEmpty(), !error);
    if (error) QVERIFY(message.startsWith(QStringLiteral("No se puede escribir el archivo: ")));
    QCOMPARE(done, replaced);
    QCOMPARE(contentOf(path), replaced ? written : QByteArray("old"));
    // Hidden files are listed too, otherwise a leftover temporary whose name starts with a dot
    // would go unnoticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("informe.pdf")});
}

void TestFileReplacement::aThrowingWriterLeavesTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("informe.pdf"));
    put(path, "old");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, replaceFile(path, [](const QString& temporary) {
                                 put(temporary, "half");
                                 throw std::runtime_error("disco lleno");
                                 // Never reached, but it gives the lambda the return type
                                 // FillResult; without it the type would be void.
                                 return FillResult::Written;
                             }));
    QCOMPARE(contentOf(path), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("informe.pdf")});
}

void TestFileReplacement::aFolderIsNoFile() {
    QTemporaryDir dir;
    bool called = false;
    const QString message = replaceFile(dir.path(), [&](const QString&) {
        called = true;
        return FillResult::Written;
    });
    QVERIFY(message.contains(QStringLiteral("No es un archivo.")));
    QVERIFY(!called);
}

QTEST_GUILESS_MAIN(TestFileReplacement)
namespace {

// The mask 07777 drops the file type bits and keeps the permissions. A failed stat gives 0, which
// matches none of the expected modes.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

void TestFileReplacement::aNewFileFollowsTheUmask_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    // The expected mode is 0666 without the bits of the mask: 0666 less 022 leaves 0644.
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("002") << 002 << 0664;
    QTest::newRow("027") << 027 << 0640;
    QTest::newRow("077") << 077 << 0600;
}

void TestFileReplacement::aNewFileFollowsTheUmask() {
    QFETCH(int, mask);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("informe.pdf"));
    // Restored before any check runs, because a failing check returns at once and would leave the
    // mask set for the tests that follow.
    const mode_t before = ::umask(static_cast<mode_t>(mask));
    const QString message = replaceFile(path, [](const QString& temporary) {
        put(temporary, "new");
        return FillResult::Written;
    });
    ::umask(before);
    QVERIFY2(message.isEmpty(), qPrintable(message));
    QCOMPARE(modeOf(path), static_cast<mode_t>(mode));
}

// As a program writing over a file in place leaves its mode.
void TestFileReplacement::aReplacedFileKeepsItsMode() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("informe.pdf"));
    put(path, "old");
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // Under this mask a new file would get 0600, so finding 0640 at the end shows that the mode
    // came from the old file.
    const mode_t before = ::umask(077);
    const QString message = replaceFile(path, [](const QString& temporary) {
        put(temporary, "new");
        return FillResult::Written;
    });
    ::umask(before);
    QVERIFY(message.isEmpty());
    QCOMPARE(contentOf(path), QByteArray("new"));
    QCOMPARE(modeOf(path), mode_t(0640));
}

#include "test_file_replacement.moc"
