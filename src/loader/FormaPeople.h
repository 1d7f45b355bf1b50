#pragma once

#include <QCoro/QCoroTask>

class Thread;

// The entry form of one people record as the load run hands it over in the
// thread's buffer: shown, corrected and inserted on OK. In the automatic
// mode (GLO:OPERACION "A") it confirms itself on its second timer event.
// Runs on the caller's thread and returns when its window closes.
QCoro::Task<> FormaPeople(Thread &t);
