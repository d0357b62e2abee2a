// The core (every area folder under src/ but the windows: widgets/ folders,
// gui/, tables/reports/, the copier and the program's main.cpp) runs without
// a display, so none of its sources may include a header of Qt GUI, Widgets,
// Print Support, SVG or OpenGL, nor the chart widget library. Qt Core, SQL,
// Serial Port and Network are the core's modules; a Qt header is looked up in
// Qt's own include folder to tell which module it belongs to.

#include "support/test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

const QString QtHeaders = QStringLiteral(MOVIRA_QT_HEADERS_DIR);

const QStringList CoreModules = {QStringLiteral("QtCore"), QStringLiteral("QtSql"),
                                 QStringLiteral("QtSerialPort"), QStringLiteral("QtNetwork")};

// Folders under src/ that hold windows, or programs of their own.
bool outsideCore(const QString& relativeDir) {
    const QStringList parts = relativeDir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.contains(QStringLiteral("widgets")) || relativeDir.startsWith(QStringLiteral("gui")) ||
           relativeDir.startsWith(QStringLiteral("tables/reports")) ||
           relativeDir.startsWith(QStringLiteral("copier"));
}

// The Qt module folder (QtGui, QtWidgets ...) holding `header`, empty when no
// module of the installed Qt has it.
QString moduleOf(const QString& header) {
    for (const QString& module : CoreModules) {
        if (QFile::exists(QtHeaders + QLatin1Char('/') + module + QLatin1Char('/') + header)) return module;
    }
    const QStringList modules = QDir(QtHeaders).entryList({QStringLiteral("Qt*")}, QDir::Dirs);
    for (const QString& module : modules) {
        if (QFile::exists(QtHeaders + QLatin1Char('/') + module + QLatin1Char('/') + header)) return module;
    }
    return {};
}

// Why the core may not include `header` (as written between <> or ""), or an
// empty string when it may.
QString refusal(const QString& header) {
    if (header.startsWith(QStringLiteral("qcustomplot"), Qt::CaseInsensitive))
        return QStringLiteral("the chart widget library");
    static const QRegularExpression withModule(QStringLiteral("^(Qt[A-Za-z]+)/"));
    const QRegularExpressionMatch prefixed = withModule.match(header);
    const QString module = prefixed.hasMatch() ? prefixed.captured(1) : moduleOf(header);
    if (module.isEmpty() || CoreModules.contains(module)) return {};
    return module;
}

struct Finding {
    QString where; // file:line
    QString line;
    QString why;
};

QList<Finding> scan(const QString& path, const QString& shownAs) {
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[<\"]([^>\"]+)[>\"]"));
    QList<Finding> found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {{shownAs, {}, QStringLiteral("cannot be read")}};
    QTextStream in(&file);
    for (int number = 1; !in.atEnd(); ++number) {
        const QString line = in.readLine();
        const QRegularExpressionMatch m = include.match(line);
        if (!m.hasMatch()) continue;
        const QString why = refusal(m.captured(1));
        if (!why.isEmpty()) found.append({shownAs + QLatin1Char(':') + QString::number(number), line.trimmed(), why});
    }
    return found;
}

// The code of a line without its line comment and string literals, so that a
// window named in a comment or a text does not count.
QString codeOf(const QString& line) {
    static const QRegularExpression strings(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\""));
    QString code = line;
    code.remove(strings);
    const int comment = code.indexOf(QStringLiteral("//"));
    return comment < 0 ? code : code.left(comment);
}

// Every type a window area declares or Qt's window modules offer: the classes
// of the program's window folders, and the class headers of Qt Widgets, GUI
// and Print Support.
QSet<QString> windowTypes(const QDir& src) {
    QSet<QString> types;
    static const QRegularExpression declared(QStringLiteral("^\\s*(?:class|struct)\\s+(\\w+)\\b[^;]*$"));
    QDirIterator it(src.path(), {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString dir = QFileInfo(src.relativeFilePath(path)).path();
        if (dir == QLatin1String(".") || !outsideCore(dir) || dir.startsWith(QStringLiteral("copier")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QRegularExpressionMatch m = declared.match(codeOf(in.readLine()));
            if (m.hasMatch()) types.insert(m.captured(1));
        }
    }
    for (const char* module : {"QtWidgets", "QtGui", "QtPrintSupport"}) {
        const QDir headers(QtHeaders + QLatin1Char('/') + QLatin1String(module));
        for (const QString& name : headers.entryList({QStringLiteral("Q*")}, QDir::Files))
            if (!name.contains(QLatin1Char('.'))) types.insert(name);
    }
    types.insert(QStringLiteral("QCustomPlot"));
    // A name the core declares itself is the core's, whatever a window area
    // calls one of its own classes (the panel's Frame, the link's Frame).
    static const QRegularExpression ownName(
        QStringLiteral("^\\s*(?:class|struct|enum(?:\\s+class)?|using)\\s+(\\w+)\\b"));
    QDirIterator core(src.path(), {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (core.hasNext()) {
        const QString path = core.next();
        const QString dir = QFileInfo(src.relativeFilePath(path)).path();
        if (dir == QLatin1String(".") || outsideCore(dir)) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString code = codeOf(in.readLine());
            const QRegularExpressionMatch m = ownName.match(code);
            if (m.hasMatch() && !code.trimmed().endsWith(QLatin1Char(';'))) types.remove(m.captured(1));
            else if (m.hasMatch() && code.contains(QLatin1Char('='))) types.remove(m.captured(1));
        }
    }
    return types;
}

// Lines of `path` whose code names one of `types`.
QStringList namingLines(const QString& path, const QString& shownAs, const QSet<QString>& types) {
    static const QRegularExpression word(QStringLiteral("\\b[A-Z]\\w+\\b"));
    QStringList found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {shownAs + QStringLiteral(": cannot be read")};
    QTextStream in(&file);
    for (int number = 1; !in.atEnd(); ++number) {
        const QString line = in.readLine();
        auto words = word.globalMatch(codeOf(line));
        while (words.hasNext()) {
            const QString name = words.next().captured(0);
            if (types.contains(name)) {
                found << QStringLiteral("%1:%2: %3 (%4)").arg(shownAs).arg(number).arg(line.trimmed(), name);
                break;
            }
        }
    }
    return found;
}

} // namespace

class TestCoreIncludes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void headersAreJudgedByModule_data();
    void headersAreJudgedByModule();
    void scanNamesFileAndLine();
    void coreSourcesIncludeNoWindowHeader();
    void windowTypesAreFoundInCode();
    void coreHeadersNameNoWindowType();
};

void TestCoreIncludes::initTestCase() {
    // Without Qt's headers every class header would pass as unknown.
    QVERIFY2(QFile::exists(QtHeaders + QStringLiteral("/QtCore/QString")), qPrintable(QtHeaders));
    QVERIFY2(QFile::exists(QtHeaders + QStringLiteral("/QtWidgets/QWidget")), qPrintable(QtHeaders));
}

void TestCoreIncludes::headersAreJudgedByModule_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("why"); // empty: allowed
    QTest::newRow("widget, with module") << "QtWidgets/QWidget" << "QtWidgets";
    QTest::newRow("widget class") << "QWidget" << "QtWidgets";
    QTest::newRow("dialog class") << "QDialog" << "QtWidgets";
    QTest::newRow("widget, lower-case file") << "qwidget.h" << "QtWidgets";
    QTest::newRow("painter") << "QPainter" << "QtGui";
    QTest::newRow("colour") << "QColor" << "QtGui";
    QTest::newRow("gui, with module") << "QtGui/QImage" << "QtGui";
    QTest::newRow("pdf writer") << "QPdfWriter" << "QtGui";
    QTest::newRow("printer") << "QPrinter" << "QtPrintSupport";
    QTest::newRow("print, with module") << "QtPrintSupport/QPrinter" << "QtPrintSupport";
    QTest::newRow("chart widgets") << "qcustomplot.h" << "the chart widget library";
    QTest::newRow("string") << "QString" << "";
    QTest::newRow("core, with module") << "QtCore/QString" << "";
    QTest::newRow("sql") << "QSqlQuery" << "";
    QTest::newRow("serial port") << "QSerialPort" << "";
    QTest::newRow("local socket") << "QLocalSocket" << "";
    QTest::newRow("password digestor") << "QPasswordDigestor" << "";
    QTest::newRow("standard library") << "vector" << "";
    QTest::newRow("own area") << "storage/database.h" << "";
}

void TestCoreIncludes::headersAreJudgedByModule() {
    QFETCH(QString, header);
    QFETCH(QString, why);
    QCOMPARE(refusal(header), why);
}

void TestCoreIncludes::scanNamesFileAndLine() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("probe.cpp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#include \"storage/database.h\"\n"
               "\n"
               "#include <QString>\n"
               "#  include <QtWidgets/QWidget>\n"
               "// #include <QPainter> in a line comment is not an include\n"
               "#include \"qcustomplot.h\"\n");
    file.close();
    const QList<Finding> found = scan(file.fileName(), QStringLiteral("probe.cpp"));
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).where, QStringLiteral("probe.cpp:4"));
    QCOMPARE(found.at(0).why, QStringLiteral("QtWidgets"));
    QCOMPARE(found.at(1).where, QStringLiteral("probe.cpp:6"));
}

void TestCoreIncludes::coreSourcesIncludeNoWindowHeader() {
    const QDir src(sourcePath(QStringLiteral("src")));
    QStringList report;
    QSet<QString> areasSeen;
    QDirIterator it(src.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = src.relativeFilePath(path);
        const QString dir = QFileInfo(relative).path();
        if (dir == QLatin1String(".") || outsideCore(dir)) continue; // main.cpp is the program
        areasSeen.insert(dir.section(QLatin1Char('/'), 0, 0));
        for (const Finding& f : scan(path, QStringLiteral("src/") + relative))
            report.append(QStringLiteral("%1: %2 (%3)").arg(f.where, f.line, f.why));
    }
    // A wrong root would find nothing and pass: every core area must be seen.
    for (const char* area : {"instruments", "config", "storage", "touch", "charts", "tables",
                             "acquisition", "network"})
        QVERIFY2(areasSeen.contains(QLatin1String(area)), area);
    QVERIFY2(report.isEmpty(), qPrintable(QStringLiteral("window headers in the core:\n") +
                                          report.join(QLatin1Char('\n'))));
}

// The list of window types holds the program's windows and Qt's widgets, and
// only code counts: a comment or a text may name a window.
void TestCoreIncludes::windowTypesAreFoundInCode() {
    const QSet<QString> types = windowTypes(QDir(sourcePath(QStringLiteral("src"))));
    for (const char* name : {"TGrafForm", "TFormaBase", "TMainForm", "WindowRegistry", "QWidget",
                             "QPointer" /* not a window type */})
        QCOMPARE(types.contains(QLatin1String(name)), qstrcmp(name, "QPointer") != 0);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("probe.h")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("// TGrafForm draws what the recorder stores.\n"
               "QString text = \"TFormaBase\";\n"
               "class TGrafForm;\n"
               "    QPointer<QWidget> window;\n");
    file.close();
    const QStringList found = namingLines(file.fileName(), QStringLiteral("probe.h"), types);
    QCOMPARE(found.size(), 2);
    QVERIFY(found.at(0).startsWith(QStringLiteral("probe.h:3:")));
    QVERIFY(found.at(1).startsWith(QStringLiteral("probe.h:4:")));
}

// No core header declares, points at or holds a window: what windows need of
// the core travels as values and signals.
void TestCoreIncludes::coreHeadersNameNoWindowType() {
    const QDir src(sourcePath(QStringLiteral("src")));
    const QSet<QString> types = windowTypes(src);
    QStringList report;
    QDirIterator it(src.path(), {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = src.relativeFilePath(path);
        const QString dir = QFileInfo(relative).path();
        if (dir == QLatin1String(".") || outsideCore(dir)) continue;
        report += namingLines(path, QStringLiteral("src/") + relative, types);
    }
    QVERIFY2(report.isEmpty(), qPrintable(QStringLiteral("window types in core headers:\n") +
                                          report.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestCoreIncludes)
#include "test_core_includes.moc"
