#pragma once

#include <QCoro/QCoroTask>

class Thread;

// A read-only list of the people in identifier order, to pick one; runs on
// the caller's thread and returns when its window closes.
QCoro::Task<> SeleccionarPeople(Thread &t);
