// The printing helpers: the PDF offer without a printer, the file choice
// hook, and the PDF writer that leaves a whole file or nothing.

#include "gui/print_output.h"
#include "support/gui/message_box_recorder.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include <sys/stat.h>

namespace {

// Breaks the page before each entry but the first, so two strings give two pages with no blank one
// at the end. The painter is local: it ends as the function returns, which completes the document
// before the caller acts on the result.
bool paintWords(QPrinter& printer, const QStringList& pages) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i) printer.newPage();
        painter.drawText(QPointF(200, 400), pages.at(i));
    }
    return true;
}

// The "-" sends the text to standard output, and -layout keeps words where they stand on the page.
// If the tool cannot start, the result is empty and the callers' contains() checks fail.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Hidden files are listed too, so a temporary file left under a dotted name would show up in the
// counts below. Subfolders are not listed.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestPrintOutput : public QObject {
    Q_OBJECT
private slots:
    void printerPresenceCanBeForced() {
        {
            // The inner block ends this guard before the next one is built, so the two never
            // overlap.
            ScopedPrinterPresence none(false);
            QVERIFY(!hasPrinter());
        }
        ScopedPrinterPresence one(true);
        QVERIFY(hasPrinter());
    }

    void offerAsksAndFollowsTheAnswer_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
        // The button travels through the table as an int and is cast back to the enum in the test.
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }
    void offerAsksAndFollowsTheAnswer() {
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        MessageBoxRecorder boxes(static_cast<QMessageBox::StandardButton>(answer));
        QCOMPARE(offerPdfWithoutPrinter(nullptr), accepted);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].text.contains(QStringLiteral("No hay ninguna impresora instalada")));
        QVERIFY(boxes[0].text.contains(QStringLiteral("PDF")));
        // Compares the whole button set, so a third button would fail here even if Yes and No were
        // both present.
        QCOMPARE(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    }

    void pathHookAnswersTheDialog() {
        ScopedPdfPathHook hook([](const QString& name) { return QStringLiteral("/x/") + name; });
        // The name is already portable, so it reaches the hook unchanged, and the hook's answer
        // comes back as it is.
        QCOMPARE(askPdfPath(nullptr, QStringLiteral("informe")), QStringLiteral("/x/informe"));
    }

    // The suggested name is one a FAT stick takes; the hook (like the file
    // dialog) is offered that name.
    void suggestedNamesAreTakenByAnyFileSystem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("portable");
        // Only the colon goes; the space after it stays, so the words remain one space apart.
        QTest::newRow("caption") << "Datos adquiridos de: Horno 1" << "Datos adquiridos de Horno 1";
        QTest::newRow("time of day") << "informe 12:30:45" << "informe 123045";
        // Nine refused characters and a tab stand between the eleven letters. They are dropped,
        // with nothing put in their place.
        QTest::newRow("every refused character")
            << "a\\b/c:d*e?f\"g<h>i|j\tk" << "abcdefghijk";
        // The dot is reached only once the space after it is gone, so trimming one kind and then
        // stopping would not be enough.
        QTest::newRow("trailing dots and spaces") << "Horno 1. " << "Horno 1";
        // All three characters are refused, and the empty remainder is replaced by a default name.
        QTest::newRow("nothing left") << ":?*" << "informe";
        QTest::newRow("already portable") << "grafico" << "grafico";
    }
    void suggestedNamesAreTakenByAnyFileSystem() {
        QFETCH(QString, name);
        QFETCH(QString, portable);
        QCOMPARE(portableFileName(name), portable);
        QString offered;
        // The null path returned here does not matter; the test looks only at the name the hook
        // was given.
        ScopedPdfPathHook hook([&offered](const QString& suggested) {
            offered = suggested;
            return QString();
        });
        askPdfPath(nullptr, name);
        QCOMPARE(offered, portable);
        // Tests the characters themselves, apart from the expected column, so a wrong entry in the
        // table cannot hide a refused one.
        for (const QChar c : offered)
            QVERIFY2(!QStringLiteral("\\/:*?\"<>|").contains(c) && c.unicode() >= 0x20,
                     qPrintable(offered));
    }

    // A PDF is a file like any other program's: readable by others as the
    // umask allows, not private to the user.
    void aWrittenPdfFollowsTheUmask() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        // The umask belongs to the whole process. It is set to a known value so the result does
        // not depend on the environment, and put back before the first check, because a failing
        // QVERIFY returns at once. With 022, the usual 0666 becomes 0644.
        const mode_t before = ::umask(022);
        const bool written =
            writePdf(nullptr, path, [](QPrinter& p) { return paintWords(p, {QStringLiteral("x")}); });
        ::umask(before);
        QVERIFY(written);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
        // sticky bits.
        QCOMPARE(info.st_mode & 07777, mode_t(0644));
    }

    void writesAWholeFileWithItsText() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        MessageBoxRecorder boxes;
        QVERIFY(writePdf(nullptr, path, [](QPrinter& p) {
            return paintWords(p, {QStringLiteral("primera"), QStringLiteral("segunda")});
        }));
        QVERIFY(boxes.isEmpty());
        // The exact list also shows that no working file stays beside the finished one.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("out.pdf")});
        const QString text = pdfText(path);
        QVERIFY2(text.contains(QStringLiteral("primera")) &&
                     text.contains(QStringLiteral("segunda")),
                 qPrintable(text));
        // pdftotext puts a form feed after each page, the last included, so the count equals the
        // number of pages.
        QCOMPARE(text.count(QChar(0x0c)), 2); // two pages
    }

    void replacesAnOlderFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // writePdfFile returns the error text; an empty string means that nothing failed.
        QVERIFY(writePdfFile(path, [](QPrinter& p) {
                    return paintWords(p, {QStringLiteral("nueva")});
                }).isEmpty());
        QVERIFY(pdfText(path).contains(QStringLiteral("nueva")));
        QCOMPARE(filesIn(dir.path()).size(), 1);
    }

    void nothingPaintedLeavesNoFileAndNoMessage() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        MessageBoxRecorder boxes;
        // A painter that returns false has nothing to print. The caller gets false as well, but
        // this is not an error, so no box opens.
        QVERIFY(!writePdf(nullptr, path, [](QPrinter&) { return false; }));
        QVERIFY(boxes.isEmpty());
        QVERIFY(filesIn(dir.path()).isEmpty());
    }

    void failedPaintKeepsTheOlderFileWhole() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // Painted part of a document, then gave up.
        QVERIFY(writePdfFile(path, [](QPrinter& p) {
                    // Real output is produced before giving up, so the older file would be damaged
                    // here if the writer painted straight into it. Giving up still returns no
                    // error text.
                    paintWords(p, {QStringLiteral("a")});
                    return false;
                }).isEmpty());
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("out.pdf")});
        // Opening by name again reads whatever now stands at the path, not what the object held
        // before.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    void anErrorWhilePaintingLeavesNothingAndGoesOn() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        // The lambda has no return statement, so its bool result must be spelled out. The
        // exception has to come through the writer unchanged, with the half-painted output removed
        // on the way.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, writePdfFile(path, [](QPrinter& p) -> bool {
                                     paintWords(p, {QStringLiteral("a")});
                                     throw std::runtime_error("database gone");
                                 }));
        QVERIFY(filesIn(dir.path()).isEmpty());
    }

    void unwritablePathIsReportedAndLeavesNothing_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("byPermissions");
        QTest::newRow("missing folder") << QStringLiteral("no/such/folder/out.pdf") << false;
        QTest::newRow("read-only folder") << QStringLiteral("locked/out.pdf") << true;
        // Here the target name is itself an existing folder, so it cannot be replaced by a file.
        QTest::newRow("a folder") << QStringLiteral("locked") << false;
    }
    void unwritablePathIsReportedAndLeavesNothing() {
        QFETCH(QString, relative);
        QFETCH(bool, byPermissions);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        const QString locked = dir.filePath(QStringLiteral("locked"));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        // A user such as root can write in the folder whatever its mode says. The probe finds that
        // out by trying, and the row is skipped because its failure could not be provoked.
        if (byPermissions) {
            QFile probe(locked + QStringLiteral("/probe"));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("running with rights that ignore folder permissions");
            }
        }
        const QString path = dir.filePath(relative);
        MessageBoxRecorder boxes;
        QVERIFY(!writePdf(nullptr, path,
                          [](QPrinter& p) { return paintWords(p, {QStringLiteral("x")}); }));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes[0].text.startsWith(QStringLiteral("No se puede escribir el archivo: ") +
                                          QDir::toNativeSeparators(path)),
                 qPrintable(boxes[0].text));
        // In the row where the target is a folder, the path does exist; what must not exist is a
        // file there.
        QVERIFY(!QFile::exists(path) || QFileInfo(path).isDir());
        QVERIFY(filesIn(locked).isEmpty());
        // The owner's write right is given back before the temporary folder goes out of scope and
        // removes its tree.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// The Q_OBJECT class is defined in this source file, so moc's output has to be included after it.
QTEST_MAIN(TestPrintOutput)
#include "test_print_output.moc"
