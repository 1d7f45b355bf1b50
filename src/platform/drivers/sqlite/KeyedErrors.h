#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/drivers/sqlite/Sqlite.h"

namespace drv {

// The runtime code for what SQLite reported, with SQLite's own code and text.
// A lock held past the busy timeout becomes busyCode: AccessDenied while
// opening, TransactionFailed when starting a transaction, DriverError otherwise.
Result fromSqlite(const sql::Error &error, int busyCode = DriverError);

// Runs a piece of SQLite work; what SQLite throws becomes the driver's result
// (busyCode as for fromSqlite).
template <class Work>
Result guarded(Work &&work, int busyCode = DriverError)
{
    try {
        return work();
    } catch (const sql::Error &error) {
        return fromSqlite(error, busyCode);
    }
}

} // namespace drv
