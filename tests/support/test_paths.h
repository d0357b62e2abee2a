#pragma once
#include <QString>

// Where the built programs and the source tree are, for tests that run them.
inline QString binPath(const QString& program) {
    return QStringLiteral(MOVIRA_BIN_DIR) + QLatin1Char('/') + program;
}
inline QString sourcePath(const QString& relative) {
    return QStringLiteral(MOVIRA_SOURCE_DIR) + QLatin1Char('/') + relative;
}
