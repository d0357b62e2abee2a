// movira-cli report: the instrument and combined reports written as PDF
// without a display, with the export's date limits, the instrument's title
// from the program folder, no file and a failure for an empty selection, and the exit
// statuses for bad arguments, an unwritable file and a database held by a
// running program.

#include "config/config_file.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "support/recorded_database.h"
#include "support/test_paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Runs movira-cli report as a child process on a copy of the template database and reads the PDF
// back with command line tools. init opens a new copy before each test; a test adds its rows
// through m_db and must close it before calling cli, because the tool needs the file to itself.
// The one test that leaves it open does so to be refused. cleanup removes the PDF, so each check
// that no file was written starts from an empty place. Expected statuses are 0 for a written
// report, 1 for a failure and 2 for bad arguments.
class TestCliReport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by all the tests: open from init on, and closed by the test itself or by cleanup.
    TDatabase m_db;
    QString m_path;

    struct Run {
        // Left at -1 by a run that does not finish in time, which no test expects.
        int code = -1;
        QString err;
    };
    Run cli(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the tool chooses offscreen itself
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(binPath(QStringLiteral("movira-cli")),
                QStringList{QStringLiteral("report")} + args);
        if (!p.waitForFinished(120000)) return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }
    // The pages come back as text separated by form feeds, with -layout keeping the columns in
    // place. If pdftotext fails the text is empty, so a test has to look for something present
    // before it looks for something absent.
    QString pdfText(const QString& path) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), path, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // One fixed name for all the tests, which is why cleanup has to delete it.
    QString pdf() { return m_dir.filePath(QStringLiteral("informe.pdf")); }
    QString output(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void init() { m_path = openTemplateCopy(m_db, m_dir.path()); }
    void cleanup() {
        m_db.close();
        QFile::remove(pdf());
    }

    void instrumentReportWithinTheDates() {
        // Three days with a different mark in each row, so the text of the PDF tells which rows
        // were taken.
        insertRows(m_db, 1,
                   {{"01/03/2024", "10:00:00", "v1", "20", "50", "0", "0", "0", "0"},
                    {"02/03/2024", "10:00:00", "v2", "20", "50", "0", "0", "0", "0"},
                    {"03/03/2024", "10:00:00", "v3", "20", "50", "0", "0", "0", "0"}});
        m_db.close(); // the command opens it exclusively, as the program does
        // The same day as both limits must give that whole day, so the limits are inclusive.
        // Without --home there is no configured title, and the table's name is printed as it was
        // typed, in capitals.
        const Run r = cli({"--database", m_path, "--table", "INSTRUMENTO1", "--from", "02/03/2024",
                           "--to", "02/03/2024", "--pdf", pdf()});
        QCOMPARE(r.code, 0);
        const QString text = pdfText(pdf());
        // Once in the page header and once in the title band, so two for a report of one sheet.
        QCOMPARE(text.count(QStringLiteral("Datos adquiridos de: INSTRUMENTO1")), 2);
        QVERIFY(text.contains(QStringLiteral("02/03/2024")));
        QVERIFY(text.contains(QStringLiteral("v2")));
        // These absences count because v2 has just been found in the same text.
        QVERIFY(!text.contains(QStringLiteral("v1")));
        QVERIFY(!text.contains(QStringLiteral("v3")));
        // The multiline option lets $ match at the end of the line with the page number, not just
        // at the end of the text.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Página:\\s+1\\s*$"),
                                                 QRegularExpression::MultilineOption)));
        // What a reader's document properties show, as the windows' PDF has it.
        const QString info = output(QStringLiteral("pdfinfo"), {pdf()});
        QVERIFY2(info.contains(QRegularExpression(
                     QStringLiteral("^Title:\\s+Datos adquiridos de: INSTRUMENTO1$"),
                     QRegularExpression::MultilineOption)),
                 qPrintable(info));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("^Creator:\\s+Movira$"),
                                                 QRegularExpression::MultilineOption)));
        // At 72 points to the inch this is 11 by 8.5 inches: Letter paper, landscape.
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("^Page size:\\s+792 x 612 pts"),
                                                 QRegularExpression::MultilineOption)));
    }

    // The report is painted with Qt GUI's PDF writer: the tool links no
    // widgets and no print support.
    void theToolLinksNoWidgets() {
        // readelf -d lists the libraries the program itself asks for, not those that they load in
        // turn. Finding Qt6Gui first shows that the list was really read, so the two absences mean
        // something.
        const QString needed =
            output(QStringLiteral("readelf"),
                   {QStringLiteral("-d"), binPath(QStringLiteral("movira-cli"))});
        QVERIFY2(needed.contains(QStringLiteral("libQt6Gui")), qPrintable(needed));
        QVERIFY2(!needed.contains(QStringLiteral("libQt6Widgets")), qPrintable(needed));
        QVERIFY2(!needed.contains(QStringLiteral("libQt6PrintSupport")), qPrintable(needed));
    }

    void theProgramFolderGivesTheTitles() {
        QTemporaryDir home;
        // The folder has to exist before SalvarIni writes the settings into it.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("MVdatos")));
        InstrumentModel model;
        model.RutaIni = iniPathFor(home.path());
        // As in the settings file, a count of 3 means instruments 1 and 2. It is set before
        // ActualizarMemoria, and both come before the arrays are indexed.
        model.CantidadAparatos = 3;
        model.ActualizarMemoria();
        for (int n = 1; n <= 2; ++n)
            model.ArrayConfig[static_cast<std::size_t>(n)] = InstrumentModel::defaultArrayConfig(n);
        // Only instrument 2 gets a title of its own; instrument 1 keeps the default, which the
        // combined report shows below.
        model.ArrayConfig[2].Titulo = QStringLiteral("Horno Norte");
        SalvarIni(model);
        insertRows(m_db, 2, {{"01/03/2024", "10:00:00", "v1", "20", "50", "0", "0", "0", "0"}});
        // The combined table takes its date as year-month-day, yet the PDF must show 01/03/2024.
        // The column's name has parentheses, so SQL needs it in double quotes.
        m_db.exec(QStringLiteral("INSERT INTO Combinada (Fecha, Hora, \"SP(Ins2)\") "
                                 "VALUES ('2024-03-01', '10:00:00', '77.5')"));
        m_db.close();
        Run r = cli({"--database", m_path, "--table", "Instrumento2", "--home", home.path(),
                     "--pdf", pdf()});
        QCOMPARE(r.code, 0);
        QCOMPARE(pdfText(pdf()).count(QStringLiteral("Datos adquiridos de: Horno Norte")), 2);

        // Written over the first report, under the same name.
        r = cli(
            {"--database", m_path, "--table", "Combinada", "--home", home.path(), "--pdf", pdf()});
        QCOMPARE(r.code, 0);
        const QString text = pdfText(pdf());
        // Every column of the table, over as many sheets as they take; the
        // first sheet has the page header and the title band.
        QCOMPARE(text.section(QChar(0x0c), 0, 0).count(QStringLiteral("Tabla combinada")), 2);
        // A configured instrument's column is headed by its caption and title.
        QVERIFY2(text.contains(model.Avanzadas1[1].NombreVA + QStringLiteral("(Instrumento1)")),
                 qPrintable(text));
        // Instrument 20 is not configured here, so its column keeps the name it has in the table.
        QVERIFY(text.contains(QStringLiteral("AL4(Ins20)")));
        QVERIFY(text.contains(QStringLiteral("01/03/2024")));
    }

    // Nothing to print is a failure a scheduled report must notice, told in
    // the table window's words.
    void anEmptySelectionWritesNoFileAndFails_data() {
        QTest::addColumn<QStringList>("limits");
        QTest::addColumn<bool>("rows"); // the table holds a row
        QTest::newRow("empty table") << QStringList{} << false;
        QTest::newRow("from in the future") << QStringList{"--from", "01/01/2099"} << true;
        QTest::newRow("to before every row") << QStringList{"--to", "01/01/2000"} << true;
    }
    void anEmptySelectionWritesNoFileAndFails() {
        QFETCH(QStringList, limits);
        QFETCH(bool, rows);
        // Two ways to be empty: a table without rows, and a table whose row lies outside the
        // limits.
        if (rows)
            insertRows(m_db, 1, {{"01/03/2024", "10:00:00", "v1", "20", "50", "0", "0", "0", "0"}});
        m_db.close();
        const Run r = cli(
            QStringList{"--database", m_path, "--table", "Instrumento1", "--pdf", pdf()} + limits);
        // The arguments are well formed, so this is a failure, 1, and not a wrong use, 2.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("La tabla no tiene datos para imprimir.")),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(pdf()));
    }

    void failuresAndTheirStatuses_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no pdf") << QStringList{"--table", "Instrumento1"} << 2 << "--pdf";
        QTest::newRow("bad table")
            << QStringList{"--table", "Clientes", "--pdf", "x.pdf"} << 2 << "InstrumentoN";
        // The year-month-day form is refused, though the combined table stores its dates that way.
        QTest::newRow("bad date") << QStringList{"--table",    "Instrumento1", "--from",
                                                 "2024-03-01", "--pdf",        "x.pdf"}
                                  << 2 << "dd/mm/aaaa";
        // The arguments are good and the fault shows only on writing, hence 1. The message must
        // give the path.
        QTest::newRow("unwritable")
            << QStringList{"--table", "Instrumento1", "--pdf", "/no/such/folder/x.pdf"} << 1
            << "No se puede escribir el archivo: /no/such/folder/x.pdf";
        QTest::newRow("missing table")
            << QStringList{"--table", "Instrumento99", "--pdf", "x.pdf"} << 1 << "";
    }
    void failuresAndTheirStatuses() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // With a row to print, an unwritable file cannot be confused with an empty selection,
        // which also gives 1.
        insertRows(m_db, 1, {{"01/03/2024", "10:00:00", "v1", "20", "50", "0", "0", "0", "0"}});
        m_db.close();
        const Run r = cli(QStringList{"--database", m_path} + args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // x.pdf is relative, and the child inherits this process's working folder, so the name
        // means the same file for both.
        QVERIFY(!QFile::exists(QStringLiteral("x.pdf")));
    }

    void aDatabaseHeldByTheProgramIsReportedNotWaitedFor() {
        QElapsedTimer t;
        t.start();
        // m_db is still open from init and plays the running program that holds the file.
        const Run r = cli({"--database", m_path, "--table", "Instrumento1", "--pdf", pdf()});
        QCOMPARE(r.code, 1);
        // In the windows' words, without SQLite's own English.
        QVERIFY2(r.err.contains(QStringLiteral("está en uso por otro programa")),
                 qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("locked")), qPrintable(r.err));
        QVERIFY(!QFile::exists(pdf()));
        // The bound covers the whole run, start included, and is far below the 120 seconds cli
        // would wait, so a tool that waits for the lock fails here.
        QVERIFY(t.elapsed() < 10000);
    }
};

QTEST_GUILESS_MAIN(TestCliReport)
#include "test_cli_report.moc"
