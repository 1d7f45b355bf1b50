#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/drivers/postgres/PgClient.h"

namespace drv {

// The runtime code for what the server or libpq reported, with its text and
// SQLSTATE. A lock held past the lock timeout becomes busyCode: AccessDenied
// while opening, TransactionFailed when starting a transaction, DriverError
// otherwise.
Result fromPg(const pg::Error &error, int busyCode = DriverError);

// Runs a piece of server work; what it throws becomes the driver's result.
template <class Work>
Result pgGuarded(Work &&work, int busyCode = DriverError)
{
    try {
        return work();
    } catch (const pg::Error &error) {
        return fromPg(error, busyCode);
    }
}

} // namespace drv
