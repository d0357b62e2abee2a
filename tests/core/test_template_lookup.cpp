// Where a program finds the template database Modelo.mod when its program
// folder has none: beside its executable. The installation relies on it (the
// program and Modelo.mod share /usr/lib/movira, while the program folder is
// the user's ~/Movira), and so does a build, where Modelo.mod is made in the
// folder of the programs and of this test.

#include "storage/bases_list.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestTemplateLookup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void besideTheExecutableWhenTheProgramFolderHasNone() {
        const QString beside =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Modelo.mod"));
        QCOMPARE(QFileInfo(beside).absoluteFilePath(),
                 QFileInfo(binPath(QStringLiteral("Modelo.mod"))).absoluteFilePath());
        QVERIFY2(QFileInfo(beside).isFile(), qPrintable(beside));
        QTemporaryDir home; // a first start: an empty program folder
        QCOMPARE(templatePath(home.path()), beside);
        QVERIFY(!templateProblem(templatePath(home.path())));
    }
};

QTEST_GUILESS_MAIN(TestTemplateLookup)
#include "test_template_lookup.moc"
