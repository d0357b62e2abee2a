#pragma once
// Fills instrument 1's table for the benchmarks: `rows` readings `step`
// seconds apart from 2020-01-01, oldest first, in one transaction. A
// measured value that moves so lines are not flat; with `moving` also a
// power that moves and an alarm that comes and goes (what the charts draw).

#include "storage/database.h"

#include <QString>

inline void fillInstrumentTable(TDatabase& db, qint64 rows, int step = 1, bool moving = false) {
    if (rows <= 0) return;
    const QString power = moving ? QStringLiteral("printf('%d', x % 101)") : QStringLiteral("'50'");
    const QString alarm = moving ? QStringLiteral("CASE WHEN x % 600 < 60 THEN '100' ELSE '0' END")
                                 : QStringLiteral("'10'");
    const QString second = moving ? QStringLiteral("'0'") : QStringLiteral("'100'");
    db.exec(QStringLiteral("BEGIN"));
    db.exec(QStringLiteral(
                "WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x + 1 < ?) "
                "INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido, Set_point, Potencia, "
                "Alarma_1, Alarma_2, Alarma_3, Alarma_4) "
                "SELECT date('2020-01-01', '+' || (x * ? / 86400) || ' days'), "
                "time(x * ? % 86400, 'unixepoch'), printf('%.1f', 20 + (x % 5000) / 10.0), "
                "'250.0', %1, %2, %3, '0', '0' FROM c")
                .arg(power, alarm, second),
            {rows, step, step});
    db.exec(QStringLiteral("COMMIT"));
}
