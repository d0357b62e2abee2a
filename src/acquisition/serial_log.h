#pragma once
// Diagnostic categories of the serial link, off by default. Enable with
// QT_LOGGING_RULES="movira.serial.debug=true;movira.serial.frames.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSerial)       // opens, closes, failed attempts
Q_DECLARE_LOGGING_CATEGORY(lcSerialFrames) // hex dumps of every request and reply
