#pragma once
// A recorded database for the fuzz targets that run statements: a copy of the
// template the build makes, opened once for the whole run.

#include "fuzz_support.h"
#include "storage/database.h"

#include <QFile>

namespace fuzz {

// Never destroyed, as the application: at exit Qt SQL's own globals go
// first, and closing the connection then would crash.
inline TDatabase& database() {
    static TDatabase* const db = [] {
        ensureApplication();
        const QString path = scratch().filePath(QStringLiteral("MVdatos-fuzz.mdb"));
        QFile::remove(path);
        if (!QFile::copy(QStringLiteral(MOVIRA_FUZZ_TEMPLATE), path))
            fail("the template database cannot be copied", QStringLiteral(MOVIRA_FUZZ_TEMPLATE));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        auto* opened = new TDatabase;
        try {
            opened->open(path);
        } catch (const TDatabaseError& e) {
            fail("the template copy does not open", e.text());
        }
        return opened;
    }();
    return *db;
}

} // namespace fuzz
