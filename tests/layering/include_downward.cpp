// Built only by the layering test: the acquisition area reaching down into
// the model, and into the Qt modules it links, written with their folders.
// This must compile, so that the refused cases fail for the right reason.
#include "instruments/instrument_model.h"

#include <QtCore/QString>
#include <QtSerialPort/QSerialPort>
#include <QtSql/QSqlDatabase>
