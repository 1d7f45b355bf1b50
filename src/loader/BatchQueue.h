#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace loader {

// Hands batches from one thread to another, holding at most a few, so that
// neither runs far ahead and the memory stays the same however long the work.
template <typename Batch>
class BatchQueue {
public:
    explicit BatchQueue(std::size_t capacity) : m_capacity(capacity) { }

    // Waits while the queue is full.
    void push(Batch &&batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_batches.size() < m_capacity; });
        m_batches.push_back(std::move(batch));
        m_changed.notify_all();
    }
    // Waits for a batch; false when the queue is closed and empty.
    bool pop(Batch &batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || !m_batches.empty(); });
        if (m_batches.empty())
            return false;
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return true;
    }
    // A batch when one is there, without waiting.
    bool tryPop(Batch &batch)
    {
        std::lock_guard lock(m_mutex);
        if (m_batches.empty())
            return false;
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return true;
    }
    // No more batches will come.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches;
    std::size_t m_capacity;
    bool m_closed = false;
};

} // namespace loader
