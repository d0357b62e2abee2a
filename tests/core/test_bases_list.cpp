// The recent-database list file, the rule that decides which databases it
// remembers, the name of a new database, the template copy and the backup
// a replaced database is moved to.
#include "storage/bases_list.h"
#include "storage/database.h"
#include "support/test_files.h"
#include "support/test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The slots before the backup tests share m_dir, which lives for the whole run, so a file one row
// leaves is there for the next. The tests that move databases or change folder permissions use a
// QTemporaryDir of their own, because they compare whole folder listings.
class TestBasesList : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Each row's items serve twice: as what the reader must return and as what the writer is then
    // given.
    void readingTheList_data() {
        QTest::addColumn<QByteArray>("contents"); // "-" = no file
        QTest::addColumn<QStringList>("items");
        QTest::newRow("no file") << QByteArray("-") << QStringList{MoreFilesEntry};
        QTest::newRow("empty file") << QByteArray() << QStringList{MoreFilesEntry};
        QTest::newRow("CR LF lines")
            << QByteArray("<Mas archivos>\r\n/p/MVdatos/a.mdb\r\n/p/MVdatos/b.mdb\r\n")
            << QStringList{MoreFilesEntry, "/p/MVdatos/a.mdb", "/p/MVdatos/b.mdb"};
        QTest::newRow("LF lines, no last break") << QByteArray("<Mas archivos>\n/p/MVdatos/a.mdb")
                                                 << QStringList{MoreFilesEntry, "/p/MVdatos/a.mdb"};
        QTest::newRow("blank lines skipped")
            << QByteArray("<Mas archivos>\r\n\r\n/p/MVdatos/a.mdb\r\n\r\n")
            << QStringList{MoreFilesEntry, "/p/MVdatos/a.mdb"};
        QTest::newRow("first line missing: put back")
            << QByteArray("/p/MVdatos/a.mdb\r\n")
            << QStringList{MoreFilesEntry, "/p/MVdatos/a.mdb"};
        QTest::newRow("blanks inside a path kept")
            << QByteArray("<Mas archivos>\r\n/p/MVdatos/mi base.mdb\r\n")
            << QStringList{MoreFilesEntry, "/p/MVdatos/mi base.mdb"};
        QTest::newRow("non-ASCII path")
            << QString("<Mas archivos>\r\n/p/MVdatos/año.mdb\r\n").toUtf8()
            << QStringList{MoreFilesEntry, QString("/p/MVdatos/año.mdb")};
        // The mark must be dropped before the first line is compared. If it stayed, that line
        // would differ from MoreFilesEntry, as a line does when the entry is missing.
        QTest::newRow("UTF-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF") +
                   QString("<Mas archivos>\r\n/p/MVdatos/año.mdb\r\n").toUtf8()
            << QStringList{MoreFilesEntry, QString("/p/MVdatos/año.mdb")};
        // Written by an older installation in its single-byte code page.
        QTest::newRow("Latin-1 accented paths")
            << QString("<Mas archivos>\r\n/p/MVdatos/año.mdb\r\n/p/MVdatos/Pasteurización/"
                       "línea 2.mdb\r\n")
                   .toLatin1()
            << QStringList{MoreFilesEntry, QString("/p/MVdatos/año.mdb"),
                           QString("/p/MVdatos/Pasteurización/línea 2.mdb")};
    }
    // The Latin-1 row cannot be read as UTF-8 without loss: its "ñ" is the single byte F1, and an
    // "o" after it is no valid UTF-8 sequence. After the save the same path is stored in UTF-8, so
    // a list changes encoding the first time it is written.
    void readingTheList() {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, items);
        const QString path = m_dir.filePath(QStringLiteral("Bases.lst"));
        // Clears what an earlier row saved under the same name; otherwise a row without a file
        // would read that one. The result is ignored because the file may well be absent.
        QFile::remove(path);
        if (contents != "-") writeFile(path, contents);
        QCOMPARE(readBasesList(path), items);
        // The next save writes what was read, in UTF-8, and it reads back the same.
        QVERIFY(writeBasesList(path, items));
        // join() puts breaks only between items, so the last one is added here. In "blank lines
        // skipped" the file shrinks from 38 bytes to 34, so a writer that did not cut the old file
        // short would leave a tail and fail.
        QCOMPARE(readFile(path),
                 (items.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        QCOMPARE(readBasesList(path), items);
    }

    void theListIsWrittenWholeWithCrLf() {
        const QString path = m_dir.filePath(QStringLiteral("Bases.lst"));
        writeFile(path, "old contents that must go away entirely\r\n");
        const QStringList items{MoreFilesEntry, "/p/MVdatos/a.mdb", "/p/MVdatos/año.mdb"};
        QVERIFY(writeBasesList(path, items));
        QCOMPARE(readFile(path),
                 QString("<Mas archivos>\r\n/p/MVdatos/a.mdb\r\n/p/MVdatos/año.mdb\r\n").toUtf8());
        QCOMPARE(readBasesList(path), items);
        // A missing parent folder must come back as false, so that the caller can tell the list
        // was not saved.
        QVERIFY(!writeBasesList(m_dir.filePath(QStringLiteral("no/such/folder/Bases.lst")), items));
    }

    // A path is appended when it contains the data folder's name and is not in the list yet, both
    // compared without regard to letter case. The rows with false each break at least one of these
    // two conditions.
    void whichDatabasesAreRemembered_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<bool>("appended");
        const QStringList list{MoreFilesEntry, "/planta/MVdatos/horno.mdb"};
        QTest::newRow("new, in the data folder") << list << "/planta/MVdatos/secado.mdb" << true;
        QTest::newRow("data folder name in any case") << list << "/otra/mvDATOS/x.mdb" << true;
        // The name is looked for as plain text in the whole path, not as a folder of exactly that
        // name: "MVdatosViejos" contains "MVdatos" and so counts.
        QTest::newRow("name anywhere in the path") << list << "/MVdatosViejos/x.mdb" << true;
        QTest::newRow("same path") << list << "/planta/MVdatos/horno.mdb" << false;
        // This path passes the folder condition, so only the duplicate check, ignoring case, can
        // turn it down. The next row is the reverse: it is not in the list and fails on the folder
        // alone.
        QTest::newRow("same path, other case") << list << "/PLANTA/mvdatos/HORNO.MDB" << false;
        QTest::newRow("outside any data folder") << list << "/home/ana/horno.mdb" << false;
        QTest::newRow("cancelled dialog") << list << "" << false;
        QTest::newRow("the browse item itself") << list << "<MAS ARCHIVOS>" << false;
    }
    void whichDatabasesAreRemembered() {
        QFETCH(QStringList, before);
        QFETCH(QString, ruta);
        QFETCH(bool, appended);
        QStringList items = before;
        QCOMPARE(addRecent(items, ruta), appended);
        // A new path goes to the end exactly as typed, and a refused one leaves the list as it
        // was, order included.
        QCOMPARE(items, appended ? before + QStringList{ruta} : before);
    }

    // The duplicate is the last of 401 items, the browse entry plus b0 to b399, and differs in
    // case. A search that stopped early would append it and make 402.
    void aLongListStillFindsItsDuplicates() {
        QStringList items{MoreFilesEntry};
        for (int i = 0; i < 400; ++i)
            items << QStringLiteral("/p/MVdatos/b%1.mdb").arg(i);
        QVERIFY(!addRecent(items, QStringLiteral("/P/MVDATOS/B399.MDB")));
        QCOMPARE(items.size(), 401);
    }

    void nameOfANewDatabase_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("datos") << "/x"
                               << "datos"
                               << "/x/datos.mdb";
        QTest::newRow("datos.mdb") << "/x"
                                   << "datos.mdb"
                                   << "/x/datos.mdb";
        // The extension is matched with its case, so "datos.MDB" does not count as having one and
        // gets ".mdb" added.
        QTest::newRow("datos.MDB") << "/x"
                                   << "datos.MDB"
                                   << "/x/datos.MDB.mdb";
        QTest::newRow(".mdb inside the name") << "/x"
                                              << "a.mdb.viejo"
                                              << "/x/a.mdb.viejo";
        // The text ".mdb" is looked for in the joined path, folder included. "/x.mdb/datos"
        // already contains it, so nothing is added.
        QTest::newRow(".mdb in the folder") << "/x.mdb"
                                            << "datos"
                                            << "/x.mdb/datos";
        // The root already ends in a slash, and joining must not produce "//datos.mdb".
        QTest::newRow("root folder") << "/"
                                     << "datos"
                                     << "/datos.mdb";
    }
    void nameOfANewDatabase() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(QDir::fromNativeSeparators(newDatabaseName(folder, name)), path);
    }

    void theTemplateIsCopiedByteForByteAndNothingIsReplaced() {
        const QString templateFile = m_dir.filePath(QStringLiteral("Modelo.mod"));
        QByteArray bytes(70000, '\0');
        // As 7 is odd, i * 7 runs through all 256 byte values before it repeats, so zero, CR, LF
        // and high bytes all occur. A copy in text mode or one that stops at a zero byte would
        // differ.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        writeFile(templateFile, bytes);
        QFile(templateFile).setPermissions(QFile::ReadOwner); // installed read-only

        const QString fresh = m_dir.filePath(QStringLiteral("nueva.mdb"));
        QCOMPARE(copyTemplate(templateFile, fresh), CopyResult::Copied);
        QCOMPARE(readFile(fresh), bytes);
        // A plain file copy takes the permissions along, here read-only, and a database that
        // cannot be written is of no use for recording. The copy must therefore be given write
        // permission.
        QVERIFY(QFile(fresh).permissions() & QFile::WriteOwner);

        const QString existing = m_dir.filePath(QStringLiteral("existente.mdb"));
        writeFile(existing, "recorded data");
        QCOMPARE(copyTemplate(templateFile, existing), CopyResult::Failed);
        QCOMPARE(readFile(existing), QByteArray("recorded data"));

        // A missing template has a result of its own, apart from Failed, and must not leave an
        // empty database behind. A missing target folder, tried last, is Failed because the
        // template itself exists.
        QCOMPARE(copyTemplate(m_dir.filePath(QStringLiteral("falta.mod")),
                              m_dir.filePath(QStringLiteral("otra.mdb"))),
                 CopyResult::TemplateMissing);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("otra.mdb"))));
        QCOMPARE(copyTemplate(templateFile, m_dir.filePath(QStringLiteral("no/such/x.mdb"))),
                 CopyResult::Failed);
    }

    // Moving a database aside keeps every byte and never replaces anything.
    // Names in "taken" are occupied first: "name" a file, "name/" a folder,
    // "name@" a dangling link; "*/" puts a folder on every name tried.
    void aDatabaseIsMovedToADatedBackup_data() {
        QTest::addColumn<QStringList>("sides"); // side files beside the database
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("backup"); // "": not moved
        const QString dated = QStringLiteral("horno.mdb.20261215-093005");
        QTest::newRow("free name") << QStringList() << QStringList() << dated + ".bak";
        QTest::newRow("dated name taken by a file")
            << QStringList() << QStringList{dated + ".bak"} << dated + "-1.bak";
        QTest::newRow("dated and -1 taken")
            << QStringList() << QStringList{dated + ".bak", dated + "-1.bak/"} << dated + "-2.bak";
        // QFileInfo::exists() follows links and answers false for a dangling one, so a check by
        // that call alone would take this name for free.
        QTest::newRow("dated name a dangling link")
            << QStringList() << QStringList{dated + ".bak@"} << dated + "-1.bak";
        QTest::newRow("journal goes along")
            << QStringList{"-journal"} << QStringList() << dated + ".bak";
        // The database and its side files move as one set under one number. The plain dated name
        // is free for the database but not for its "-wal" file, so all three go on to "-1.bak".
        QTest::newRow("journal's backup name taken")
            << QStringList{"-journal", "-wal"} << QStringList{dated + ".bak-wal"}
            << dated + "-1.bak";
        QTest::newRow("every name a folder") << QStringList() << QStringList{"*/"} << QString();
        QTest::newRow("every name a folder, with a journal")
            << QStringList{"-journal"} << QStringList{"*/"} << QString();
    }
    void aDatabaseIsMovedToADatedBackup() {
        QFETCH(QStringList, sides);
        QFETCH(QStringList, taken);
        QFETCH(QString, backup);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        const QString file = folder.filePath(QStringLiteral("horno.mdb"));
        writeFile(file, "recorded data");
        for (const QString& suffix : sides)
            writeFile(file + suffix, suffix.toUtf8());
        for (QString name : taken) {
            if (name == QStringLiteral("*/")) {
                // The first try has no number, so i = 0 gives the plain dated name and the last
                // folder ends in BackupNameTries - 1. One folder fewer would leave a name free and
                // the move would succeed.
                for (int i = 0; i < BackupNameTries; ++i)
                    QVERIFY(folder.mkdir(QStringLiteral("horno.mdb.20261215-093005") +
                                         (i ? QStringLiteral("-%1").arg(i) : QString()) +
                                         QStringLiteral(".bak")));
            } else if (name.endsWith(QLatin1Char('/'))) {
                QVERIFY(folder.mkdir(name.chopped(1)));
            } else if (name.endsWith(QLatin1Char('@'))) {
                QVERIFY(QFile::link(folder.filePath(QStringLiteral("nowhere")),
                                    folder.filePath(name.chopped(1))));
            } else {
                writeFile(folder.filePath(name), "older backup");
            }
        }
        // QDir::System is needed for the listing to include dangling links, which are otherwise
        // left out.
        const QStringList before =
            folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);

        QString reason;
        const QString result =
            renameToBackup(file, QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)), &reason);
        // Giving up must be all or nothing: an empty result, a reason, and the journal still
        // beside its database. SQLite finds a journal by the database's name, so a half-done move
        // would part the two.
        if (backup.isEmpty()) {
            QCOMPARE(result, QString());
            QVERIFY(!reason.isEmpty());
            QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                      QDir::System),
                     before);
            QCOMPARE(readFile(file), QByteArray("recorded data"));
            for (const QString& suffix : sides)
                QCOMPARE(readFile(file + suffix), suffix.toUtf8());
            return;
        }
        QCOMPARE(result, folder.filePath(backup));
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(readFile(result), QByteArray("recorded data"));
        for (const QString& suffix : sides) {
            // A journal left under the old name could be taken by SQLite for that of a new
            // database created there. It must now carry the backup's name plus its suffix, where
            // SQLite looks for it.
            QVERIFY2(!QFileInfo::exists(file + suffix), qPrintable(suffix));
            QCOMPARE(readFile(result + suffix), suffix.toUtf8());
        }
        for (const QString& name : taken) { // what was there is untouched
            if (!name.endsWith(QLatin1Char('/')) && !name.endsWith(QLatin1Char('@')))
                QCOMPARE(readFile(folder.filePath(name)), QByteArray("older backup"));
        }
    }

    void aDatabaseThatCannotBeMovedStaysWhereItIs() {
        QTemporaryDir dir;
        const QString missing = QDir(dir.path()).filePath(QStringLiteral("falta.mdb"));
        QString reason;
        QCOMPARE(renameToBackup(missing, QDateTime::currentDateTime(), &reason), QString());
        QVERIFY(!reason.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), {});

        // Root is not held back by folder permissions, so the rename below would succeed and the
        // test would fail for no fault of the code.
        if (::geteuid() == 0) QSKIP("root may write into a read-only folder");
        const QString file = QDir(dir.path()).filePath(QStringLiteral("horno.mdb"));
        writeFile(file, "recorded data");
        // Renaming needs write permission on the folder, not on the file, so taking it from the
        // folder is what makes the move fail.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        reason.clear();
        const QString result = renameToBackup(file, QDateTime::currentDateTime(), &reason);
        // Restored before any check, since a failing QCOMPARE returns at once and the temporary
        // folder could then not be emptied.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(result, QString());
        QVERIFY(!reason.isEmpty());
        QCOMPARE(readFile(file), QByteArray("recorded data"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"horno.mdb"});
    }

    // "Cargar base" may replace the database being recorded: the connection
    // follows the renamed file, so the rows stored until the switch go into
    // the backup, and the new file of the old name stays a clean template copy.
    void anOpenDatabaseGoesOnRecordingIntoItsBackup() {
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("horno.mdb"));
        const QString templateFile = binPath(QStringLiteral("Modelo.mod"));
        QCOMPARE(copyTemplate(templateFile, file), CopyResult::Copied);
        QString backup;
        {
            // This block closes the query and the connection before the files are compared and the
            // backup is opened again.
            TDatabase db;
            db.open(file);
            QSqlQuery insert = db.prepare(QStringLiteral(
                "INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido) VALUES (?, ?, ?)"));
            const auto record = [&](const QString& time) {
                TDatabase::run(insert, {QStringLiteral("2026-12-15"), time, QStringLiteral("1.5")});
                // Leaves the statement inactive but still prepared, so the same one serves all
                // three inserts across the rename.
                insert.finish();
            };
            record(QStringLiteral("09:30:00"));
            backup = renameToBackup(file, QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)));
            QCOMPARE(backup, file + QStringLiteral(".20261215-093005.bak"));
            record(QStringLiteral("09:30:06"));
            // Works only because the rename has freed the name; copyTemplate refuses an existing
            // file. The row recorded next shows that the connection stays with the moved file even
            // when a new one bears the old name.
            QCOMPARE(copyTemplate(templateFile, file), CopyResult::Copied);
            record(QStringLiteral("09:30:07"));
        }
        // Equal bytes prove that no row reached the new file.
        QCOMPARE(readFile(file), readFile(templateFile));
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-journal")));
        TDatabase db;
        db.open(backup);
        QSqlQuery rows = db.exec(QStringLiteral("SELECT Hora FROM Instrumento1 ORDER BY Hora"));
        QStringList times;
        while (rows.next())
            times << rows.value(0).toString();
        // One row from before the rename, one from after it and one from after the new file
        // appeared. The times have a fixed width, so sorting them as text gives the order of
        // recording.
        QCOMPARE(times, QStringList({"09:30:00", "09:30:06", "09:30:07"}));
    }

    // Only Modelo.mod is created here. The list and the data folder do not exist, yet their paths
    // are still given inside the program folder.
    void theTemplateOfTheProgramFolderComesFirst() {
        QTemporaryDir program;
        writeFile(QDir(program.path()).filePath(QStringLiteral("Modelo.mod")), "x");
        QCOMPARE(templatePath(program.path()), QDir(program.path()).filePath("Modelo.mod"));
        QCOMPARE(basesListPath(program.path()), QDir(program.path()).filePath("Bases.lst"));
        QCOMPARE(dataFolderPath(program.path()), QDir(program.path()).filePath("MVdatos"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBasesList)
#include "test_bases_list.moc"
