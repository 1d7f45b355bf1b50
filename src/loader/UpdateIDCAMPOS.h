#pragma once

#include <QCoro/QCoroTask>

class Thread;

// The field-map form: adds, changes or deletes one IDCAMPOS row, as the
// thread's GlobalRequest asks (insert 1, change 2, delete 3), and leaves
// "completed" or "cancelled" in GlobalResponse. For an insert the caller has
// cleared the thread's IDCAMPOS buffer, and GLO::TABLA names the table the
// row is for; for a change or delete the buffer holds the row. A delete asks
// for confirmation and opens no window. Runs on the caller's thread and
// returns when it is done.
QCoro::Task<> UpdateIDCAMPOS(Thread &t);
