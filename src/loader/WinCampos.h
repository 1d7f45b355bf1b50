#pragma once

#include <QCoro/QCoroTask>

class Thread;

// The field picker: lists the fields of the people record by number and
// name (the process-wide queue ESTTBL) and hands the chosen one back in
// GLO::IDCAMPO and GLO::NOMCAMPO; GLO::IDCAMPO is -1 when it closes without
// a choice. Runs on the caller's thread and returns when its window closes.
QCoro::Task<> WinCampos(Thread &t);
