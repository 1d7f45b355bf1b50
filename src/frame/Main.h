#pragma once

#include <QCoro/QCoroTask>

class Thread;

// The application frame: runs until the user closes it.
QCoro::Task<> Main(Thread &t);
