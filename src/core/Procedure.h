#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>
#include <functional>

class Thread;

// A procedure runs on a logical thread until its window closes.
using Procedure = QCoro::Task<> (*)(Thread &);

// Starts the procedure on a new logical thread, which gets its per-thread
// state now and loses it when the procedure returns. Returns the thread's number.
int Start(Procedure procedure, std::size_t stackSize);
// The same for a procedure that is given more than its thread: the function
// calls it with what it carries, which lives as long as the procedure runs.
int Start(std::function<QCoro::Task<>(Thread &)> procedure, std::size_t stackSize);
