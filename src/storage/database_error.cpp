#include "storage/database_error.h"

TDatabaseError::TDatabaseError(const QString& text) : std::runtime_error(text.toStdString()) {}
