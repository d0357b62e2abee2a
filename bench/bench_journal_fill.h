#pragma once
// Fills a database's journal with `events` alarm events a quarter second
// apart, over twenty instruments, committed 10 000 at a time: the journal the
// journal benchmarks read.

#include "storage/database.h"
#include "storage/event_journal.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

inline void fillJournal(TDatabase& db, qint64 events) {
    EventJournal journal(db, QStringLiteral("banco"));
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    for (qint64 i = 0; i < events; ++i) {
        JournalEvent e;
        e.when = start.addMSecs(i * 250);
        e.kind = i % 2 ? EventKind::AlarmOff : EventKind::AlarmOn;
        e.instrument = int(i % 20) + 1;
        e.level = 1;
        e.text = QStringLiteral("Alarma 2 activada (valor medido 123.4)");
        journal.append(e);
        if (i % 10000 == 9999) journal.flush();
    }
    journal.flush();
}
