#pragma once

#include <QString>

#include <functional>

namespace rt {

// Ends the process at once with the given exit code. The hooks registered
// with AddHaltHook run first, newest first, so the user's settings are put back.
[[noreturn]] void halt(int exitCode, const QString &message = {});

void addHaltHook(std::function<void()> hook);
void clearHaltHooks();

// Tests replace the end of the process; a handler that returns still ends it.
using HaltHandler = std::function<void(int exitCode, const QString &message)>;
void setHaltHandler(HaltHandler handler);

} // namespace rt
