#pragma once

#include <QString>

#include <functional>

namespace rt {

// The runtime's stop dialog: shows the text and lets the user end the
// program (which halts with exit code 1) or go on (Stop returns).
void stop(const QString &text);

// Tests answer the dialog: return true to go on, false to end the program.
using StopHandler = std::function<bool(const QString &text)>;
void setStopHandler(StopHandler handler);

} // namespace rt
