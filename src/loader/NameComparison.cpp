#include "loader/NameComparison.h"

#include <algorithm>

namespace loader {

namespace {

// Items of a batch: enough that a hand-over costs little beside them.
constexpr std::size_t kBatchItems = 8192;
// How far ahead of the item compared the memory is asked for its slots, and for its entry.
constexpr std::size_t kSlotsAhead = 16;
constexpr std::size_t kEntryAhead = 8;

} // namespace

void NameComparison::Batch::clear()
{
    items.clear();
    bytes.clear();
    keyed.clear();
    hashes.clear();
    keyEnds.clear();
    keys.clear();
}

NameComparison::NameComparison(DuplicateFinder &finder, KindTally &tally) : m_finder(finder), m_tally(tally)
{
    m_batch.items.reserve(kBatchItems);
    m_keying = std::jthread([this] {
        Batch batch;
        while (m_read.pop(batch)) {
            makeKeys(batch);
            m_keyed.push(std::move(batch));
        }
        m_keyed.close();
    });
    m_comparing = std::jthread([this] {
        Batch batch;
        while (m_keyed.pop(batch)) {
            compare(batch);
            batch.clear();
            m_done.push(std::move(batch));
        }
    });
}

NameComparison::~NameComparison()
{
    finish();
}

void NameComparison::record(std::string_view record)
{
    m_batch.items.push_back({0, 0, std::uint32_t(m_batch.bytes.size()), std::uint32_t(record.size())});
    m_batch.bytes += record;
    if (m_batch.items.size() >= kBatchItems)
        handOver();
}

void NameComparison::line(long long number, unsigned kinds)
{
    m_batch.items.push_back({number, kinds, 0, 0});
    if (m_batch.items.size() >= kBatchItems)
        handOver();
}

void NameComparison::handOver()
{
    m_read.push(std::move(m_batch));
    // A batch the comparing thread is done with, when one is back already; else a new one.
    m_batch = Batch{};
    if (!m_done.tryPop(m_batch))
        m_batch.items.reserve(kBatchItems);
}

void NameComparison::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_batch.items.empty())
        handOver();
    m_read.close();
    m_keying.join();
    m_comparing.join();
}

void NameComparison::makeKeys(Batch &batch) const
{
    const std::vector<Item> &items = batch.items;
    batch.keyed.assign(items.size(), 0);
    batch.hashes.assign(items.size(), 0);
    batch.keyEnds.assign(items.size(), 0);
    std::string key;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        if (item.line == 0 && m_finder.keyOf(std::string_view(batch.bytes).substr(item.offset, item.size), key)) {
            batch.keyed[i] = 1;
            batch.hashes[i] = NameIndex::hashOf(key);
            batch.keys += key;
        }
        batch.keyEnds[i] = std::uint32_t(batch.keys.size());
    }
}

void NameComparison::compare(const Batch &batch)
{
    const std::vector<Item> &items = batch.items;
    auto hasKey = [&](std::size_t i) { return i < items.size() && batch.keyed[i]; };
    // The memory is asked ahead for what the look-ups will read.
    for (std::size_t i = 0; i < std::min(items.size(), kSlotsAhead); ++i) {
        if (hasKey(i))
            m_finder.prefetchSlots(batch.hashes[i]);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (hasKey(i + kSlotsAhead))
            m_finder.prefetchSlots(batch.hashes[i + kSlotsAhead]);
        if (hasKey(i + kEntryAhead))
            m_finder.prefetchEntry(batch.hashes[i + kEntryAhead]);
        const Item &item = items[i];
        if (item.line != 0) {
            m_tally.note(item.kinds | std::exchange(m_openLine, 0u), item.line);
        } else if (hasKey(i)) {
            const std::uint32_t begin = i == 0 ? 0 : batch.keyEnds[i - 1];
            m_openLine |= m_finder.classifyKey(std::string_view(batch.keys).substr(begin, batch.keyEnds[i] - begin),
                                               batch.hashes[i]);
        }
    }
}

} // namespace loader
