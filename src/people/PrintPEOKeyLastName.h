#pragma once

#include <QCoro/QCoroTask>

class Thread;

namespace PrintPEO {

// The people report in last-name order, with its print preview. Runs on the
// caller's thread with the caller's people record buffer; under the process
// request it prints only the people whose last name equals the buffer's.
// The response is left in GlobalResponse: completed once the preview has
// shown the report, cancelled when the run was cancelled or found nobody.
QCoro::Task<> KeyLastName(Thread &t);

} // namespace PrintPEO
