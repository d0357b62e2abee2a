// CSV export: fields quoted as RFC 4180 says, rows streamed in the grid's
// order and selection with dates as shown, and movira-cli export with its
// date range, output file, separator, exit statuses and a database held by a
// running program.

#include "storage/database.h"
#include "storage/sqlite_rows.h"
#include "support/recorded_database.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "tables/csv_export.h"
#include "tables/row_selection.h"

#include <QBuffer>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Drives CSV export at two levels: CsvExport called in this process, and the movira-cli program
// started as a child. Slots begin with a new database that init opens in m_db at m_path. The
// in-process slots insert rows, build a SELECT (often through RowSelection) and compare the bytes
// written to a buffer; parsed then gives a second opinion by reading them back with Python. The
// command-line slots go through cli, and m_db must be closed first unless the slot wants the
// database to be found in use.
class TestCsvExport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TDatabase m_db;
    // Path of the file m_db has open; the command-line tests hand it to the child program.
    QString m_path;

    // What one run of the command gave back. The code stays -1 when the run never finished, which
    // matches none of the statuses the tests expect (0, 1, 2), so a hang fails the comparison.
    struct Run {
        int code = -1;
        QByteArray out;
        QString err;
    };
    // Puts the word export before the given arguments and waits up to a minute. A program that
    // cannot start also makes waitForFinished return false, so both cases come back as the default
    // Run.
    Run cli(const QStringList& args) {
        QProcess p;
        p.start(binPath(QStringLiteral("movira-cli")),
                QStringList{QStringLiteral("export")} + args);
        if (!p.waitForFinished(60000)) return {};
        // Standard output stays as raw bytes so that line ends can be counted exactly; only the
        // messages are decoded, as UTF-8.
        return {p.exitCode(), p.readAllStandardOutput(),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Rows as Python's csv module reads them: what a spreadsheet sees.
    QList<QStringList> parsed(const QByteArray& csv, char separator = ',') {
        QList<QStringList> rows;
        QProcess reader;
        // The empty newline argument stops Python from translating line ends, so a CR LF inside a
        // quoted field survives. The rows come back as JSON, which keeps fields apart whatever
        // characters they hold.
        reader.start(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv,sys,io,json\n"
                            "text=sys.stdin.buffer.read().decode('utf-8')\n"
                            "print(json.dumps(list(csv.reader(io.StringIO(text, newline=''), "
                            "delimiter='%1'))))")
                 .arg(QLatin1Char(separator))});
        reader.write(csv);
        // The script reads standard input to its end, so without closing the channel it would
        // never start parsing and the wait below would run out.
        reader.closeWriteChannel();
        reader.waitForFinished(20000);
        // If python3 is absent or fails, the output is no JSON and the table is empty; callers
        // therefore compare the row count before they index into the result.
        const QJsonArray table = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
        for (const QJsonValue& row : table) {
            QStringList fields;
            for (const QJsonValue& f : row.toArray())
                fields << f.toString();
            rows << fields;
        }
        return rows;
    }

private slots:
    void init() { m_path = openTemplateCopy(m_db, m_dir.path()); }
    // Runs after the command-line slots too, which have closed m_db already, so there it is closed
    // a second time.
    void cleanup() { m_db.close(); }

    void fieldsAreQuotedOnlyWhenTheyMustBe_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "12.50"
                               << ","
                               << "12.50";
        // Read with the next row: the same text needs quotes under a comma but not under a
        // semicolon, so the rule depends on the separator in use.
        QTest::newRow("comma") << "1,5"
                               << ","
                               << "\"1,5\"";
        QTest::newRow("comma with semicolons") << "1,5"
                                               << ";"
                                               << "1,5";
        QTest::newRow("semicolon") << "a;b"
                                   << ";"
                                   << "\"a;b\"";
        // The inner quotes are doubled and the whole is wrapped, so two quotes in the text become
        // six in the field.
        QTest::newRow("quote doubled") << "Lote \"A\""
                                       << ","
                                       << "\"Lote \"\"A\"\"\"";
        QTest::newRow("line break") << "a\nb"
                                    << ","
                                    << "\"a\nb\"";
        // Spaces at the ends are enough to require quotes, though the text holds no separator,
        // quote or line break.
        QTest::newRow("marker with spaces") << " oF "
                                            << ","
                                            << "\" oF \"";
        QTest::newRow("empty") << ""
                               << ","
                               << "";
    }
    void fieldsAreQuotedOnlyWhenTheyMustBe() {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QString, field);
        // The column holds a string while field takes one character, so each data row needs a
        // separator that is not empty.
        QCOMPARE(CsvExport::field(text, separator.at(0)), field);
    }

    void writesTheSelectionInOrderWithShownDates() {
        insertRows(m_db, 1,
                   {{"05/01/2024", "10:00:00", "25", "20", "1", "0", "0", "0", "0"},
                    {"06/01/2024", "10:00:01", "100", "20", "2", "0", "0", "0", "0"},
                    {"06/01/2024", "10:00:02", " oF ", "20", "3", "100", "0", "0", "0"}});
        // The doubled apostrophe is SQL's escape for one. The text has an apostrophe, a comma and
        // quotes at once, and goes to the second row inserted.
        m_db.exec(
            QStringLiteral("UPDATE Instrumento1 SET Partida = 'O''Brien, \"A\"' WHERE Id = 2"));
        RowSelection rows(m_db, TDatabase::instrumentTable(1));
        rows.order(QStringLiteral("Valor_medido"));
        const QStringList columns = {QStringLiteral("Fecha"), QStringLiteral("Valor_medido"),
                                     QStringLiteral("Partida")};
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // The source lists the statement, its bound values, the columns read and the headings
        // written. Headings pair with columns by position, which is how Valor_medido appears as
        // Temperatura.
        const qint64 written = CsvExport::write(
            m_db,
            {rows.fullPassSql(columns),
             rows.fullPassValues(),
             columns,
             {QStringLiteral("Fecha"), QStringLiteral("Temperatura"), QStringLiteral("Partida")}},
            out);
        // The count is of data rows; the heading line is not in it.
        QCOMPARE(written, 3);
        // " oF " orders as 0, then 25, then 100 (as numbers, not as text).
        QCOMPARE(out.data(), QByteArray("Fecha,Temperatura,Partida\r\n"
                                        "06/01/2024,\" oF \",\r\n"
                                        "05/01/2024,25,\r\n"
                                        "06/01/2024,100,\"O'Brien, \"\"A\"\"\"\r\n"));
        // Four lines: the headings and three rows. Index 3 is the row with 100, whose quoted text
        // must come back with its single quotes restored.
        const auto sheet = parsed(out.data());
        QCOMPARE(sheet.size(), 4);
        QCOMPARE(sheet.at(3), (QStringList{"06/01/2024", "100", "O'Brien, \"A\""}));
    }

    // An SQLite file's cells are written from SQLite's own bytes; each must
    // read as the driver reads it: a number stored as a number, a REAL in
    // Qt's shortest form, a blob and text that is no UTF-8 as the driver
    // decodes them, a date only when it is one.
    void cellsOfEveryStoredTypeAreWrittenAsTheDriverReadsThem_data() {
        QTest::addColumn<QString>("text");   // SQL of the Texto cell
        QTest::addColumn<QString>("date");   // SQL of the Fecha cell
        QTest::addColumn<QByteArray>("row"); // as written with ','
        QTest::newRow("nulls") << "NULL"
                               << "NULL" << QByteArray(",");
        QTest::newRow("empty texts") << "''"
                                     << "''" << QByteArray(",");
        QTest::newRow("comma, quote, line breaks")
            << "'a,\"b\"' || char(13, 10) || 'c'"
            << "'2024-02-29'" << QByteArray("\"a,\"\"b\"\"\r\nc\",29/02/2024");
        // The leading space makes the second cell no date, so it is kept as stored and, because of
        // that space, quoted.
        QTest::newRow("spaces kept in quotes")
            << "' oF '"
            << "' 2024-01-05'" << QByteArray("\" oF \",\" 2024-01-05\"");
        // The first cell is a valid ISO date but sits in Texto, so it is not turned round. The
        // second is in Fecha, yet 2023 had no 29 February.
        QTest::newRow("not dates") << "'2024-01-05'"
                                   << "'2023-02-29'" << QByteArray("2024-01-05,2023-02-29");
        // The last digit of the date is a full-width 5, not an ASCII one, so the text must not
        // pass for a date.
        QTest::newRow("non-ASCII") << "'Año 25 °C ñ €𝄞'"
                                   << "'2024-01-0５'" << QByteArray("Año 25 °C ñ €𝄞,2024-01-0５");
        // The subtraction gives the smallest 64-bit integer, the edge for code that negates a
        // number to print it. The eight digits in Fecha have no dashes and stay as they are.
        QTest::newRow("integers") << "-9223372036854775807 - 1"
                                  << "20240105" << QByteArray("-9223372036854775808,20240105");
        // The sum needs 17 significant digits to be told from 0.3, while 1.0 loses its fraction
        // altogether.
        QTest::newRow("reals") << "0.1 + 0.2"
                               << "1.0" << QByteArray("0.30000000000000004,1");
        QTest::newRow("small and large reals") << "1.5e-7"
                                               << "-1e20" << QByteArray("1.5e-07,-1e+20");
        // The blob holds both separators, so it is quoted in either round of the loop. A blob
        // whose bytes spell a date is shown as a date.
        QTest::newRow("blob") << "X'41423B2C'"
                              << "CAST('2024-01-05' AS BLOB)" << QByteArray("\"AB;,\",05/01/2024");
        QTest::newRow("empty blobs") << "X''"
                                     << "CAST('' AS BLOB)" << QByteArray(",");
        // No literal row is given: the test then relies only on the comparison with what the
        // driver decodes.
        QTest::newRow("text that is no UTF-8") << "CAST(X'41FF42' AS TEXT)"
                                               << "CAST(X'EDA080' AS TEXT)" << QByteArray();
        // The explicit length of 5 is needed because a plain C string would end at the NUL and
        // leave just the letter a.
        QTest::newRow("NUL inside a text") << "'a' || char(0) || 'b'"
                                           << "'x'" << QByteArray("a\0b,x", 5);
    }
    void cellsOfEveryStoredTypeAreWrittenAsTheDriverReadsThem() {
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QByteArray, row);
        // The columns have no declared type, so SQLite applies no conversion and each value keeps
        // the storage class its expression gives it.
        m_db.exec(QStringLiteral("CREATE TEMP TABLE cells (Texto, Fecha)"));
        // The cells are spliced in, not bound, because they are SQL expressions that SQLite has to
        // evaluate.
        m_db.exec(QStringLiteral("INSERT INTO temp.cells VALUES (%1, %2)").arg(text, date));
        const QString sql = QStringLiteral("SELECT Texto, Fecha FROM temp.cells");
        const QStringList columns = {QStringLiteral("Texto"), QStringLiteral("Fecha")};
        // An SQLite file's rows take SQLite's own road, not the driver's.
        QVERIFY(SqliteRows::open(m_db, sql, {}).has_value());
        // What the driver reads, written as fields one by one.
        QSqlQuery read = m_db.exec(sql);
        QVERIFY(read.next());
        for (const char separator : {',', ';'}) {
            QByteArray expected = "Texto" + QByteArray(1, separator) + "Fecha\r\n";
            for (int c = 0; c < 2; ++c) {
                // The separator goes in before the null check, so a null still takes its place as
                // an empty field: two nulls give a lone separator.
                if (c) expected += separator;
                const QVariant v = read.value(c);
                if (v.isNull()) continue;
                // Only the second column, Fecha, passes through the date conversion.
                const QString shown = c == 1 ? TDatabase::dateFromIso(v.toString()) : v.toString();
                expected += CsvExport::field(shown, QLatin1Char(separator)).toUtf8();
            }
            expected += "\r\n";
            // The written-out rows are for the comma alone. The first line feed ends the headings,
            // so what follows it is the data row, even when that row has line breaks of its own.
            if (separator == ',' && !row.isEmpty())
                QCOMPARE(expected.mid(expected.indexOf('\n') + 1), row + "\r\n");
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            QCOMPARE(
                CsvExport::write(m_db, {sql, {}, columns, columns}, out, QLatin1Char(separator)),
                1);
            QCOMPARE(out.data(), expected);
        }
    }

    // Values bound to the statement select the same rows on either road;
    // progress is called as before and stops the export when it says so.
    void boundValuesAndProgressWorkOnLargeExports() {
        // Rows 0 to 4999 fall on the 5th and 5000 to 9999 on the 6th; the reading is the row's own
        // number, so the last line shows whether the end was reached.
        QList<TestRow> many;
        for (int i = 0; i < 10000; ++i)
            many << TestRow{i < 5000 ? "05/01/2024" : "06/01/2024",
                            "10:00:00",
                            QString::number(i),
                            "",
                            "",
                            "",
                            "",
                            "",
                            ""};
        insertRows(m_db, 3, many);
        RowSelection rows(m_db, TDatabase::instrumentTable(3));
        // Both ends are the same day and both are included, which leaves the 5000 rows of the 6th.
        rows.limitDates(QDate(2024, 1, 6), QDate(2024, 1, 6));
        const QStringList columns = {QStringLiteral("Fecha"), QStringLiteral("Valor_medido")};
        const CsvExport::Source source{rows.fullPassSql(columns), rows.fullPassValues(), columns,
                                       columns};
        QBuffer all;
        all.open(QIODevice::WriteOnly);
        QList<qint64> calls;
        QCOMPARE(CsvExport::write(m_db, source, all, QLatin1Char(','),
                                  [&calls](qint64 n) {
                                      calls << n;
                                      return true;
                                  }),
                 5000);
        // One call at 4096 rows, and none for the 904 that remain.
        QCOMPARE(calls, (QList<qint64>{4096}));
        QVERIFY(all.data().endsWith("\r\n06/01/2024,9999\r\n"));
        QCOMPARE(all.data().count("\r\n"), 5001);
        QBuffer stopped;
        stopped.open(QIODevice::WriteOnly);
        // Refusing at the first call ends the export there, and the result is the number of rows
        // already written, not an error.
        QCOMPARE(
            CsvExport::write(m_db, source, stopped, QLatin1Char(','), [](qint64) { return false; }),
            4096);
        // A stopped export is an exact beginning of the full one, ending on a whole line: 4096
        // rows and the headings make 4097 line ends.
        QCOMPARE(stopped.data(), all.data().left(stopped.data().size()));
        QCOMPARE(stopped.data().count("\r\n"), 4097);
    }

    void theCommandLineExportsARangeToAFileOrStandardOutput() {
        // The first and last rows lie one second before and exactly after the range asked for
        // below, so a limit that is off by one shows up.
        insertRows(m_db, 2,
                   {{"04/01/2024", "23:59:59", "1", "", "", "", "", "", ""},
                    {"05/01/2024", "00:00:00", "2", "", "", "", "", "", ""},
                    {"06/01/2024", "12:00:00", "3", "", "", "", "", "", ""},
                    {"07/01/2024", "00:00:00", "4", "", "", "", "", "", ""}});
        m_db.close(); // the command opens it exclusively, as the program does
        const Run all = cli({"--database", m_path, "--table", "Instrumento2"});
        QCOMPARE(all.code, 0);
        QVERIFY(all.out.startsWith("Id,Fecha,Hora,Valor_medido,"));
        QCOMPARE(all.out.count("\r\n"), 5);
        // The table name is in lower case on purpose. Both dates are included, which leaves the
        // 5th at midnight and the 6th at noon.
        const Run range = cli({"--database", m_path, "--table", "instrumento2", "--from",
                               "05/01/2024", "--to", "06/01/2024", "--separator", ";"});
        QCOMPARE(range.code, 0);
        const auto sheet = parsed(range.out, ';');
        QCOMPARE(sheet.size(), 3);
        // Skips the Id and takes date, time and reading.
        QCOMPARE(sheet.at(1).mid(1, 3), (QStringList{"05/01/2024", "00:00:00", "2"}));
        QCOMPARE(sheet.at(2).at(3), QStringLiteral("3"));
        const QString file = m_dir.filePath(QStringLiteral("out.csv"));
        QCOMPARE(cli({"--database", m_path, "--table", "Combinada", "--output", file}).code, 0);
        QVERIFY(readFile(file).startsWith("Id,Fecha,Hora,"));
    }

    // Status 2 stands for arguments that are missing or malformed, 1 for a well-formed request
    // that the files or tables cannot meet.
    void theCommandLineRefusesWhatItCannotDo_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("no table") << QStringList{"--database", "{db}"} << 2 << "--table";
        QTest::newRow("bad date") << QStringList{"--database",   "{db}",   "--table",
                                                 "Instrumento1", "--from", "31/02/2024"}
                                  << 2 << "31/02/2024";
        QTest::newRow("bad separator")
            << QStringList{"--database", "{db}", "--table", "Instrumento1", "--separator", "|"} << 2
            << "separator";
        QTest::newRow("missing table")
            << QStringList{"--database", "{db}", "--table", "Nada"} << 1 << "Nada";
        QTest::newRow("missing database")
            << QStringList{"--database", "{dir}/none.mdb", "--table", "Instrumento1"} << 1
            << "none.mdb";
        QTest::newRow("unwritable output")
            << QStringList{"--database",   "{db}",     "--table",
                           "Instrumento1", "--output", "{dir}/no/such/folder/out.csv"}
            << 1 << "out.csv";
    }
    void theCommandLineRefusesWhatItCannotDo() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        m_db.close();
        // The table of cases is filled before init has made the file for the row, so the paths
        // stand there as marks and are put in here.
        args.replaceInStrings(QStringLiteral("{db}"), m_path);
        args.replaceInStrings(QStringLiteral("{dir}"), m_dir.path());
        const Run r = cli(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        // A failure leaves standard output empty, without even a heading line that a redirect
        // would save as a result.
        QVERIFY(r.out.isEmpty());
        // The export does not create the folders missing from the output path.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("no"))));
    }

    // A running program holds its database: the export says so at once.
    void aDatabaseHeldByTheProgramIsReportedNotWaitedFor() {
        QElapsedTimer t;
        t.start();
        // m_db stays open here, unlike in the other command-line slots: this process is the other
        // program.
        const Run r = cli({"--database", m_path, "--table", "Instrumento1"});
        QCOMPARE(r.code, 1);
        // In the windows' words, without SQLite's own English.
        QVERIFY2(r.err.contains(QStringLiteral("está en uso por otro programa")),
                 qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("locked")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // The limit includes starting the child and is well under the minute cli allows, so
        // waiting for the database to come free would fail here.
        QVERIFY(t.elapsed() < 10000);
    }
};

QTEST_GUILESS_MAIN(TestCsvExport)
#include "test_csv_export.moc"
