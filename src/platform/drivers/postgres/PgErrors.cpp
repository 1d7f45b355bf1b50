/*
 * Turns a pg::Error into a runtime result by its SQLSTATE; a state not singled out becomes
 * DriverError, and the text names the state if there is one.
 */
#include "platform/drivers/postgres/PgErrors.h"

namespace drv {

Result fromPg(const pg::Error &error, int busyCode)
{
    const std::string &state = error.sqlState();
    int code = DriverError;
    if (state == "23505")
        code = DuplicateKey;
    else if (state == "55P03")
        code = busyCode;
    else if (state == "42501" || state == "25006")
        code = AccessDenied;
    std::string text = error.text();
    if (!state.empty())
        text += " (SQLSTATE " + state + ")";
    return fail(code, text);
}

} // namespace drv
