#pragma once

#include <QCoro/QCoroTask>

class Thread;

// The fast load: a text file checked, then loaded whole along the field map
// in one transaction, with progress, a stop and a closing tally. An MDI
// child on a thread of its own.
QCoro::Task<> fastLoadWindow(Thread &t);
