/*
 * Turns driver codes into the texts shown for them and builds failed results that carry an
 * explanation. The longer fail() starts from the short one, which fills in the code and its text
 * through codeText, and then adds the driver's message.
 */
#include "platform/drivers/DriverTypes.h"

namespace drv {

QString codeText(int code)
{
    switch (code) {
    case NoError:
        return QStringLiteral("No Error");
    case FileNotFound:
        return QStringLiteral("File Not Found");
    case AccessDenied:
        return QStringLiteral("Access Denied");
    case NoMoreRecords:
        return QStringLiteral("No Records");
    case RecordNotFound:
        return QStringLiteral("Record Not Found");
    case FileNotOpen:
        return QStringLiteral("File Not Open");
    case DuplicateKey:
        return QStringLiteral("Creates Duplicate Key");
    case RecordHeld:
        return QStringLiteral("Record Is Already Held");
    case KeysInvalid:
        return QStringLiteral("Invalid Key File");
    case InvalidRecordDeclaration:
        return QStringLiteral("Invalid Record Declaration");
    case TransactionFailed:
        return QStringLiteral("Transaction Failed");
    case RecordChanged:
        return QStringLiteral("Record Changed By Another Station");
    case DriverError:
        return QStringLiteral("File System Error");
    // The parameter is a plain int, so a code outside the enum still gets a text: 99 becomes
    // "Error 99".
    default:
        return QStringLiteral("Error %1").arg(code);
    }
}

// The message is taken as UTF-8 with its explicit length, as a view need not end in a NUL.
// driverCode stays 0.
Result fail(int code, std::string_view driverText)
{
    Result result = fail(code);
    result.driverText = QString::fromUtf8(driverText.data(), static_cast<qsizetype>(driverText.size()));
    return result;
}

} // namespace drv
