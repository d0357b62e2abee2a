#pragma once
// One request to the movira-recorder of a program folder over its local
// socket (status_socket.h names it): the request line goes out, the whole
// answer comes back. Shared by movira-cli status and movira-cli reset.

#include <QByteArray>
#include <QString>

struct RecorderAnswer {
    bool found = false; // a recorder answered on one of the folder's socket paths
    QString path;       // the socket it answered on
    QByteArray text;    // its whole answer
};

// Tries each socket path of home in order; found is false when no recorder
// listens on any.
RecorderAnswer askRecorder(const QString& home, const QString& request, int timeoutMs);

// The message for a folder without a running recorder.
QString noRecorderText(const QString& home);
