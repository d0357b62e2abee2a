/*
 * Combines the configured read-only setting with the database's own state.
 */
#include "gui/app_context.h"

#include "instruments/instrument_model.h"
#include "storage/database.h"

bool AppContext::tablesReadOnly() const {
    return model.Config.TableReadOnly || database.isReadOnly();
}
