/*
 * Prepares databases with known contents for tests. openTemplateCopy makes a fresh copy of the
 * template and opens it through db; the two insert functions then fill one instrument's table,
 * with rows given by the test or with a generated series. Both use the same prepared statement
 * inside a single transaction, so the rows are committed together.
 */
#include "support/recorded_database.h"

#include "storage/database.h"
#include "support/test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

QString openTemplateCopy(TDatabase& db, const QString& dir, const QString& name) {
    const QString path = QDir(dir).filePath(name);
    // QFile::copy does not overwrite, so a leftover from an earlier run has to go first.
    QFile::remove(path);
    if (!QFile::copy(binPath(QStringLiteral("Modelo.mod")), path))
        qFatal("cannot copy the template database to %s", qPrintable(path));
    // The copy takes over the template's permissions, which may be read-only.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    db.open(path);
    return path;
}

namespace {

// A table name cannot be a bound value, so it is put into the text. The nine values must be bound
// in the column order given here.
QSqlQuery insertStatement(TDatabase& db, int n) {
    return db.prepare(QStringLiteral("INSERT INTO %1 (Fecha, Hora, Valor_medido, Set_point, "
                                     "Potencia, Alarma_1, Alarma_2, Alarma_3, Alarma_4) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                          .arg(TDatabase::instrumentTable(n)));
}

} // namespace

void insertRows(TDatabase& db, int n, const QList<TestRow>& rows) {
    QSqlDatabase conn = db.database();
    conn.transaction();
    QSqlQuery q = insertStatement(db, n);
    for (const TestRow& r : rows) {
        TDatabase::run(q, {TDatabase::dateToIso(r.date), r.time, r.vm, r.sp, r.pot, r.al1, r.al2,
                           r.al3, r.al4});
    }
    conn.commit();
}

void insertSequentialRows(TDatabase& db, int n, int count) {
    QSqlDatabase conn = db.database();
    conn.transaction();
    QSqlQuery q = insertStatement(db, n);
    // UTC has no clock changes, so each second gives a distinct, increasing date and time.
    const QDateTime start(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC);
    const QString zero = QStringLiteral("0");
    for (int i = 0; i < count; ++i) {
        const QDateTime t = start.addSecs(i);
        // Valor_medido holds the row's index, so a row can be told by its value: i = 3661 is
        // 01:01:01 on 2024-03-01, and i = 86400 is 00:00:00 on 2024-03-02.
        TDatabase::run(q, {t.date().toString(Qt::ISODate),
                           t.time().toString(QStringLiteral("hh:mm:ss")), QString::number(i),
                           QStringLiteral("20.0"), QStringLiteral("50"), zero, zero, zero, zero});
    }
    conn.commit();
}
