/*
 * Turns a failed driver operation into what a raise needs: a message number and the error details
 * of a thread. Certain result codes are matched first, and the operation's general message serves
 * for the rest.
 */
#include "platform/framework/messages/FailureMessages.h"

#include "platform/framework/messages/MessageIds.h"

namespace fw {

MessageId failureMessage(TableOperation operation)
{
    switch (operation) {
    case TableOperation::Read:
        return Msg::FetchFailed;
    case TableOperation::Insert:
    case TableOperation::OpenForLoad:
        return Msg::InsertFailed;
    case TableOperation::Update:
        return Msg::UpdateFailed;
    case TableOperation::Delete:
        return Msg::RemoveFailed;
    case TableOperation::Transaction:
        return Msg::TransactionFailed;
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return Msg::FetchFailed;
}

MessageId failureMessage(TableOperation operation, const drv::Result &result)
{
    // The same code can count for one operation and not for another: DuplicateKey on OpenForLoad
    // still gives InsertFailed.
    switch (operation) {
    case TableOperation::Read:
        if (result.code == drv::RecordHeld)
            return Msg::RecordLocked;
        break;
    case TableOperation::Insert:
        if (result.code == drv::DuplicateKey)
            return Msg::KeyDuplicated;
        break;
    case TableOperation::Update:
        if (result.code == drv::RecordChanged)
            return Msg::ChangedElsewhere;
        if (result.code == drv::DuplicateKey)
            return Msg::KeyDuplicated;
        break;
    case TableOperation::OpenForLoad:
        if (result.code == drv::AccessDenied)
            return Msg::WriteDenied;
        break;
    case TableOperation::Delete:
    case TableOperation::Transaction:
        break;
    }
    return failureMessage(operation);
}

rt::RuntimeError runtimeError(const drv::Result &result)
{
    // A driver code of 0 becomes an empty string, so SubsString adds no brackets after the
    // driver's text.
    return {result.code, result.text, result.driverCode ? QString::number(result.driverCode) : QString(),
            result.driverText};
}

} // namespace fw
