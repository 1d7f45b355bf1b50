#include "core/Procedure.h"

#include "core/Thread.h"

#include <memory>

namespace {

// The thread lives in the coroutine's frame and ends with it.
QCoro::Task<> runOnThread(std::unique_ptr<Thread> thread, Procedure procedure)
{
    co_await procedure(*thread);
}

} // namespace

int Start(Procedure procedure, std::size_t stackSize)
{
    auto thread = std::make_unique<Thread>(stackSize);
    const int number = thread->number();
    runOnThread(std::move(thread), procedure);
    return number;
}
