#pragma once
// HeldRowQueue: the recorder's rows that meet a reader. The recorder shares
// its file with readers (a viewer window, movira-cli, sqlite3, a backup
// script); with a rollback journal a commit must wait until no reader is in
// the middle of a read. The poll must not wait, and no row may be lost, so a
// row whose commit finds the file busy is kept here, in order, and every row
// after it joins the queue behind it until the queue is empty again.
//
// The rows waiting are written in one transaction whose commit is retried
// every RetryMs; a row that comes meanwhile joins it. While that commit
// waits it keeps SQLite's pending lock, so no new reader starts and the rows
// go in as soon as the readers of the moment let go. At most MaxRows wait; past that a row is refused (the
// recorder keeps its record due and tries it again at the next poll).
//
// One notice when rows start waiting, one when they are written.

#include <QDateTime>
#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <deque>
#include <map>

class HeldRowQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxRows = 20000;
    static constexpr int RetryMs = 10;
    // Rows of one transaction, so a long wait is written in a few commits.
    static constexpr int BatchRows = 2000;

    // connectionName: the recorder's open connection to path.
    HeldRowQueue(const QString& connectionName, const QString& path, QObject* parent = nullptr);
    ~HeldRowQueue() override;

    // Runs the prepared INSERT with values. When the file is busy with a
    // reader (or rows already wait), the row joins the queue and is written
    // later, in order. Throws TDatabaseError for any other failure, and when
    // MaxRows already wait; the row is then not kept.
    void store(QSqlQuery& insert, const QVariantList& values);
    // Rows waiting to be written.
    int waiting() const { return int(m_rows.size()); }
    // When the oldest waiting row was kept; null when none waits.
    QDateTime waitingSince() const { return m_since; }
    // Rows written after waiting, in this connection's life.
    qint64 writtenAfterWaiting() const { return m_writtenAfterWait; }
    // Writes what waits, trying for at most waitMs (at close). True when
    // nothing waits afterwards.
    bool flush(int waitMs);
    // Lets go of the statements and of a commit still waiting (rolled back:
    // its rows stay in the queue). Before the connection closes.
    void detach();

Q_SIGNALS:
    // A line for the log: rows start waiting, are written, cannot be written.
    void notice(const QString& line);

private:
    struct Row {
        QString sql;
        QVariantList values;
    };
    void attempt();
    bool beginBatch();
    bool insertInTransaction(const Row& row);
    void schedule(int ms);
    void rollback();
    QSqlQuery& statement(const QString& sql);
    void reportFailure(const QString& text);

    QString m_connection;
    QString m_path;
    std::deque<Row> m_rows;
    int m_inTransaction = 0; // rows of the open transaction whose commit waits
    QDateTime m_since;
    qint64 m_heldInWait = 0; // rows kept since the queue was last empty
    qint64 m_writtenAfterWait = 0;
    QString m_failure; // the last failure other than a busy file, logged once
    QTimer m_timer;
    std::map<QString, QSqlQuery> m_statements;
};
