#pragma once

#include "core/Dictionary.h"
#include "core/Records.h"
#include "platform/drivers/KeyedBulk.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace loader {

// Records of consecutive lines, with the line each came from, their texts
// as the table keeps them and the journal's rows of runs they filled, made
// by the thread that reads.
struct RecordBatch {
    std::vector<PEO::RECORD> records;
    std::vector<long long> lines;
    drv::StoredTexts texts{Dct::people()};
    std::vector<CARGASREG::RECORD> runs;
    void clear()
    {
        records.clear();
        lines.clear();
        texts.clear();
        runs.clear();
    }
};

// Hands batches from the thread that reads a text file to the one that
// writes them, holding at most a few, so that neither runs far ahead and
// the memory stays the same however long the file.
class RecordQueue {
public:
    explicit RecordQueue(std::size_t capacity) : m_capacity(capacity) { }

    // Waits while the queue is full; false once it has been cancelled.
    bool push(RecordBatch &&batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_cancelled || m_batches.size() < m_capacity; });
        if (m_cancelled)
            return false;
        m_batches.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }
    // Waits for a batch; false when the queue is closed and empty, or cancelled.
    bool pop(RecordBatch &batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_cancelled || m_closed || !m_batches.empty(); });
        if (m_cancelled || m_batches.empty())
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
    // Neither side goes on: the batches held are dropped.
    void cancel()
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_batches.clear();
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<RecordBatch> m_batches;
    std::size_t m_capacity;
    bool m_closed = false;
    bool m_cancelled = false;
};

} // namespace loader
