#pragma once

#include <QCoro/QCoroTask>

class Thread;

// The people browse: an MDI child on a thread of its own.
QCoro::Task<> Browsepeople(Thread &t);
