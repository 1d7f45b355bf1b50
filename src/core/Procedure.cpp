#include "core/Procedure.h"

#include "core/Thread.h"

#include <memory>

namespace {

// The thread and the function live in the coroutine's frame and end with it.
QCoro::Task<> runOnThread(std::unique_ptr<Thread> thread, std::function<QCoro::Task<>(Thread &)> procedure)
{
    co_await procedure(*thread);
}

} // namespace

int Start(Procedure procedure, std::size_t stackSize)
{
    return Start(std::function<QCoro::Task<>(Thread &)>(procedure), stackSize);
}

int Start(std::function<QCoro::Task<>(Thread &)> procedure, std::size_t stackSize)
{
    auto thread = std::make_unique<Thread>(stackSize);
    const int number = thread->number();
    runOnThread(std::move(thread), std::move(procedure));
    return number;
}
