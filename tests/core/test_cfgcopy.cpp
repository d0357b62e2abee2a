// The configuration copier cfgcopy, run as a program with its settings file
// in a folder of the test's own (QUALIX_INI_DIR): what it copies and what it
// never does, its settings file rules, its exit statuses and messages, and a
// failed copy that leaves the old files whole. Also --version and --help of
// every program, which must work without a display.

#include "support/test_files.h"
#include "support/test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestCfgcopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void copiesEveryIniAndReplacesSameNamed();
    void nothingToCopy_data();
    void nothingToCopy();
    void settingsProblems_data();
    void settingsProblems();
    void settingsFileRules_data();
    void settingsFileRules();
    void destinationCannotBeMade();
    void failedFileKeepsTheOldOne();
    void readErrorPartWay();
    void versionAndHelp_data();
    void versionAndHelp();

private:
    struct Run {
        int code = -1;
        QByteArray out;
        QByteArray err;
    };
    // Runs program from the build with env added to a copy of the test's
    // environment, and without a display.
    static Run run(const QString& program, const QStringList& args, const QStringList& env = {});
    // cfgcopy with its settings file looked up in etc().
    Run copier() const { return run(QStringLiteral("cfgcopy"), {}, {"QUALIX_INI_DIR=" + etc()}); }
    QString etc() const { return m_dir->filePath(QStringLiteral("etc")); }
    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    // Qualix.ini in etc(), its bytes as given.
    void writeSettings(const QByteArray& bytes) const;
    // Qualix.ini naming src and dst (relative to the test folder) as the
    // folders holding the data folders.
    void writeSettings(const QString& src, const QString& dst) const;
    // The names in folder, sorted; folders end in "/".
    static QStringList entries(const QString& folder);

    std::unique_ptr<QTemporaryDir> m_dir;
};

TestCfgcopy::Run TestCfgcopy::run(const QString& program, const QStringList& args,
                                  const QStringList& env) {
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    for (const QString& entry : env) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        environment.insert(entry.left(eq), entry.mid(eq + 1));
    }
    p.setProcessEnvironment(environment);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(binPath(program), args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

void TestCfgcopy::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("etc")));
}

void TestCfgcopy::writeSettings(const QByteArray& bytes) const {
    writeFile(QDir(etc()).filePath(QStringLiteral("Qualix.ini")), bytes);
}

void TestCfgcopy::writeSettings(const QString& src, const QString& dst) const {
    writeSettings("[archivos]\nfuente=" + path(src).toUtf8() + "\ndestino=" + path(dst).toUtf8() +
                  "\n");
}

QStringList TestCfgcopy::entries(const QString& folder) {
    QStringList names;
    const QFileInfoList infos = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : infos)
        names << info.fileName() + (info.isDir() ? QStringLiteral("/") : QString());
    return names;
}

// Three configuration files arrive, a same-named one is replaced without a
// question, and nothing else of the data folder goes along: no database, no
// recent-database list, no folder, no dangling link, nothing below a subfolder.
void TestCfgcopy::copiesEveryIniAndReplacesSameNamed() {
    QDir root(m_dir->path());
    QVERIFY(root.mkpath(QStringLiteral("old/MVdatos/sub")));
    QVERIFY(root.mkpath(QStringLiteral("old/MVdatos/Graficos.ini")));
    QVERIFY(root.mkpath(QStringLiteral("new/MVdatos")));
    writeFile(path("old/MVdatos/Movira.ini"), "[Puertos]\r\nPuerto=COM2\r\n");
    writeFile(path("old/MVdatos/Instrumentos.INI"), "[Instrumento1]\nDireccion=3\n");
    writeFile(path("old/MVdatos/horno.ini"), "");
    writeFile(path("old/MVdatos/Planta1.mdb"), "SQLite format 3");
    writeFile(path("old/MVdatos/Bases.lst"), "<Mas archivos>\r\n");
    writeFile(path("old/MVdatos/Movira.ini.bak"), "old");
    writeFile(path("old/MVdatos/sub/deep.ini"), "deep");
    // A link to nothing is no file either.
    QVERIFY(QFile::link(path("old/MVdatos/gone"), path("old/MVdatos/Viejo.ini")));
    writeFile(path("new/MVdatos/Movira.ini"), "[Puertos]\r\nPuerto=COM1\r\n");
    writeFile(path("new/MVdatos/Propio.ini"), "mine");
    const QDateTime stamp(QDate(2024, 3, 5), QTime(6, 7, 8));
    {
        QFile file(path("old/MVdatos/Instrumentos.INI"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    writeSettings(QStringLiteral("old"), QStringLiteral("new"));

    const Run r = copier();
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(entries(path("new/MVdatos")),
             (QStringList{"Instrumentos.INI", "Movira.ini", "Propio.ini", "horno.ini"}));
    QCOMPARE(readFile(path("new/MVdatos/Movira.ini")), QByteArray("[Puertos]\r\nPuerto=COM2\r\n"));
    QCOMPARE(readFile(path("new/MVdatos/Instrumentos.INI")),
             QByteArray("[Instrumento1]\nDireccion=3\n"));
    QCOMPARE(readFile(path("new/MVdatos/Propio.ini")), QByteArray("mine"));
    QCOMPARE(QFileInfo(path("new/MVdatos/Instrumentos.INI")).lastModified(), stamp);
    // The source is only read.
    QCOMPARE(entries(path("old/MVdatos")),
             (QStringList{"Bases.lst", "Graficos.ini/", "Instrumentos.INI", "Movira.ini",
                          "Movira.ini.bak", "Planta1.mdb", "Viejo.ini", "horno.ini", "sub/"}));

    // A missing destination data folder, and the folder holding it, are made.
    writeSettings(QStringLiteral("old"), QStringLiteral("fresh/install"));
    const Run second = copier();
    QCOMPARE(second.code, 0);
    QCOMPARE(second.err, QByteArray());
    QCOMPARE(entries(path("fresh/install/MVdatos")),
             (QStringList{"Instrumentos.INI", "Movira.ini", "horno.ini"}));
}

void TestCfgcopy::nothingToCopy_data() {
    QTest::addColumn<QStringList>("sourceFiles"); // below old/MVdatos; "x/" is a folder
    QTest::addColumn<QString>("destination");
    QTest::newRow("only a database and the list")
        << QStringList{"Planta.mdb", "Bases.lst", "Movira.ini~"} << "new";
    QTest::newRow("no source data folder") << QStringList{} << "new";
    QTest::newRow("only a folder named like a file") << QStringList{"Movira.ini/"} << "new";
    QTest::newRow("source and destination the same") << QStringList{"Movira.ini"} << "old";
}

// With nothing to copy the program ends at once, says nothing and makes no
// destination folder.
void TestCfgcopy::nothingToCopy() {
    QFETCH(QStringList, sourceFiles);
    QFETCH(QString, destination);
    for (const QString& name : sourceFiles) {
        const QString file = path(QStringLiteral("old/MVdatos/") + name);
        if (name.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(file));
        else {
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
            writeFile(file, "content");
        }
    }
    writeSettings(QStringLiteral("old"), destination);

    const Run r = copier();
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.err, QByteArray());
    if (destination != QLatin1String("old"))
        QVERIFY(!QFileInfo::exists(path(destination)));
    else
        QCOMPARE(readFile(path("old/MVdatos/Movira.ini")), QByteArray("content"));
}

void TestCfgcopy::settingsProblems_data() {
    QTest::addColumn<QByteArray>("settings"); // "-": no Qualix.ini at all
    QTest::addColumn<QByteArray>("message");  // a part of the one line on stderr
    QTest::newRow("no settings file") << QByteArray("-") << QByteArray("no se encontró Qualix.ini");
    QTest::newRow("empty file") << QByteArray()
                                << QByteArray("no indica \"fuente\" ni \"destino\"");
    QTest::newRow("other section") << QByteArray("[otros]\nfuente=/a\ndestino=/b\n")
                                   << QByteArray("no indica \"fuente\" ni \"destino\"");
    QTest::newRow("no destino") << QByteArray("[archivos]\nfuente={old}\n")
                                << QByteArray("no indica \"destino\" en la sección [archivos]");
    QTest::newRow("empty fuente") << QByteArray("[archivos]\nfuente=\ndestino={new}\n")
                                  << QByteArray("no indica \"fuente\" en la sección [archivos]");
}

// Without its settings both data folders would be the root's "/MVdatos",
// which a user may not write: the program says so on one line and ends with a
// non-zero status instead of trying, copying nothing.
void TestCfgcopy::settingsProblems() {
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, message);
    QVERIFY(QDir().mkpath(path("old/MVdatos")));
    writeFile(path("old/MVdatos/Movira.ini"), "x");
    if (settings != "-")
        writeSettings(
            settings.replace("{old}", path("old").toUtf8()).replace("{new}", path("new").toUtf8()));

    const Run r = copier();
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(r.err.startsWith("cfgcopy: ") && r.err.endsWith('\n') && r.err.count('\n') == 1,
             r.err.constData());
    QVERIFY2(r.err.contains(message), r.err.constData());
    QVERIFY(!QFileInfo::exists(path("new")));
}

void TestCfgcopy::settingsFileRules_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("settings");  // {old} and {new}: the folders, UTF-8
    QTest::addColumn<QString>("sourceFolder"); // as named on disk
    QTest::newRow("names in any letter case")
        << "Qualix.ini" << QByteArray("[ARCHIVOS]\nFUENTE={old}\nDestino={new}\n") << "old";
    QTest::newRow("file name in another letter case")
        << "QUALIX.INI" << QByteArray("[archivos]\nfuente={old}\ndestino={new}\n") << "old";
    QTest::newRow("blanks, quotes, CR LF, comments, byte-order mark")
        << "Qualix.ini"
        << QByteArray("\xEF\xBB\xBF; copia\r\n  [ archivos ]  \r\n;fuente=/nada\r\n"
                      "  fuente =  \"{old}\"  \r\ndestino= {new}\r\n")
        << "old";
    QTest::newRow("first key of a name wins")
        << "Qualix.ini"
        << QByteArray("[archivos]\nfuente={old}\ndestino={new}\n"
                      "[Archivos]\nfuente=/nada\ndestino=/nada\n")
        << "old";
    QTest::newRow("accented folder, UTF-8")
        << "Qualix.ini" << QByteArray("[archivos]\nfuente={old}/Año\ndestino={new}\n")
        << "old/A\u00f1o";
    QTest::newRow("accented folder, Latin-1")
        << "Qualix.ini" << QByteArray("[archivos]\nfuente={old}/A\xF1o\ndestino={new}\n")
        << "old/A\u00f1o";
}

// The settings file is read as the private-profile functions read one.
void TestCfgcopy::settingsFileRules() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, settings);
    QFETCH(QString, sourceFolder);
    const QString dataFolder = path(sourceFolder + QStringLiteral("/MVdatos"));
    QVERIFY(QDir().mkpath(dataFolder));
    writeFile(dataFolder + QStringLiteral("/Movira.ini"), "copied");
    settings.replace("{old}", path("old").toUtf8()).replace("{new}", path("new").toUtf8());
    writeFile(QDir(etc()).filePath(fileName), settings);

    const Run r = copier();
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(readFile(path("new/MVdatos/Movira.ini")), QByteArray("copied"));
}

// A destination data folder that cannot be made (its parent is a file, which
// stops root too): status 1, the folder named on stderr, nothing written.
void TestCfgcopy::destinationCannotBeMade() {
    QVERIFY(QDir().mkpath(path("old/MVdatos")));
    writeFile(path("old/MVdatos/Movira.ini"), "x");
    writeFile(path("plain-file"), "not a folder");
    writeSettings(QStringLiteral("old"), QStringLiteral("plain-file"));

    const Run r = copier();
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(r.err.contains("no se pudo crear la carpeta " +
                            QDir::toNativeSeparators(path("plain-file/MVdatos")).toUtf8()),
             r.err.constData());
    QCOMPARE(r.err.count('\n'), 1);
    QCOMPARE(readFile(path("plain-file")), QByteArray("not a folder"));
}

// One file cannot be replaced (a folder holds its name at the destination):
// status 1 with the file named, the others are copied all the same, and
// nothing half-written or temporary is left.
void TestCfgcopy::failedFileKeepsTheOldOne() {
    QVERIFY(QDir().mkpath(path("old/MVdatos")));
    QVERIFY(QDir().mkpath(path("new/MVdatos/Graficos.ini")));
    writeFile(path("new/MVdatos/Graficos.ini/inside"), "kept");
    writeFile(path("new/MVdatos/Movira.ini"), "old settings");
    for (const char* name : {"Graficos.ini", "Movira.ini", "Puertos.ini"})
        writeFile(path(QStringLiteral("old/MVdatos/") + QLatin1String(name)), name);
    writeSettings(QStringLiteral("old"), QStringLiteral("new"));

    const Run r = copier();
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.startsWith("cfgcopy: no se pudo copiar " +
                              QDir::toNativeSeparators(path("old/MVdatos/Graficos.ini")).toUtf8()),
             r.err.constData());
    QCOMPARE(entries(path("new/MVdatos")),
             (QStringList{"Graficos.ini/", "Movira.ini", "Puertos.ini"}));
    QCOMPARE(readFile(path("new/MVdatos/Graficos.ini/inside")), QByteArray("kept"));
    QCOMPARE(readFile(path("new/MVdatos/Movira.ini")), QByteArray("Movira.ini"));
}

// A source that fails while it is read (the kernel answers a read of page 0
// of a process's memory with an I/O error, for root as for anyone): the old
// file of that name stays whole and no temporary file is left.
void TestCfgcopy::readErrorPartWay() {
    if (!QFileInfo(QStringLiteral("/proc/self/mem")).isFile())
        QSKIP("needs /proc/self/mem (Linux)");
    QVERIFY(QDir().mkpath(path("old/MVdatos")));
    QVERIFY(QDir().mkpath(path("new/MVdatos")));
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path("old/MVdatos/Movira.ini")));
    writeFile(path("new/MVdatos/Movira.ini"), "old settings, whole");
    writeSettings(QStringLiteral("old"), QStringLiteral("new"));

    const Run r = copier();
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith("cfgcopy: no se pudo copiar "), r.err.constData());
    QCOMPARE(entries(path("new/MVdatos")), QStringList{"Movira.ini"});
    QCOMPARE(readFile(path("new/MVdatos/Movira.ini")), QByteArray("old settings, whole"));
}

void TestCfgcopy::versionAndHelp_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name"); // the first word of the version line
    QTest::addColumn<QString>("option");
    const QList<std::pair<QString, QString>> programs{
        {"movira", "Movira"},
        {"movira-cli", "movira-cli"},
        {"movira-sim", "movira-sim"},
        {"cfgcopy", "cfgcopy"},
        {"movira-recorder", "movira-recorder"},
    };
    for (const auto& [program, name] : programs) {
        for (const char* option : {"--version", "-v", "--help", "-h"})
            QTest::addRow("%s %s", qPrintable(program), option) << program << name << option;
    }
}

// Every program answers --version and --help on standard output with status
// 0, without a display and without touching anything else.
void TestCfgcopy::versionAndHelp() {
    QFETCH(QString, program);
    QFETCH(QString, name);
    QFETCH(QString, option);
    if (!QFileInfo::exists(binPath(program))) QSKIP("program not built here");
    // cfgcopy must answer before it looks for its settings.
    const Run r = run(program, {option}, {"QUALIX_INI_DIR=" + path("missing")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QByteArray());
    if (option.startsWith(QLatin1String("-v")) || option == QLatin1String("--version")) {
        QCOMPARE(QString::fromUtf8(r.out),
                 name + QLatin1Char(' ') + QStringLiteral(MOVIRA_VERSION) + QLatin1Char('\n'));
    } else {
        QVERIFY2(r.out.contains("--version") && r.out.contains("--help"), r.out.constData());
    }
}

QTEST_GUILESS_MAIN(TestCfgcopy)
#include "test_cfgcopy.moc"
