/*
 * Numbers the logical threads, counts the live ones and keeps each thread's windows in order,
 * where a push or pop leaves only the newest remaining one enabled.
 */
#include "platform/runtime/LogicalThread.h"

#include <algorithm>

namespace rt {

namespace {
// Only goes up, so a number is not reused after its thread is gone.
int g_lastNumber = 0;
int g_live = 0;
} // namespace

LogicalThread::LogicalThread(std::size_t stackSize) : m_number(++g_lastNumber), m_stackSize(stackSize)
{
    ++g_live;
}

LogicalThread::~LogicalThread()
{
    --g_live;
}

int LogicalThread::liveCount()
{
    return g_live;
}

void LogicalThread::pushWindow(QWidget *window)
{
    m_windows.emplace_back(window);
    refreshInput();
}

void LogicalThread::popWindow(QWidget *window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    refreshInput();
}

QWidget *LogicalThread::topWindow() const
{
    // A window destroyed without popWindow leaves a null QPointer, skipped here.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

void LogicalThread::refreshInput()
{
    QWidget *top = topWindow();
    for (const auto &w : m_windows) {
        if (w)
            w->setEnabled(w == top);
    }
}

} // namespace rt
