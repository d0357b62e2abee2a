// mkmodel: builds the template database "Modelo.mod" from the schema file.
//   mkmodel SCHEMA.sql OUTPUT
// The database is written beside OUTPUT under a temporary name and renamed
// over OUTPUT only when every statement succeeded, so a failed build never
// leaves a half-made template behind.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

namespace {

int fail(const QString& text) {
    std::fprintf(stderr, "mkmodel: %s\n", qPrintable(text));
    return 1;
}

// The schema holds no semicolon inside a literal, so splitting on ';' after
// dropping "--" comments gives the statements.
QStringList statements(const QString& schema) {
    QStringList lines;
    for (const QString& line : schema.split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--"))) lines << line;
    }
    QStringList result;
    for (const QString& part : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        if (!part.trimmed().isEmpty()) result << part.trimmed();
    }
    return result;
}

int build(const QString& schemaPath, const QString& outputPath) {
    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1").arg(schemaPath));
    const QStringList sql = statements(QString::fromUtf8(schema.readAll()));

    const QString temporary = outputPath + QStringLiteral(".tmp");
    QFile::remove(temporary);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mkmodel"));
        db.setDatabaseName(temporary);
        if (!db.open()) return fail(db.lastError().text());
        QSqlQuery query(db);
        for (const QString& statement : sql) {
            if (!query.exec(statement))
                return fail(QStringLiteral("%1\n%2").arg(query.lastError().text(), statement));
        }
        // A plain rollback-journal file: every copy starts from the same state.
        query.exec(QStringLiteral("VACUUM"));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mkmodel"));

    QFile::remove(outputPath);
    if (!QFile::rename(temporary, outputPath))
        return fail(QStringLiteral("cannot write %1").arg(outputPath));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) return fail(QStringLiteral("usage: mkmodel SCHEMA.sql OUTPUT"));
    const int rc = build(args.at(1), QFileInfo(args.at(2)).absoluteFilePath());
    if (rc != 0) QFile::remove(QFileInfo(args.at(2)).absoluteFilePath() + QStringLiteral(".tmp"));
    return rc;
}
