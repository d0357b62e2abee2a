#include "acquisition/serial_log.h"

// Only warnings pass unless the rules enable the debug level.
Q_LOGGING_CATEGORY(lcSerial, "movira.serial", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSerialFrames, "movira.serial.frames", QtWarningMsg)
