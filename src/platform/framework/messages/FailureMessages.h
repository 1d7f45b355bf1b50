#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/framework/messages/Severity.h"
#include "platform/runtime/LogicalThread.h"

namespace fw {

// What was being done to a table when the driver failed.
enum class TableOperation {
    Read,        // a fetch or a step
    Insert,      // a record added
    Update,      // a record written back
    Delete,      // a record removed
    Transaction, // a transaction started over several tables
    OpenForLoad, // the table opened only to add records to it, as a fast load does
};

// The message that tells the user an operation failed, whatever the driver's
// reason: what a failed commit of the operation says.
MessageId failureMessage(TableOperation operation);
// The message for the driver's result: a few results have one of their own
// for some operations (a held record on a read, a duplicate key on an
// insert or an update, a record changed elsewhere on an update, a refused
// write on a load's open), every other one is the operation's own.
MessageId failureMessage(TableOperation operation, const drv::Result &result);

// The driver's result as a thread's last error, the details a message shows.
rt::RuntimeError runtimeError(const drv::Result &result);

} // namespace fw
