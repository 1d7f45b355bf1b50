/*
 * Chooses the runtime code from SQLite's result code; the extended code tells which constraint
 * failed and is passed on in the result.
 */
#include "platform/drivers/sqlite/KeyedErrors.h"

namespace drv {

Result fromSqlite(const sql::Error &error, int busyCode)
{
    int code = DriverError;
    switch (error.code()) {
    case SQLITE_CONSTRAINT:
        // Other constraints, such as NOT NULL or CHECK, stay DriverError.
        if (error.extendedCode() == SQLITE_CONSTRAINT_UNIQUE || error.extendedCode() == SQLITE_CONSTRAINT_PRIMARYKEY)
            code = DuplicateKey;
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        code = AccessDenied;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        code = busyCode;
        break;
    default:
        break;
    }
    Result result = fail(code);
    result.driverCode = error.extendedCode();
    result.driverText = QString::fromStdString(error.text());
    return result;
}

} // namespace drv
