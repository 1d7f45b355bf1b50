#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>

class Thread;

// A procedure runs on a logical thread until its window closes.
using Procedure = QCoro::Task<> (*)(Thread &);

// Starts the procedure on a new logical thread, which gets its per-thread
// state now and loses it when the procedure returns. Returns the thread's number.
int Start(Procedure procedure, std::size_t stackSize);
