#pragma once

#include <QCoro/QCoroTask>

class Thread;

// The loader window: an MDI child on a thread of its own.
QCoro::Task<> CatCargarDatos(Thread &t);
