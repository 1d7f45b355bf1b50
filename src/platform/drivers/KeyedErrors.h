#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/drivers/Sqlite.h"

#include <string_view>

namespace drv {

// The runtime code for what SQLite reported, with SQLite's own code and text.
// A lock held past the busy timeout becomes busyCode: AccessDenied while
// opening, TransactionFailed when starting a transaction, DriverError otherwise.
Result FromSqlite(const sql::Error &error, int busyCode = DriverError);
// A failure of ours, explained in the driver text.
Result Failure(int code, std::string_view driverText);

} // namespace drv
