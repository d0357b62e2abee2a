#pragma once
// MqttSpool: the disk queue of the messages that must reach the broker (rows
// and events), an SQLite file like the server writer's spool. A message is
// added before it is sent and removed only once the broker acknowledged it,
// so a broker away, a lost connection or a crash loses none of them; they go
// out in the order they were added. The queue keeps at most `capacity`
// messages: a full queue drops its oldest.
//
// Used from one thread only (the publisher's worker).

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QSqlDatabase;
class QSqlQuery;

class MqttSpool {
public:
    struct Message {
        qint64 seq = 0;
        QString topic;
        QByteArray payload;
    };

    MqttSpool(QString file, qint64 capacity);
    ~MqttSpool();
    MqttSpool(const MqttSpool&) = delete;
    MqttSpool& operator=(const MqttSpool&) = delete;

    // Opens (or makes) the file. When it cannot be opened the queue lives in
    // memory for this run and problem() says why.
    void open();
    QString problem() const { return m_problem; }
    QString file() const { return m_file; }

    // Adds messages in order in one transaction; returns how many of the
    // oldest were dropped to stay within the capacity.
    qint64 append(const std::vector<Message>& messages);
    // Up to limit messages after seq, oldest first.
    std::vector<Message> after(qint64 seq, int limit);
    void remove(qint64 seq);
    qint64 count() const { return m_count; }

private:
    bool exec(QSqlQuery& query, const QString& sql);
    bool openAt(const QString& path);

    QString m_file;
    qint64 m_capacity;
    QString m_connection;
    QString m_problem;
    qint64 m_count = 0;
};
