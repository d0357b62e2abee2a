// The main window's database: the start-up open (with --database, through the
// chooser, and the failure path when another program holds the file),
// "Cargar base" with its nine steps, and recording from movira-sim into a real
// database while acquiring.
#include "acquisition/acquisition_session.h"
#include "acquisition/recorder.h"
#include "app/widgets/command_line.h"
#include "app/widgets/forma_eleccion_base.h"
#include "app/widgets/main_form.h"
#include "instruments/widgets/inst_form.h"
#include "storage/database.h"
#include "storage/event_journal.h"
#include "support/gui/message_box_recorder.h"
#include "support/read_only_file.h"
#include "support/sim_process.h"
#include "support/test_paths.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <iostream>
#include <memory>
#include <string>

namespace {

// RutaBase and the status line show this text in place of a path when the open at start-up fails.
// The tests compare it exactly, double space and spelling included.
const QString NoStartDatabase = QStringLiteral("Não há carregada nenhuma base de  dados");
// The counterpart for an open that fails in "Cargar base".
const QString NoDatabaseLoaded = QStringLiteral("No hay cargada niguna base de datos");

// Chooser answers for the window under test.
struct ScopedChoice {
    // The hook is global to the program, while the lambdas given here capture locals of a test by
    // reference. Declare the choice after everything its lambda uses.
    explicit ScopedChoice(DatabaseChoiceHook hook) { setDatabaseChoiceHook(std::move(hook)); }
    // Takes the hook out before those locals are gone, so no later test is answered by a lambda
    // whose captures are dead.
    ~ScopedChoice() { setDatabaseChoiceHook({}); }
};

// A program folder with databases made from the template, and a window on it.
struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<TMainForm> window;
    MessageBoxRecorder boxes{QMessageBox::Yes};

    // Both base() and writeIni() put their files in this folder and do not create it themselves.
    Fixture() { QDir(home.path()).mkpath(QStringLiteral("MVdatos")); }

    // Gives the path of a database with this name and makes it from the template on the first
    // call. A later call with the same name returns the existing file with its contents untouched.
    QString base(const QString& name) {
        const QString path = home.filePath(QStringLiteral("MVdatos/") + name);
        if (!QFile::exists(path)) QFile::copy(binPath(QStringLiteral("Modelo.mod")), path);
        // A copy takes over the permissions of its source, so a template installed as read-only
        // would otherwise give a database that cannot be written.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    // Call it before make(), so that the window finds the settings. The file is closed when the
    // function returns, which puts the text on disk.
    void writeIni(const QByteArray& text) {
        QFile ini(home.filePath(QStringLiteral("MVdatos/Movira.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(text);
    }
    // Only builds the window; each test calls StartUp itself and checks the result. With an empty
    // databasePath the start goes through the chooser.
    TMainForm& make(const QString& databasePath = {}) {
        StartOptions options;
        options.programDir = home.path();
        options.databasePath = databasePath;
        options.noSplash = true;
        window = std::make_unique<TMainForm>(options);
        return *window;
    }
    InstrumentModel& m() { return window->model(); }
};

// A table name cannot be bound as a query parameter, so it is joined into the text; callers pass
// fixed names. -1 means the query gave no row, which keeps it apart from an empty table.
int count(TDatabase& db, const QString& table) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM ") + table);
    return q.next() ? q.value(0).toInt() : -1;
}

// Child mode of this program: hold a database until stdin closes.
int holdDatabase(const QString& path) {
    TDatabase db;
    try {
        db.open(path);
    } catch (const TDatabaseError&) {
        // The parent then gets no "held" line, and its check on the first line read from this
        // process fails.
        return 2;
    }
    // endl also flushes. Output to a pipe is buffered, and without the flush the parent would wait
    // for a line that has not left this process.
    std::cout << "held" << std::endl;
    std::string line;
    // Returns on a line or at the end of input. The database stays open until then because db
    // lives as long as this function.
    std::getline(std::cin, line);
    return 0;
}

} // namespace

class TestMainFormDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theCommandLineDatabaseOpensWithoutTheChooser() {
        Fixture f;
        bool asked = false;
        // The assignment is also the return value: if the chooser were asked, it would note that
        // and accept with the path unchanged.
        ScopedChoice choice([&](QString&, bool&) { return asked = true; });
        const QString path = f.base(QStringLiteral("planta.mdb"));
        QVERIFY(f.make(path).StartUp());
        QVERIFY(!asked);
        QVERIFY(f.window->ADOConnection1->isOpen());
        QCOMPARE(f.m().RutaBase, path);
        QCOMPARE(f.window->statusText(1), path);
        QVERIFY(f.boxes.isEmpty());
        // Exclusive: nobody else gets in while the program runs.
        TDatabase other;
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, other.open(path));
        // Removing an instrument can delete its rows in this database.
        TDatabase& db = *f.window->ADOConnection1;
        // One row in each of two tables, so that deleting the rows of instrument 2 can be seen to
        // leave those of instrument 1 alone.
        db.exec(QStringLiteral("INSERT INTO Instrumento2 (Hora) VALUES ('10:00:00')"));
        db.exec(QStringLiteral("INSERT INTO Instrumento1 (Hora) VALUES ('10:00:00')"));
        // This is a callable that can be empty, as it is with a read-only database or none, so it
        // is tested before it is called.
        QVERIFY(f.window->DeleteInstrumentValues);
        f.window->DeleteInstrumentValues(2);
        QCOMPARE(count(db, QStringLiteral("Instrumento2")), 0);
        QCOMPARE(count(db, QStringLiteral("Instrumento1")), 1);
    }

    // A file the system lets the program only read is opened to be looked at,
    // marked as such, and offers nothing that would write to it.
    void aDatabaseThatCannotBeWrittenOpensForLookingOnly() {
        Fixture f;
        const QString path = f.base(QStringLiteral("archivada.mdb"));
        // Must come after base(), which sets the write permission each time it is called. Calling
        // base() again for this name would undo the read-only state.
        ReadOnlyFile readOnly(path);
        if (!readOnly.ok()) QSKIP("no way to make a file read-only here");
        // A file that cannot be written is not a failed start: StartUp still returns true and the
        // limits show up in the window.
        QVERIFY(f.make(path).StartUp());
        TMainForm& w = *f.window;
        QVERIFY(w.ADOConnection1->isReadOnly());
        const QString mark = QStringLiteral("Solo lectura: el archivo no se puede escribir");
        QVERIFY2(w.windowTitle().endsWith(mark), qPrintable(w.windowTitle()));
        QCOMPARE(w.statusText(1), path + QStringLiteral("  (") + mark + QLatin1Char(')'));
        QVERIFY(!w.Comenzar->isEnabled());
        QVERIFY(!w.DeleteInstrumentValues);
        QVERIFY(w.context().tablesReadOnly());
        // Asked anyway (a shortcut, a script): it says why and does not poll.
        w.ComenzarExecute();
        QVERIFY(!w.session().running());
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes[0].text.contains(QStringLiteral("es de solo lectura")),
                 qPrintable(f.boxes[0].text));
    }

    // --database takes every target the chooser takes: a server station is
    // opened as such, not made into a file path.
    void theCommandLineTakesAServerStation() {
        // A plain name becomes an absolute path from the current folder, while a server address
        // passes through unchanged. These two checks need no server and run before the skip below.
        QCOMPARE(CommandLine::databaseArgument(QStringLiteral("planta.mdb")),
                 QDir::current().absoluteFilePath(QStringLiteral("planta.mdb")));
        const QString station = QStringLiteral("postgresql://u@h:5/b?station=S");
        QCOMPARE(CommandLine::databaseArgument(station), station);
        const QString server = qEnvironmentVariable("MOVIRA_PG_TEST");
        if (server.isEmpty()) QSKIP("MOVIRA_PG_TEST is not set (scripts/pg-test-server.sh start)");
        Fixture f;
        bool asked = false;
        ScopedChoice choice([&](QString&, bool&) { return asked = true; });
        // The station is appended as the query part, so MOVIRA_PG_TEST has to hold an address
        // without one.
        const QString target =
            CommandLine::databaseArgument(server + QStringLiteral("?station=linea_ordenes"));
        QVERIFY(f.make(target).StartUp());
        QVERIFY(!asked);
        QVERIFY2(f.boxes.isEmpty(), qPrintable(f.boxes.texts().join('\n')));
        QVERIFY(f.window->ADOConnection1->isOpen());
        QVERIFY(f.window->ADOConnection1->isServer());
        QCOMPARE(f.m().RutaBase, target);
    }

    // A fault of the recording and then a row stored: the status line stops
    // counting the error and says recording resumed.
    void theStatusLineSaysWhenRecordingResumes() {
        Fixture f;
        QVERIFY(f.make(f.base(QStringLiteral("a.mdb"))).StartUp());
        AcquisitionSession& s = f.window->session();
        const QString fault = QStringLiteral("Falta una tabla: Instrumento1");
        // The session's signals are emitted by hand, so the window's handling is tested without a
        // simulator or a running acquisition.
        Q_EMIT s.pollFailed(fault);
        QTRY_COMPARE(f.boxes.size(), 1);
        Q_EMIT s.pollFailed(fault);
        Q_EMIT s.statusText(QStringLiteral("Consultando en linea: Instrumento1"));
        // The first fault got the box. The second, with the same text, opens none and is counted
        // instead, which makes one repetition.
        QVERIFY2(f.window->statusText(0).contains(QStringLiteral("(el error se repitió 1 veces)")),
                 qPrintable(f.window->statusText(0)));
        Q_EMIT s.recorded(1, StoredReading{});
        QVERIFY2(f.window->statusText(0).startsWith(QStringLiteral("Grabación reanudada a las ")),
                 qPrintable(f.window->statusText(0)));
        // The next status text does not wipe out the news: the note about the resumed recording is
        // appended to it and the error count is gone.
        Q_EMIT s.statusText(QStringLiteral("Consultando en linea: Instrumento1"));
        const QString line = f.window->statusText(0);
        QVERIFY2(line.startsWith(QStringLiteral("Consultando en linea: Instrumento1  (grabación "
                                                "reanudada a las ")) &&
                     !line.contains(QStringLiteral("repitió")),
                 qPrintable(line));
        // Rows stored with no fault before say nothing.
        Q_EMIT s.recorded(1, StoredReading{});
        // With no fault pending, a stored row leaves the line exactly as it was, including the
        // earlier time of resumption.
        QCOMPARE(f.window->statusText(0), line);
        // The same fault again is a new box.
        Q_EMIT s.pollFailed(fault);
        // The stored row ended the earlier fault, so the same text counts as new and opens a
        // second box instead of raising the count.
        QTRY_COMPARE(f.boxes.size(), 2);
    }

    void theChooserDecidesWithoutACommandLineDatabase() {
        Fixture f;
        const QString path = f.base(QStringLiteral("elegida.mdb"));
        // The chooser's answer comes back through the reference, and the return value says whether
        // the choice was accepted.
        ScopedChoice choice([&](QString& chosenPath, bool&) {
            chosenPath = path;
            return true;
        });
        QVERIFY(f.make().StartUp());
        QCOMPARE(f.window->ADOConnection1->path(), path);
        QCOMPARE(f.window->statusText(1), path);
    }

    void aCancelledChoiceEndsTheProgramSilently_data() {
        QTest::addColumn<bool>("accepted"); // false: "&Cancelar"; true: the file dialog cancelled
        QTest::newRow("chooser cancelled") << false;
        QTest::newRow("file dialog cancelled: empty path") << true;
    }
    void aCancelledChoiceEndsTheProgramSilently() {
        QFETCH(bool, accepted);
        Fixture f;
        ScopedChoice choice([&](QString& chosenPath, bool&) {
            // An accepted choice with an empty path has to end the start just as a refused one
            // does. Both rows give an empty path and differ only in the return value.
            chosenPath.clear();
            return accepted;
        });
        QVERIFY(!f.make().StartUp());
        QVERIFY(f.boxes.isEmpty());
        // After a cancelled choice the connection may not have been created at all, so the pointer
        // is tested first.
        QVERIFY(!f.window->ADOConnection1 || !f.window->ADOConnection1->isOpen());
    }

    void aDatabaseHeldByAnotherProgramEndsTheStart_data() {
        // A file lock can behave differently within one process and between two, so the refusal is
        // tried both ways.
        QTest::addColumn<bool>("otherProcess");
        QTest::newRow("another connection") << false;
        QTest::newRow("another process") << true;
    }
    void aDatabaseHeldByAnotherProgramEndsTheStart() {
        QFETCH(bool, otherProcess);
        Fixture f;
        const QString path = f.base(QStringLiteral("ocupada.mdb"));
        TDatabase holder;
        QProcess child;
        if (otherProcess) {
            // The test program starts itself again. The --hold argument makes main() run
            // holdDatabase instead of the tests.
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), path});
            // The child reports only after its open has succeeded, so waiting for that line makes
            // sure the file is held before StartUp tries it.
            QVERIFY(child.waitForReadyRead(20000));
            QCOMPARE(child.readLine(), QByteArray("held\n"));
        } else {
            holder.open(path);
        }
        QVERIFY(!f.make(path).StartUp());
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.boxes[0].icon, QMessageBox::NoIcon);
        // The established text, then the reason on a line of its own.
        const QStringList lines = f.boxes[0].text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("Não se pôde abrir a base de  dados: ") + path +
                               QStringLiteral(". Possivelmente já está em  uso por  outra "
                                              "aplicação"));
        // Only the start is compared, because what stands in the parentheses can vary.
        QVERIFY2(lines[1].startsWith(QStringLiteral("La base de datos ") + path +
                                     QStringLiteral(" está en uso por otro programa (")),
                 qPrintable(lines[1]));
        // The path that failed is not kept: the text replaces it in the model as well as in the
        // status line.
        QCOMPARE(f.m().RutaBase, NoStartDatabase);
        QCOMPARE(f.window->statusText(1), NoStartDatabase);
        if (otherProcess) {
            // Closing the pipe ends the child's getline, so it leaves by itself. Waiting for it
            // keeps a running process from being destroyed along with its QProcess and frees the
            // file before the folder is removed.
            child.closeWriteChannel();
            QVERIFY(child.waitForFinished(20000));
        }
    }

    void cargarBaseSwitchesToTheChosenDatabase() {
        Fixture f;
        const QString a = f.base(QStringLiteral("a.mdb"));
        const QString b = f.base(QStringLiteral("b.mdb"));
        QVERIFY(f.make(a).StartUp());
        // A QPointer turns null when its object is deleted. That is surer than comparing
        // addresses, since a new form could be given the address of the old one.
        const QPointer<TInstForm> before = f.window->InstrumentsWindow;
        QString offered;
        ScopedChoice choice([&](QString& chosenPath, bool&) {
            offered = chosenPath;
            chosenPath = b;
            return true;
        });
        f.window->CargarBase->trigger();
        QCOMPARE(offered, a); // the chooser starts from the database in use
        QCOMPARE(f.window->ADOConnection1->path(), b);
        QCOMPARE(f.m().RutaBase, b);
        QCOMPARE(f.window->statusText(1), b);
        QVERIFY(f.boxes.isEmpty());
        // The configuration was saved before the switch and the panels rebuilt.
        QVERIFY(QFile::exists(f.home.filePath(QStringLiteral("MVdatos/Movira.ini"))));
        QVERIFY(before.isNull());
        QVERIFY(f.window->InstrumentsWindow);
        // The old database is free again.
        TDatabase other;
        // A database still held would throw here and fail the test, so the call needs no check
        // around it.
        other.open(a);
    }

    // A database made from the template is journaled as made, then opened;
    // the one left is journaled as closed in its own journal.
    void aNewDatabaseIsJournaledAsCreated() {
        Fixture f;
        const QString a = f.base(QStringLiteral("a.mdb"));
        const QString b = f.base(QStringLiteral("nueva.mdb"));
        QVERIFY(f.make(a).StartUp());
        ScopedChoice choice([&](QString& chosenPath, bool& created) {
            chosenPath = b;
            // Tells the window that the chosen file was just made from the template. Without it
            // only the opening would be expected in the journal.
            created = true;
            return true;
        });
        f.window->CargarBaseExecute();
        QCOMPARE(f.window->ADOConnection1->path(), b);
        f.window.reset(); // hands the journal's last events to the database
        // Opens the database itself, and an open is exclusive, so it can run only after the window
        // has been destroyed.
        auto kinds = [](const QString& path) {
            TDatabase db;
            db.open(path);
            QStringList codes;
            // The journal is read newest first. Prepending turns the list round, so index 0 is the
            // oldest event and mid(0, 2) gives the first two that happened: base_creada, then
            // base_abierta.
            for (const StoredEvent& e : EventJournal::read(db, {})) codes.prepend(e.kind);
            return codes;
        };
        const QStringList inB = kinds(b);
        QCOMPARE(inB.mid(0, 2), (QStringList{QStringLiteral("base_creada"),
                                             QStringLiteral("base_abierta")}));
        QCOMPARE(kinds(a).mid(0, 1), QStringList{QStringLiteral("base_abierta")});
        QVERIFY(kinds(a).contains(QStringLiteral("base_cerrada")));
        QVERIFY(!kinds(a).contains(QStringLiteral("base_creada")));
    }

    void cargarBaseWithAHeldDatabaseGoesOnWithout() {
        Fixture f;
        const QString a = f.base(QStringLiteral("a.mdb"));
        const QString held = f.base(QStringLiteral("ocupada.mdb"));
        TDatabase holder;
        // Held before the window starts, so that the switch below finds the file taken while the
        // start with the other database goes through.
        holder.open(held);
        QVERIFY(f.make(a).StartUp());
        ScopedChoice choice([&](QString& chosenPath, bool&) {
            chosenPath = held;
            return true;
        });
        f.window->CargarBaseExecute();
        QCOMPARE(f.boxes.size(), 1);
        const QStringList lines = f.boxes[0].text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("No se pudo abrir la base de datos: ") + held +
                               QStringLiteral(". Posiblemente ya está en uso por otra "
                                              "aplicacion"));
        QVERIFY2(lines[1].startsWith(QStringLiteral("La base de datos ") + held +
                                     QStringLiteral(" está en uso por otro programa (")),
                 qPrintable(lines[1]));
        // The database that was in use is not opened again when the chosen one fails. The program
        // stays up with no database at all.
        QCOMPARE(f.m().RutaBase, NoDatabaseLoaded);
        QCOMPARE(f.window->statusText(1), NoDatabaseLoaded);
        QVERIFY(!f.window->ADOConnection1->isOpen());
        QVERIFY(!f.window->DeleteInstrumentValues);
        QVERIFY(f.window->InstrumentsWindow);
        // A record now reports the missing database; nothing crashes.
        f.m().Paneles[1].Grabar = true;
        StoredReading reading;
        reading.Date = QStringLiteral("05/01/2024");
        reading.Time = QStringLiteral("08:09:10");
        reading.VM = QStringLiteral("25.0");
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, f.window->Datos->ActualizarTabla(1, reading));
        // Choosing a free database again brings recording back.
        holder.close();
        f.window->CargarBaseExecute();
        QCOMPARE(f.window->ADOConnection1->path(), held);
        f.window->Datos->ActualizarTabla(1, reading);
        // Exactly one row: the record that was refused while no database was open was not kept
        // back and added later.
        QCOMPARE(count(*f.window->ADOConnection1, QStringLiteral("Instrumento1")), 1);
    }

    // Every failure of the open is shown with its reason after the
    // established text, at start-up and by "Cargar base" alike.
    void theOpenFailureSaysWhy_data() {
        QTest::addColumn<bool>("atStartUp");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("reason"); // %1 is the path; the exact text or its start
        const QList<std::pair<QString, QString>> causes{
            {QStringLiteral("tables missing"),
             QStringLiteral("La base de datos %1 no tiene las tablas: Instrumento3, Combinada")},
            {QStringLiteral("no database at all"),
             QStringLiteral("El archivo %1 no es una base de datos (")},
            {QStringLiteral("file missing"), QStringLiteral("El archivo no existe: %1")},
        };
        // Two ways of opening times three causes give six rows, with names such as "start-up, file
        // missing".
        for (const bool atStartUp : {true, false}) {
            for (const auto& [cause, reason] : causes) {
                QTest::addRow("%s, %s", atStartUp ? "start-up" : "Cargar base", qPrintable(cause))
                    << atStartUp << cause << reason;
            }
        }
    }
    void theOpenFailureSaysWhy() {
        QFETCH(bool, atStartUp);
        QFETCH(QString, cause);
        QFETCH(QString, reason);
        Fixture f;
        // For "file missing" nothing is created at this path. The other two causes put a damaged
        // database or a plain text file there.
        QString path = f.home.filePath(QStringLiteral("MVdatos/mala.mdb"));
        if (cause == QStringLiteral("tables missing")) {
            TDatabase db;
            // The same path as above, now made from the template. The connection is closed at the
            // end of this block, which is needed because an open database would be refused as in
            // use and hide the real cause.
            db.open(f.base(QStringLiteral("mala.mdb")));
            // SQL ignores case in these names, so this drops the table that the reason spells as
            // Instrumento3.
            db.exec(QStringLiteral("DROP TABLE INSTRUMENTO3"));
            db.exec(QStringLiteral("DROP TABLE COMBINADA"));
        } else if (cause == QStringLiteral("no database at all")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("planilla de horas\n");
        }
        QString first;
        if (atStartUp) {
            QVERIFY(!f.make(path).StartUp());
            first = QStringLiteral("Não se pôde abrir a base de  dados: ") + path +
                    QStringLiteral(". Possivelmente já está em  uso por  outra aplicação");
            QCOMPARE(f.m().RutaBase, NoStartDatabase);
        } else {
            // "Cargar base" needs a window that has started, so a good database is opened before
            // the bad one is chosen.
            QVERIFY(f.make(f.base(QStringLiteral("a.mdb"))).StartUp());
            ScopedChoice choice([&](QString& chosenPath, bool&) {
                chosenPath = path;
                return true;
            });
            f.window->CargarBaseExecute();
            first = QStringLiteral("No se pudo abrir la base de datos: ") + path +
                    QStringLiteral(". Posiblemente ya está en uso por otra aplicacion");
            QCOMPARE(f.m().RutaBase, NoDatabaseLoaded);
        }
        QVERIFY(!f.window->ADOConnection1->isOpen());
        QCOMPARE(f.boxes.size(), 1);
        const QStringList lines = f.boxes[0].text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], first);
        // A reason that ends in an opening parenthesis is only the start of the line, because a
        // detail of varying text follows. The others must match the whole line.
        if (reason.endsWith(QLatin1Char('(')))
            QVERIFY2(lines[1].startsWith(reason.arg(path)), qPrintable(lines[1]));
        else
            QCOMPARE(lines[1], reason.arg(path));
    }

    void cargarBaseCancelledEndsTheProgram() {
        Fixture f;
        const QString a = f.base(QStringLiteral("a.mdb"));
        QVERIFY(f.make(a).StartUp());
        ScopedChoice choice([&](QString&, bool&) { return false; });
        QEventLoop loop;
        // Run from inside the loop, because a request to quit affects only loops that are already
        // running. Quitting ends this one with 0.
        QTimer::singleShot(0, f.window.get(), [&] { f.window->CargarBaseExecute(); });
        // Ends the wait with 99 if no request to quit arrives in ten seconds, so the test fails
        // instead of hanging.
        QTimer::singleShot(10000, &loop, [&] { loop.exit(99); });
        QCOMPARE(loop.exec(), 0); // the application was told to end
        // The choice is asked for before the current database is given up, so cancelling leaves
        // its path in place.
        QCOMPARE(f.m().RutaBase, a);
    }

    void theClockRunsTheRecordingSchedule() {
        Fixture f;
        f.writeIni("[General]\ncantidad de aparatos=3\nPedir_Partida=0\n"
                   "[Instrumento1]\nSalvarTabla=1\n[Instrumento2]\nSalvarTabla=0\n");
        QVERIFY(f.make(f.base(QStringLiteral("a.mdb"))).StartUp());
        // Both flags start as the opposite of what the settings ask for, so the timer has to
        // change each of them for the test to pass.
        f.m().Paneles[1].Grabar = false;
        f.m().Paneles[2].Grabar = true;
        f.window->Timer1Timer();
        // Stopped: Grabar follows each instrument's recording flag.
        QVERIFY(f.m().Paneles[1].Grabar);
        QVERIFY(!f.m().Paneles[2].Grabar);
    }

    // Two controllers and a programmer on movira-sim, synchronised steps of
    // one second: the tables fill with the values the simulator serves.
    void acquiringRecordsWhatTheInstrumentsServe() {
        Fixture f;
        SimProcess sim;
        // The value at 16440 places the decimal point, as the expected texts further down show:
        // -1234 with 1 reads -123.4, 250 with 0 reads 250 and 777 with 2 reads 7.77.
        QVERIFY2(sim.start({"--frozen",   "--address",    "1",          "--address",    "2",
                            "--address",  "3:programmer", "--set",      "1:4096=-1234", "--set",
                            "1:16440=1",  "--set",        "2:4096=250", "--set",        "2:16440=0",
                            "--set",      "3:4096=777",   "--set",      "3:16440=2",    "--set",
                            "1:4104=500", "--set",        "1:4112=500"}),
                 qPrintable(sim.error()));
        QByteArray ini = "[Puertos]\nPuerto=" + sim.devicePath().toUtf8() +
                         "\n[General]\nTiempoScan=1\ncantidad de aparatos=4\nSincronismo=1\n"
                         "TiempoSinc=1\nPedir_Partida=0\n";
        // Only instrument 3 gets type 1, which goes with the programmer started at address 3; the
        // two controllers get type 0. The first arg(n) fills both %1 places and the second fills
        // %2.
        for (int n = 1; n <= 3; ++n)
            ini += QStringLiteral("[Instrumento%1]\nHabilitado=1\nID=%1\nSalvarTabla=1\n"
                                  "Barrido=1\nTipo de instrumento=%2\n")
                       .arg(n)
                       .arg(n == 3 ? 1 : 0)
                       .toUtf8();
        f.writeIni(ini);
        const QString a = f.base(QStringLiteral("a.mdb"));
        QVERIFY(f.make(a).StartUp());
        f.window->ComenzarExecute();
        QVERIFY(f.m().Adquiriendo);
        // Refers to the window's connection and not to a particular file. After "Cargar base" the
        // same object is connected to b.
        TDatabase& db = *f.window->ADOConnection1;
        // The wait runs the event loop, which lets the recording go on while the rows are counted
        // through the same connection.
        QTRY_VERIFY_WITH_TIMEOUT(count(db, QStringLiteral("Combinada")) >= 2 &&
                                     count(db, QStringLiteral("Instrumento3")) >= 3,
                                 20000);

        // Switching the database stops acquisition; the rows stay in the old one.
        const QString b = f.base(QStringLiteral("b.mdb"));
        ScopedChoice choice([&](QString& chosenPath, bool&) {
            chosenPath = b;
            return true;
        });
        f.window->CargarBaseExecute();
        QVERIFY(!f.m().Adquiriendo);
        QCOMPARE(count(db, QStringLiteral("Instrumento1")), 0); // b is empty

        db.open(a); // the window's connection, now on a for reading back
        // The first entry is a filler, so that the index is the instrument's number; rows is laid
        // out the same way.
        const QString expected[] = {{}, "-123.4", "250", "7.77"};
        int rows[4] = {};
        for (int n = 1; n <= 3; ++n) {
            QSqlQuery q = db.exec(
                QStringLiteral("SELECT Fecha, Hora, Valor_medido, Partida FROM Instrumento%1 "
                               "ORDER BY Id")
                    .arg(n));
            QString last;
            while (q.next()) {
                ++rows[n];
                QVERIFY(QDate::fromString(q.value(0).toString(), Qt::ISODate).isValid());
                const QString stamp = q.value(0).toString() + q.value(1).toString();
                // The date is stored in ISO form, so date and time joined as text sort in time
                // order, as in 2024-01-05 followed by 08:09:10. Equal stamps are accepted.
                QVERIFY(stamp >= last); // in time order
                last = stamp;
                QCOMPARE(q.value(2).toString(), expected[n]);
                QVERIFY(q.value(3).isNull());
            }
            QVERIFY(rows[n] >= 3);
        }
        QSqlQuery s = db.exec(QStringLiteral("SELECT Set_point, Potencia FROM Instrumento1"));
        QVERIFY(s.next());
        // Both values were set to 500 on the simulator. The set point is stored with one decimal,
        // as 50.0, and the power as a whole number, 50.
        QCOMPARE(s.value(0).toString(), QStringLiteral("50.0"));
        QCOMPARE(s.value(1).toString(), QStringLiteral("50"));
        // Every combined row is one of the steps: its stamp is an instrument row's.
        QSqlQuery c = db.exec(QStringLiteral(
            "SELECT count(*) FROM Combinada c WHERE EXISTS (SELECT 1 FROM Instrumento3 i WHERE "
            "i.Fecha = c.Fecha AND i.Hora = c.Hora AND i.Valor_medido = c.\"V_medido(Ins3)\")"));
        QVERIFY(c.next());
        // EXISTS counts a combined row once however many instrument rows match it. Equal counts
        // therefore mean that no combined row lacks a partner with the same date, time and value.
        QCOMPARE(c.value(0).toInt(), count(db, QStringLiteral("Combinada")));
        db.close();
    }
};

int main(int argc, char** argv) {
    // Checked before QApplication is created, so the child that holds a database needs no display.
    // Three arguments are required, which leaves ordinary test options to qExec.
    if (argc == 3 && std::string(argv[1]) == "--hold") {
        QCoreApplication app(argc, argv);
        return holdDatabase(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    TestMainFormDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_form_database.moc"
