#pragma once
// Databases for the tests of the windows and models that read recordings: a
// copy of the template, and rows put straight into an instrument's table.

#include <QList>
#include <QString>

class TDatabase;

// One row as the recorder stores it (date dd/mm/yyyy, time hh:mm:ss, the
// seven reading texts).
struct TestRow {
    QString date, time, vm, sp, pot, al1, al2, al3, al4;
};

// Copies the template into dir/name and opens it on db; returns the path.
// Fails the current test (QVERIFY) when the copy fails.
QString openTemplateCopy(TDatabase& db, const QString& dir,
                         const QString& name = QStringLiteral("rec.mdb"));

// Appends rows to instrument n's table in one transaction.
void insertRows(TDatabase& db, int n, const QList<TestRow>& rows);

// Appends count rows a second apart from 01/03/2024 00:00:00 on: readings
// count, 20.0, 50, "0" x4. For the large tables of the paging tests.
void insertSequentialRows(TDatabase& db, int n, int count);
