// The database chooser and the open-or-create dialog on a real program
// folder: the recent list and its file, the radio buttons, "Limpiar lista",
// the folder tree and the "*.mdb" list, the new-database name and copy, and
// the answers to every question.
#include "app/widgets/forma_abre_bases.h"
#include "app/widgets/forma_eleccion_base.h"
#include "instruments/widgets/input_box.h"
#include "storage/bases_list.h"
#include "support/gui/message_box_recorder.h"
#include "support/test_files.h"
#include "support/test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <cstdlib>
#include <unistd.h>

namespace {

// A program folder with MVdatos, the template and a few files.
struct ProgramFolder {
    // Deleted with everything in it when the struct goes. Tests declare the ProgramFolder before
    // their dialogs, so the dialogs are destroyed while the folder still exists.
    QTemporaryDir home;
    // Answers the message boxes in the user's place and keeps what each one showed. The answer is
    // No until a test calls setAnswer, so nothing is overwritten or cleared unless a test asks for
    // it.
    MessageBoxRecorder boxes{QMessageBox::No};

    ProgramFolder() {
        // mkpath also makes the parent, so this one call creates MVdatos and its empty subfolder.
        QDir(home.path()).mkpath(QStringLiteral("MVdatos/sub"));
        // The tests work on a copy of the template, so they can replace it without touching the
        // real one.
        QFile::copy(binPath(QStringLiteral("Modelo.mod")), path(QStringLiteral("Modelo.mod")));
        writeFile(dataFile(QStringLiteral("horno.mdb")), "recorded data");
        // The upper-case extension checks that the "*.mdb" filter ignores letter case; notas.txt
        // checks that the filter leaves other files out. The contents are plain text, which is
        // enough for listing, choosing and moving files.
        writeFile(dataFile(QStringLiteral("SECADO.MDB")), "more data");
        writeFile(dataFile(QStringLiteral("notas.txt")), "not a database");
    }
    QString path(const QString& name) const { return QDir(home.path()).filePath(name); }
    // Without a name it gives the data folder itself, with no trailing slash, so the result can be
    // compared with selectedFolder().
    QString dataFile(const QString& name = {}) const {
        return name.isEmpty() ? path(QStringLiteral("MVdatos"))
                              : path(QStringLiteral("MVdatos/") + name);
    }
    QString listFile() const { return path(QStringLiteral("Bases.lst")); }
};

// Saves a picture of the window for a person to look at, into
// MOVIRA_SCREENSHOT_DIR (the working folder when unset).
void saveScreenshot(QWidget& window, const QString& name) {
    const QString dir = qEnvironmentVariable("MOVIRA_SCREENSHOT_DIR", QDir::currentPath());
    // QVERIFY returns from this helper only: a picture that cannot be saved marks the test as
    // failed, but the caller goes on with its checks.
    QVERIFY(window.grab().save(QDir(dir).filePath(name)));
}

// Puts both sides of a comparison in the same order, so that only the set of names counts and not
// how the folder listing sorted them.
QStringList sortedIgnoringCase(QStringList names) {
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Reads the rows below the view's root, that is, what the user sees in the list. The file model
// fills in the background, so callers poll this with QTRY_COMPARE. The sort is by character code,
// which puts "SECADO.MDB" before "horno.mdb".
QStringList listed(TFormaAbreBases& d) {
    QStringList names;
    const QModelIndex root = d.RzFileListBox1->rootIndex();
    for (int i = 0; i < d.fileModel()->rowCount(root); ++i)
        names << d.fileModel()->fileName(d.fileModel()->index(i, 0, root));
    names.sort();
    return names;
}

} // namespace

// Each test sets up a ProgramFolder and then drives the real dialogs through their widgets. The
// choosers get a ChooseFile function in place of the open-or-create dialog, so the two windows are
// tested apart. Clicks are handled before click() returns, hence the results are read directly
// after it, while folder listings need a wait.
class TestDatabaseDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ------------------------------------------------------------ chooser

    void withoutAListOnlyTheBrowseItemShowsAndAcceptBrowsesToOpen() {
        ProgramFolder p;
        TFormaEleccionBase chooser(p.home.path(), QString());
        QList<bool> asked;
        // Stands in for the browse dialog. The list records both how often it was called and with
        // which argument, so one comparison with {false} proves a single call to open an existing
        // file.
        chooser.ChooseFile = [&](bool newDatabase) {
            asked << newDatabase;
            return p.dataFile(QStringLiteral("horno.mdb"));
        };
        chooser.show();
        QCOMPARE(chooser.windowTitle(), QStringLiteral("Elección de la base de datos"));
        QCOMPARE(chooser.items(), QStringList{MoreFilesEntry});
        QCOMPARE(chooser.ListBox1->currentRow(), 0);
        QVERIFY(chooser.RadioExistente->isChecked());
        chooser.BotonAceptar->click();
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(asked, QList<bool>{false});
        QCOMPARE(chooser.RutaBase, p.dataFile(QStringLiteral("horno.mdb")));
        QVERIFY(!chooser.createdNew);
        // The exact bytes matter: the browse item is the first line of the file too, and each
        // line, the last included, ends in CR LF.
        QCOMPARE(
            readFile(p.listFile()),
            ("<Mas archivos>\r\n" + p.dataFile(QStringLiteral("horno.mdb")) + "\r\n").toUtf8());
    }

    void theNewDatabaseChoiceLocksTheListOnTheBrowseItem() {
        ProgramFolder p;
        // Neither path exists on disk, yet both are listed: the recent list is shown as it stands
        // in the file.
        writeFile(p.listFile(), "<Mas archivos>\r\n/a/MVdatos/uno.mdb\r\n/a/MVdatos/dos.mdb\r\n");
        TFormaEleccionBase chooser(p.home.path(), QString());
        QList<bool> asked;
        chooser.ChooseFile = [&](bool newDatabase) {
            asked << newDatabase;
            return p.dataFile(QStringLiteral("nueva.mdb"));
        };
        chooser.show();
        // Starts from row 2, so that the jump to the browse item in row 0 is visible.
        chooser.ListBox1->setCurrentRow(2);
        chooser.RadioNueva->click();
        QCOMPARE(chooser.ListBox1->currentRow(), 0);
        QVERIFY(!chooser.ListBox1->isEnabled());
        chooser.RadioExistente->click();
        QVERIFY(chooser.ListBox1->isEnabled());
        QCOMPARE(chooser.ListBox1->currentRow(), 0); // the selection stays
        // Back to the new-database choice, so that accepting calls ChooseFile with true. The
        // disabled list is on the browse item, which makes Aceptar browse.
        chooser.RadioNueva->click();
        chooser.BotonAceptar->click();
        QCOMPARE(asked, QList<bool>{true});
        QCOMPARE(chooser.RutaBase, p.dataFile(QStringLiteral("nueva.mdb")));
        QVERIFY(chooser.createdNew); // journaled as made when it is opened
        // A newly chosen path goes to the end of the list, after the two that were there.
        QCOMPARE(readBasesList(p.listFile()).last(), p.dataFile(QStringLiteral("nueva.mdb")));
    }

    void aRecentDatabaseIsTakenAsItIs_data() {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("Aceptar") << false;
        QTest::newRow("double click") << true;
    }
    // A recent entry is returned without browsing and without a look at the disk: the chosen path
    // does not exist, and it is still accepted. Both ways of choosing must give the same result.
    void aRecentDatabaseIsTakenAsItIs() {
        QFETCH(bool, doubleClick);
        ProgramFolder p;
        const QByteArray file =
            "<Mas archivos>\r\n/a/MVdatos/uno.mdb\r\n/ya/no/MVdatos/existe.mdb\r\n";
        writeFile(p.listFile(), file);
        // The second argument is the path in use before. It differs from the list's entries, so
        // the test can tell that the choice replaced it.
        TFormaEleccionBase chooser(p.home.path(), QStringLiteral("/antes.mdb"));
        bool browsed = false;
        chooser.ChooseFile = [&](bool) {
            browsed = true;
            return QString();
        };
        chooser.show();
        chooser.ListBox1->setCurrentRow(2);
        if (doubleClick) {
            QListWidgetItem* item = chooser.ListBox1->item(2);
            const QRect r = chooser.ListBox1->visualItemRect(item);
            // A double click follows the press of its first click.
            QTest::mousePress(chooser.ListBox1->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(chooser.ListBox1->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            chooser.BotonAceptar->click();
        }
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QVERIFY(!browsed);
        QCOMPARE(chooser.RutaBase, QStringLiteral("/ya/no/MVdatos/existe.mdb"));
        // Taking an entry that is already listed neither adds nor reorders anything, so the file
        // is the same byte for byte.
        QCOMPARE(readFile(p.listFile()), file);
    }

    void whatTheBrowsedPathDoesToTheList_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("remembered");
        // A path is remembered when it lies in an MVdatos folder and is not listed yet. The next
        // row shows that the second test ignores letter case: "/A/mvdatos/UNO.MDB" counts as the
        // listed "/a/MVdatos/uno.mdb".
        QTest::newRow("new path in a data folder") << "/b/MVdatos/nueva.mdb" << true;
        QTest::newRow("same path in other letter case") << "/A/mvdatos/UNO.MDB" << false;
        QTest::newRow("outside any data folder") << "/home/ana/uno.mdb" << false;
        // An empty path is how ChooseFile reports that the user gave up.
        QTest::newRow("dialog cancelled") << "" << false;
    }
    void whatTheBrowsedPathDoesToTheList() {
        QFETCH(QString, chosen);
        QFETCH(bool, remembered);
        ProgramFolder p;
        writeFile(p.listFile(), "<Mas archivos>\r\n/a/MVdatos/uno.mdb\r\n");
        TFormaEleccionBase chooser(p.home.path(), QStringLiteral("/antes.mdb"));
        chooser.ChooseFile = [&](bool) { return chosen; };
        chooser.show();
        chooser.BotonAceptar->click();
        // Whatever was browsed becomes the result, even a path that is not remembered. After a
        // cancelled browse it is empty, not the earlier "/antes.mdb"; only the chooser's own
        // Cancelar keeps that one.
        QCOMPARE(chooser.RutaBase, chosen);
        QStringList expected{MoreFilesEntry, "/a/MVdatos/uno.mdb"};
        if (remembered) expected << chosen;
        // The file and the list on screen are checked separately, since they must agree after
        // accepting.
        QCOMPARE(readBasesList(p.listFile()), expected);
        QCOMPARE(chooser.items(), expected);
    }

    void clearListAsksAndWritesOnlyOnAccept() {
        ProgramFolder p;
        const QByteArray file = "<Mas archivos>\r\n/a/MVdatos/uno.mdb\r\n";
        writeFile(p.listFile(), file);
        {
            // The first chooser lives in its own block, so it is gone before the second one reads
            // the same file.
            TFormaEleccionBase chooser(p.home.path(), QStringLiteral("/antes.mdb"));
            chooser.show();
            p.boxes.setAnswer(QMessageBox::No);
            chooser.BotonLimpiar->click();
            QCOMPARE(p.boxes.size(), 1);
            QCOMPARE(p.boxes[0].icon, QMessageBox::Question);
            QCOMPARE(p.boxes[0].title, QStringLiteral("ATENCION!!"));
            QCOMPARE(p.boxes[0].text,
                     QStringLiteral("¿Está seguro de limpiar la lista de últimos programas?"));
            QCOMPARE(p.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
            // After No, the browse item and the one recent path are both still there.
            QCOMPARE(chooser.items().size(), 2);
            p.boxes.setAnswer(QMessageBox::Yes);
            chooser.BotonLimpiar->click();
            // Clearing keeps the browse item, because without it there would be no way left to
            // pick a file from the list.
            QCOMPARE(chooser.items(), QStringList{MoreFilesEntry});
            QCOMPARE(chooser.ListBox1->currentRow(), 0);
            QVERIFY(chooser.BotonLimpiar->toolTip().contains(QStringLiteral("NO BORRA LAS BASES")));
            chooser.BotonCancelar->click();
            QCOMPARE(chooser.result(), int(QDialog::Rejected));
            QCOMPARE(chooser.RutaBase, QStringLiteral("/antes.mdb"));
            QCOMPARE(readFile(p.listFile()), file); // cancelled: the file is as it was
        }
        // The second chooser starts from the file the first one left alone, so it shows the recent
        // path again and the clearing has something to remove.
        TFormaEleccionBase chooser(p.home.path(), QString());
        // Even a browse that gives no path writes the cleared list, because the clearing itself is
        // what Aceptar confirms.
        chooser.ChooseFile = [](bool) { return QString(); };
        chooser.show();
        p.boxes.setAnswer(QMessageBox::Yes);
        chooser.BotonLimpiar->click();
        chooser.BotonAceptar->click();
        QCOMPARE(readFile(p.listFile()), QByteArray("<Mas archivos>\r\n"));
    }

    void aListThatCannotBeWrittenIsReportedAndTheChoiceStands() {
        ProgramFolder p;
        QDir(p.home.path()).mkdir(QStringLiteral("Bases.lst")); // a folder in its place
        TFormaEleccionBase chooser(p.home.path(), QString());
        chooser.ChooseFile = [&](bool) { return p.dataFile(QStringLiteral("horno.mdb")); };
        chooser.show();
        chooser.BotonAceptar->click();
        // Failing to save the list costs only the memory of the path: the user gets one message
        // that names the file, and the database is still chosen.
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(chooser.RutaBase, p.dataFile(QStringLiteral("horno.mdb")));
        QCOMPARE(p.boxes.size(), 1);
        QVERIFY(p.boxes[0].text.contains(QStringLiteral("Bases.lst")));
    }

    // Each picture sits beside its radio button, in one row: vertically
    // centred on it and just after its text, nothing between them.
    void eachPictureSitsBesideItsRadioButton() {
        ProgramFolder p;
        writeFile(p.listFile(), "<Mas archivos>\r\n/planta/MVdatos/horno.mdb\r\n");
        TFormaEleccionBase chooser(p.home.path(), QString());
        chooser.show();
        // Positions are final only after the window has been laid out and shown, so the geometry
        // is not read before that.
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        saveScreenshot(chooser, QStringLiteral("forma_eleccion_base.png")); // also when wrong
        const QList<std::pair<QRadioButton*, QLabel*>> rows{
            {chooser.RadioNueva, chooser.Image1}, {chooser.RadioExistente, chooser.Image2}};
        for (const auto& [radio, picture] : rows) {
            // Each widget's position is relative to its own parent. Mapping both to the chooser
            // gives rectangles that can be compared.
            const QRect r(radio->mapTo(&chooser, QPoint()), radio->size());
            const QRect i(picture->mapTo(&chooser, QPoint()), picture->size());
            // One pixel of difference is allowed, as the centre of an even height falls between
            // two pixels and is rounded.
            QVERIFY2(std::abs(r.center().y() - i.center().y()) <= 1, qPrintable(radio->text()));
            // The picture may start at the button's right edge and at most 12 pixels after it, so
            // it neither covers the text nor drifts away.
            QVERIFY2(i.left() >= r.right() && i.left() - r.right() <= 12,
                     qPrintable(radio->text()));
            QVERIFY(!picture->pixmap().isNull());
        }
        // The second row lies wholly below the first.
        QVERIFY(chooser.Image2->mapTo(&chooser, QPoint()).y() >=
                chooser.Image1->mapTo(&chooser, QPoint(0, chooser.Image1->height())).y());

        TFormaAbreBases d(p.home.path());
        d.BaseNueva = true;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTRY_COMPARE_WITH_TIMEOUT(listed(d), QStringList({"SECADO.MDB", "horno.mdb"}), 5000);
        // The data folder's row reaches the visible part of the tree only after the folders above
        // it are listed, so the picture waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(
            d.RzDirectoryTree1->viewport()->rect().contains(
                d.RzDirectoryTree1->visualRect(d.RzDirectoryTree1->currentIndex())),
            5000);
        QTest::qWait(200); // the last listings painted
        saveScreenshot(d, QStringLiteral("forma_abre_bases.png"));
    }

    // ------------------------------------------------------------ open or create

    void openModeListsTheDataFolderDatabases() {
        ProgramFolder p;
        TFormaAbreBases d(p.home.path());
        d.BaseNueva = false;
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Abrir base de daros existente"));
        // The group with the name for a new database belongs to the other mode. isHidden() tells
        // that it was hidden explicitly, not just that its window is not on screen.
        QVERIFY(d.GroupBox2->isHidden());
        QCOMPARE(d.selectedFolder(), p.dataFile());
        QCOMPARE(d.Edit1->text(), QDir::toNativeSeparators(p.dataFile()));
        QVERIFY(d.Edit1->isReadOnly());
        // Finding just these two proves that notas.txt is filtered out and that the upper-case
        // extension is accepted.
        QTRY_COMPARE_WITH_TIMEOUT(listed(d), QStringList({"SECADO.MDB", "horno.mdb"}), 5000);
        // A click on another folder lists that folder.
        d.selectFolder(p.dataFile(QStringLiteral("sub")));
        QCOMPARE(d.Edit1->text(), QDir::toNativeSeparators(p.dataFile(QStringLiteral("sub"))));
        // The subfolder is empty, so the wait ends when the former folder's files have left the
        // list.
        QTRY_COMPARE_WITH_TIMEOUT(listed(d), QStringList(), 5000);
    }

    // The tree lists folders on a thread: it must still open on the data
    // folder, selected, expanded and in view, however deep it lies and
    // however many folders come before it.
    void theTreeOpensOnTheDataFolderInView_data() {
        QTest::addColumn<int>("foldersBefore"); // siblings sorted before "MVdatos"
        QTest::addColumn<bool>("newDatabase");
        QTest::newRow("open, alone") << 0 << false;
        QTest::newRow("open, below 80 folders") << 80 << false;
        QTest::newRow("new, below 80 folders") << 80 << true;
    }
    void theTreeOpensOnTheDataFolderInView() {
        QFETCH(int, foldersBefore);
        QFETCH(bool, newDatabase);
        ProgramFolder p;
        // The names run from Archivo00 to Archivo79 and sort before MVdatos, so each one that gets
        // listed pushes the data folder further down, out of a tree that scrolled too early.
        for (int i = 0; i < foldersBefore; ++i)
            QDir(p.home.path()).mkdir(QStringLiteral("Archivo%1").arg(i, 2, 10, QLatin1Char('0')));
        TFormaAbreBases d(p.home.path());
        d.BaseNueva = newDatabase;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTreeView* tree = d.RzDirectoryTree1;
        const auto inView = [&] {
            // The index is looked up anew on each try: rows are inserted and sorted while the
            // model loads, and visualRect must be asked for the current one.
            const QModelIndex data = d.folderModel()->index(p.dataFile());
            const QRect rect = tree->visualRect(data);
            // All the conditions must hold at the same moment. The rectangle is tested for being
            // empty because a row that is not laid out has an empty one, and the row must lie
            // inside the viewport as a whole, not just touch it.
            return tree->currentIndex() == data && tree->isExpanded(data) && !rect.isEmpty() &&
                   tree->viewport()->rect().contains(rect);
        };
        QTRY_VERIFY_WITH_TIMEOUT(inView(), 10000);
        // Still there once every folder on the way is listed and sorted.
        const QString home = QDir(p.home.path()).absolutePath();
        // The extra row is MVdatos itself, so 80 siblings make 81 rows. Modelo.mod lies in the
        // same folder but is not counted, as the tree shows folders only.
        QTRY_VERIFY_WITH_TIMEOUT(
            d.folderModel()->rowCount(d.folderModel()->index(home)) == foldersBefore + 1, 10000);
        // Once the view has laid out the last rows (a loaded machine may show a
        // frame between a sort and the scroll that follows it).
        QTest::qWait(200);
        // The first wait may have succeeded halfway through the loading. This one proves that the
        // later rows did not push the folder out of view.
        QTRY_VERIFY_WITH_TIMEOUT(inView(), 2000);
        QCOMPARE(d.selectedFolder(), p.dataFile());
        QCOMPARE(d.Edit1->text(), QDir::toNativeSeparators(p.dataFile()));
    }

    void openingAFileThatIsNotThereKeepsTheDialogOpen() {
        ProgramFolder p;
        TFormaAbreBases d(p.home.path());
        // BaseNueva is left alone here and in the next test: a dialog that is not told otherwise
        // opens existing files.
        d.show();
        d.BotonAceptar->click(); // nothing selected
        QVERIFY(d.isVisible());
        // PuedeCerrar is the dialog's own note that a valid choice was made. It stays false after
        // a refusal, along with the window staying open.
        QVERIFY(!d.PuedeCerrar);
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes[0].text, QStringLiteral("El archivo no existe."));
        QCOMPARE(p.boxes[0].title, QStringLiteral("ATENCION: ERROR!!!"));
        QCOMPARE(p.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(p.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);

        // selectFile returns false while the file is not listed yet, so it is repeated until the
        // model has found it.
        QTRY_VERIFY_WITH_TIMEOUT(d.selectFile(QStringLiteral("horno.mdb")), 5000);
        // The file goes after it was selected, and no wait follows, so the list may still show it.
        // The second message proves that accepting looks at the disk and does not rely on the
        // list.
        QFile::remove(p.dataFile(QStringLiteral("horno.mdb"))); // gone meanwhile
        d.BotonAceptar->click();
        QVERIFY(d.isVisible());
        QCOMPARE(p.boxes.size(), 2);
    }

    void openingAnExistingDatabase_data() {
        QTest::addColumn<bool>("doubleClickFirst");
        QTest::newRow("click and Aceptar") << false;
        QTest::newRow("double click, then Aceptar") << true;
    }
    void openingAnExistingDatabase() {
        QFETCH(bool, doubleClickFirst);
        ProgramFolder p;
        TFormaAbreBases d(p.home.path());
        d.show();
        QTRY_VERIFY_WITH_TIMEOUT(d.selectFile(QStringLiteral("SECADO.MDB")), 5000);
        if (doubleClickFirst) {
            // The handler is called directly, without mouse events. It does all that choosing
            // needs: it fills in the name, allows closing and sets the full path, but leaves the
            // closing to Aceptar.
            d.RzFileListBox1DblClick();
            QCOMPARE(d.NombreBase->text(), QStringLiteral("SECADO.MDB"));
            QVERIFY(d.PuedeCerrar);
            QCOMPARE(d.ArchivoElegido, p.dataFile(QStringLiteral("SECADO.MDB")));
            QVERIFY2(d.isVisible(), "a double click leaves the dialog open");
        } else {
            // A single click is checked for the name it fills in; the path is looked at after
            // Aceptar.
            d.RzFileListBox1Click();
            QCOMPARE(d.NombreBase->text(), QStringLiteral("SECADO.MDB"));
        }
        d.BotonAceptar->click();
        QVERIFY(!d.isVisible());
        // Both rows must end with the same path in the file's own letter case, and without a
        // question.
        QCOMPARE(d.ArchivoElegido, p.dataFile(QStringLiteral("SECADO.MDB")));
        QVERIFY(p.boxes.isEmpty());
    }

    void creatingANewDatabaseCopiesTheTemplate_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file");
        QTest::newRow("datos") << "datos"
                               << "datos.mdb";
        QTest::newRow("datos.mdb") << "datos.mdb"
                                   << "datos.mdb";
        // Only a lower-case ".mdb" counts as an extension already typed. "datos.MDB" gets another
        // one and becomes "datos.MDB.mdb", so the created name does end in ".mdb" in each row.
        QTest::newRow("datos.MDB") << "datos.MDB"
                                   << "datos.MDB.mdb";
    }
    void creatingANewDatabaseCopiesTheTemplate() {
        QFETCH(QString, typed);
        QFETCH(QString, file);
        ProgramFolder p;
        TFormaAbreBases d(p.home.path());
        d.BaseNueva = true;
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Cargar base de datos nueva"));
        QVERIFY(d.GroupBox2->isVisible());
        // Only a bare name is typed; the folder comes from the tree, which starts on the data
        // folder.
        d.NombreBase->setText(typed);
        d.BotonAceptar->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.ArchivoElegido, p.dataFile(file));
        // A new database is a byte-for-byte copy of the template under the chosen name.
        QCOMPARE(readFile(p.dataFile(file)), readFile(p.path(QStringLiteral("Modelo.mod"))));
        QVERIFY(p.boxes.isEmpty());
    }

    // Yes to the overwrite question moves the old database to a dated backup
    // and creates the new one; nothing recorded is ever lost. "blocker": what
    // stands in the way: "" nothing, "file" an older backup on the dated name,
    // "folders" a folder on every name tried, "read-only" the folder may not be
    // written, "no template" the template is missing.
    void anExistingNameIsKeptAsABackup_data() {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("backup"); // "": the old file stays in place
        // A backup's name is the old file's full name, extension included, then the day and time
        // from the dialog's clock, then ".bak". If that is taken, a number goes in front of
        // ".bak", starting at -1.
        const QString dated = QStringLiteral("horno.mdb.20261215-093005");
        QTest::newRow("No") << QMessageBox::No << ""
                            << "";
        QTest::newRow("Yes") << QMessageBox::Yes << "" << dated + ".bak";
        QTest::newRow("Yes, dated name taken") << QMessageBox::Yes << "file" << dated + "-1.bak";
        QTest::newRow("Yes, every name a folder") << QMessageBox::Yes << "folders"
                                                  << "";
        QTest::newRow("Yes, read-only folder") << QMessageBox::Yes << "read-only"
                                               << "";
        QTest::newRow("Yes, no template") << QMessageBox::Yes << "no template"
                                          << "";
    }
    void anExistingNameIsKeptAsABackup() {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, blocker);
        QFETCH(QString, backup);
        if (blocker == QStringLiteral("read-only") && ::geteuid() == 0)
            QSKIP("root may write into a read-only folder");
        ProgramFolder p;
        p.boxes.setAnswer(answer);
        const QString old = p.dataFile(QStringLiteral("horno.mdb"));
        const QString dated = QStringLiteral("horno.mdb.20261215-093005");
        if (blocker == QStringLiteral("file"))
            writeFile(p.dataFile(dated + QStringLiteral(".bak")), "older backup");
        if (blocker == QStringLiteral("folders")) {
            // The first try has no number and the following ones run from -1 to BackupNameTries -
            // 1, so these folders occupy each name the dialog may try and it has to give up.
            for (int i = 0; i < BackupNameTries; ++i)
                QVERIFY(QDir(p.dataFile())
                            .mkdir(dated + (i ? QStringLiteral("-%1").arg(i) : QString()) +
                                   QStringLiteral(".bak")));
        }
        // Taken after the blockers are in place, so any difference found later was made by the
        // dialog.
        const QStringList before =
            QDir(p.dataFile()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        TFormaAbreBases d(p.home.path());
        // A fixed clock makes the backup's name predictable. With the real one, the expected name
        // and the blockers could not be prepared in advance.
        d.Now = [] { return QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)); };
        if (blocker == QStringLiteral("no template"))
            d.TemplatePath = p.path(QStringLiteral("no-hay/Modelo.mod"));
        d.BaseNueva = true;
        d.show();
        // Typed without its extension: the dialog adds ".mdb" first and only then finds that the
        // name exists.
        d.NombreBase->setText(QStringLiteral("horno"));
        // Write permission is taken away just for the click and given back right after it. The
        // second attempt below must be able to create a file, and the temporary folder must be
        // deletable.
        if (blocker == QStringLiteral("read-only"))
            QFile::setPermissions(p.dataFile(), QFile::ReadOwner | QFile::ExeOwner);
        d.BotonAceptar->click();
        if (blocker == QStringLiteral("read-only"))
            QFile::setPermissions(p.dataFile(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // Checked before the first box is read, so that a missing question fails here and not by
        // reading past the end.
        QVERIFY(!p.boxes.isEmpty());
        QCOMPARE(p.boxes[0].title, QStringLiteral("ATENCION!!"));
        QCOMPARE(p.boxes[0].icon, QMessageBox::Question);
        QCOMPARE(p.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(p.boxes[0].text, QStringLiteral("El archivo: ") + QDir::toNativeSeparators(old) +
                                      QStringLiteral(" ya existe. ¿Desea sobre escribirlo?"));
        if (!backup.isEmpty()) {
            // The old bytes under the backup's name, a fresh template copy
            // under the old name, and the user told where the old ones went.
            QVERIFY(!d.isVisible());
            QCOMPARE(d.ArchivoElegido, old);
            QCOMPARE(readFile(p.dataFile(backup)), QByteArray("recorded data"));
            QCOMPARE(readFile(old), readFile(p.path(QStringLiteral("Modelo.mod"))));
            QCOMPARE(p.boxes.size(), 2);
            QCOMPARE(p.boxes[1].icon, QMessageBox::Information);
            QCOMPARE(p.boxes[1].text, QStringLiteral("La base de datos anterior se guardó como: ") +
                                          QDir::toNativeSeparators(p.dataFile(backup)));
            if (blocker == QStringLiteral("file"))
                QCOMPARE(readFile(p.dataFile(dated + QStringLiteral(".bak"))),
                         QByteArray("older backup"));
            // One more entry than before and no other change: the old name is still there, now as
            // the new database, and the backup joins it. A temporary file left behind would show
            // up here.
            QStringList after = before;
            after << backup;
            QCOMPARE(sortedIgnoringCase(
                         QDir(p.dataFile()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)),
                     sortedIgnoringCase(after));
            return;
        }
        // Nothing moved, nothing created.
        QCOMPARE(readFile(old), QByteArray("recorded data"));
        QCOMPARE(QDir(p.dataFile()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        if (answer == QMessageBox::No) {
            QCOMPARE(p.boxes.size(), 1);
        } else {
            // A refused backup must not leave a path behind, since the caller would open the old
            // database as if it were new.
            QCOMPARE(d.ArchivoElegido, QString());
            QCOMPARE(p.boxes.size(), 2);
            QCOMPARE(p.boxes[1].icon, QMessageBox::Critical);
            // The overwrite question comes first even without a template; the error follows as the
            // second box. Another name would not help in this case, so the dialog closes, while
            // the other failures let the user try again.
            if (blocker == QStringLiteral("no template")) {
                QVERIFY(!d.isVisible()); // as any missing template: closed without a path
                return;
            }
            QVERIFY(
                p.boxes[1].text.startsWith(QStringLiteral("No se pudo apartar la base de datos ") +
                                           QDir::toNativeSeparators(old)));
        }
        // The dialog stays open for another name, which then creates the database.
        QVERIFY(d.isVisible());
        QVERIFY(!d.PuedeCerrar);
        // No file has this name, so there is no question this time and the database is created at
        // once. It also shows that the failed attempt left the dialog usable.
        d.NombreBase->setText(QStringLiteral("horno2"));
        d.BotonAceptar->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.ArchivoElegido, p.dataFile(QStringLiteral("horno2.mdb")));
    }

    void aMissingTemplateClosesWithoutAPath() {
        ProgramFolder p;
        TFormaAbreBases d(p.home.path());
        // Points to a folder that does not exist, so the template cannot be found, while the data
        // folder itself is in order.
        d.TemplatePath = p.path(QStringLiteral("no-hay/Modelo.mod"));
        d.BaseNueva = true;
        d.show();
        d.NombreBase->setText(QStringLiteral("datos"));
        d.BotonAceptar->click();
        QVERIFY(!d.isVisible());
        // The dialog closes as after a success, so the empty path is what tells the caller that
        // there is no database.
        QCOMPARE(d.ArchivoElegido, QString());
        QVERIFY(!QFile::exists(p.dataFile(QStringLiteral("datos.mdb"))));
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(
            p.boxes[0].text,
            QStringLiteral("No se encuentra la base modelo. No se puede crear la base nueva.-"));
        QCOMPARE(p.boxes[0].title, QStringLiteral("ATENCION: ERROR!!!"));
        QCOMPARE(p.boxes[0].icon, QMessageBox::Critical);
    }

    void aTemplateThatIsNoDatabaseCreatesNothing_data() {
        QTest::addColumn<QByteArray>("contents"); // what "Modelo.mod" holds
        QTest::addColumn<QString>("reason");
        QTest::newRow("a text file") << QByteArray("no soy una base de datos\n")
                                     << QStringLiteral("no es una base de datos");
        // An empty file passes as a database and is refused one step later, for the tables it
        // lacks. That is why its reason differs from the text file's.
        QTest::newRow("an empty file: a database without tables")
            << QByteArray()
            << QStringLiteral("no tiene las tablas: Instrumento1 a Instrumento20, Combinada");
    }
    void aTemplateThatIsNoDatabaseCreatesNothing() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        ProgramFolder p;
        const QString templateFile = p.path(QStringLiteral("Modelo.mod"));
        QFile::remove(templateFile);
        writeFile(templateFile, contents);
        // Hidden files are listed too, so a temporary copy left beside the target would be
        // noticed.
        const QStringList before = QDir(p.dataFile()).entryList(QDir::Files | QDir::Hidden);
        TFormaAbreBases d(p.home.path());
        // By default the template is Modelo.mod in the program folder, which is the file just
        // replaced. If this did not hold, the test would be checking some other template.
        QCOMPARE(d.TemplatePath, templateFile);
        d.BaseNueva = true;
        d.show();
        d.NombreBase->setText(QStringLiteral("datos"));
        d.BotonAceptar->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.ArchivoElegido, QString());
        QVERIFY2(!QFile::exists(p.dataFile(QStringLiteral("datos.mdb"))), "no stray file");
        QCOMPARE(QDir(p.dataFile()).entryList(QDir::Files | QDir::Hidden), before);
        // Checking the template must not alter it.
        QCOMPARE(readFile(templateFile), contents);
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes[0].icon, QMessageBox::Critical);
        // The first line says what failed in fixed words; the second names the template file and
        // the reason. Only the parts that matter are looked for in the second, so its wording may
        // vary around them.
        const QStringList lines = p.boxes[0].text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0],
                 QStringLiteral("La base modelo no sirve. No se puede crear la base nueva.-"));
        QVERIFY2(lines[1].contains(templateFile) && lines[1].contains(reason),
                 qPrintable(lines[1]));
    }

    void aFailedCopyClosesWithoutAPathAndSaysSo() {
        ProgramFolder p;
        TFormaAbreBases d(p.home.path());
        d.BaseNueva = true;
        d.show();
        // The typed name leads through folders that do not exist, so the copy fails although the
        // template is good. It counts as a failure of the creation: one message, no path, and the
        // dialog closes.
        d.NombreBase->setText(QStringLiteral("no/existe/datos"));
        d.BotonAceptar->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.ArchivoElegido, QString());
        QCOMPARE(p.boxes.size(), 1);
    }

    void cancelReturnsNoPath_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancelar") << false;
        QTest::newRow("Escape") << true;
    }
    // Both ways out must undo a choice already made. The double click has set ArchivoElegido, and
    // leaving it there would make a cancelled dialog look like an accepted one.
    void cancelReturnsNoPath() {
        QFETCH(bool, escape);
        ProgramFolder p;
        TFormaAbreBases d(p.home.path());
        d.show();
        // The file must be listed and selected first, as the double click below takes the selected
        // one.
        QTRY_VERIFY_WITH_TIMEOUT(d.selectFile(QStringLiteral("horno.mdb")), 5000);
        d.RzFileListBox1DblClick(); // a path was chosen...
        if (escape)
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.BotonCancelar->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.ArchivoElegido, QString()); // ...and given up
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void theNewFolderButtonCreatesOneLevel_data() {
        QTest::addColumn<QVariant>("typed"); // invalid: the box was cancelled
        QTest::addColumn<QString>("created");
        QTest::addColumn<bool>("error");
        QTest::newRow("a name") << QVariant(QStringLiteral("Horno 2")) << "Horno 2" << false;
        QTest::newRow("cancelled") << QVariant() << "" << false;
        // A name of blanks counts as giving up, so it brings no error, unlike the two rows below.
        QTest::newRow("blank") << QVariant(QStringLiteral("  ")) << "" << false;
        QTest::newRow("a path is not a name") << QVariant(QStringLiteral("a/b")) << "" << true;
        QTest::newRow("exists already") << QVariant(QStringLiteral("sub")) << "" << true;
    }
    void theNewFolderButtonCreatesOneLevel() {
        QFETCH(QVariant, typed);
        QFETCH(QString, created);
        QFETCH(bool, error);
        ProgramFolder p;
        QStringList prompts;
        // Replaces the input box for as long as the hook exists. It notes the title and the prompt
        // and returns the row's answer at once.
        ScopedInputBoxHook input([&](const QString& title, const QString& prompt, const QString&) {
            prompts << title << prompt;
            // An empty optional means that the box was cancelled, which is different from a text
            // left blank.
            return typed.isValid() ? std::optional<QString>(typed.toString()) : std::nullopt;
        });
        TFormaAbreBases d(p.home.path());
        d.show();
        QCOMPARE(d.NewFolderButton->toolTip(), QStringLiteral("Crea un carpeta nueva"));
        const QStringList before = QDir(p.dataFile()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        d.NewFolderButton->click();
        // Two strings, so the user was asked exactly once, also in the rows that end with an
        // error: a refused name is not asked for again.
        QCOMPARE(prompts, QStringList({"Crear carpeta", "Con nombre:"}));
        QStringList after = before;
        if (!created.isEmpty()) {
            after << created;
            // The new folder becomes the selected one, as the path field's tool tip shows.
            QCOMPARE(d.Edit1->toolTip(), QDir::toNativeSeparators(p.dataFile(created)));
        }
        after.sort();
        QStringList now = QDir(p.dataFile()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        now.sort();
        // The folder on disk is compared as a whole, so the rows without a new name also prove
        // that nothing was created.
        QCOMPARE(now, after);
        QCOMPARE(p.boxes.size(), error ? 1 : 0);
        // For "a/b" not even the first part may be created: the button makes a single level and
        // refuses a path outright.
        QVERIFY(!QDir(p.dataFile(QStringLiteral("a"))).exists());
    }
};

QTEST_MAIN(TestDatabaseDialogs)
#include "test_database_dialogs.moc"
