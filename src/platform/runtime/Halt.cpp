#include "platform/runtime/Halt.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace rt {

namespace {
std::vector<std::function<void()>> &hooks()
{
    static std::vector<std::function<void()>> h;
    return h;
}
HaltHandler &haltHandler()
{
    static HaltHandler h;
    return h;
}
} // namespace

void addHaltHook(std::function<void()> hook)
{
    hooks().push_back(std::move(hook));
}

void clearHaltHooks()
{
    hooks().clear();
}

void setHaltHandler(HaltHandler handler)
{
    haltHandler() = std::move(handler);
}

void halt(int exitCode, const QString &message)
{
    auto pending = std::move(hooks());
    hooks().clear();
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        (*it)();
    if (haltHandler())
        haltHandler()(exitCode, message);
    std::fflush(nullptr);
    // Nothing may run after a halt: no destructors of windows or coroutines
    // that are half-way through their work. Table writes are already durable.
    std::_Exit(exitCode);
}

} // namespace rt
