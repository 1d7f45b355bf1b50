#include "loader/NameComparison.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace loader {

namespace {

// Items of a batch: enough that a hand-over costs little beside them. A
// batch is handed over once a line ends, or within a long line after twice
// as many.
constexpr std::size_t kBatchItems = 8192;
// What a record was found to be.
constexpr std::uint8_t kInTable = 1;
constexpr std::uint8_t kRepeated = 2;
static_assert(kLineKindCount <= 15, "a line's kinds fit beside the mark of its end");
// How far ahead of the key looked up the memory is asked for its slot, and for its entry.
constexpr std::size_t kSlotsAhead = 16;
constexpr std::size_t kEntryAhead = 8;

std::string_view keyIn(const std::string &keys, std::uint32_t at)
{
    return {keys.data() + at + 1, std::size_t(static_cast<unsigned char>(keys[at]))};
}

} // namespace

ComparisonThreads ComparisonThreads::forThisMachine()
{
    // A thread of each keeps up with the reading on a quiet machine; more
    // keep up beside other work. The rest is left to the rest of the program.
    // Shards a power of two: the file's names then take the slots one index
    // of them all would, where others round each shard's slots up.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int keying = std::clamp((cores - 1) / 4, 1, 3);
    return {keying, int(std::bit_ceil(unsigned(keying)))};
}

void NameComparison::Batch::clear()
{
    firstLine = 0;
    items.clear();
    bytes.clear();
    found.clear();
    keyed.clear();
    for (std::vector<Candidate> &shard : byShard)
        shard.clear();
}

NameComparison::NameComparison(DuplicateFinder &finder, KindTally &tally, ComparisonThreads threads)
    : m_finder(finder), m_tally(tally), m_shardCount(std::max(1, threads.shards))
{
    const int keying = std::max(1, threads.keying);
    m_names.resize(std::size_t(m_shardCount));
    // Enough batches that every thread has one to work on while the reading thread fills the next.
    const std::size_t batches = std::size_t(keying + m_shardCount + 2);
    for (std::size_t i = 0; i < batches; ++i) {
        auto batch = std::make_unique<Batch>();
        batch->byShard.resize(std::size_t(m_shardCount));
        m_free.push_back(batch.get());
        m_batches.push_back(std::move(batch));
    }
    m_ready.assign(batches, nullptr);
    m_batch = m_free.back();
    m_free.pop_back();
    m_batch->items.reserve(2 * kBatchItems);
    try {
        for (int i = 0; i < keying; ++i)
            m_threads.emplace_back([this] { keyBatches(); });
        for (int shard = 0; shard < m_shardCount; ++shard)
            m_threads.emplace_back([this, shard] { compareBatches(shard); });
    } catch (...) {
        // The threads already started end at once: nothing was handed over.
        m_batch->items.clear();
        finish();
        throw;
    }
}

NameComparison::~NameComparison()
{
    finish();
}

void NameComparison::record(std::string_view record)
{
    // A record is at most a record buffer long, far below 65536 bytes.
    m_batch->items.push_back({std::uint32_t(m_batch->bytes.size()), std::uint16_t(record.size()), 0});
    m_batch->bytes += record;
    if (m_batch->items.size() >= 2 * kBatchItems)
        handOver();
}

void NameComparison::line(long long number, unsigned kinds)
{
    std::vector<Item> &items = m_batch->items;
    if (items.empty() || items.back().lineEnds != 0)
        items.push_back({std::uint32_t(m_batch->bytes.size()), 0, 0});
    items.back().lineEnds = std::uint16_t(kEndsLine | kinds);
    // Lines end numbered one after another: the first is enough.
    if (m_batch->firstLine == 0)
        m_batch->firstLine = number;
    if (items.size() >= kBatchItems)
        handOver();
}

void NameComparison::submit(Batch *batch)
{
    {
        const std::lock_guard lock(m_mutex);
        batch->sequence = m_handedOver++;
        m_toKey.push_back(batch);
    }
    m_toKeyChanged.notify_one();
}

void NameComparison::handOver()
{
    submit(m_batch);
    std::unique_lock lock(m_mutex);
    m_freeChanged.wait(lock, [this] { return !m_free.empty(); });
    m_batch = m_free.back();
    m_free.pop_back();
    m_batch->items.reserve(2 * kBatchItems);
}

void NameComparison::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_batch->items.empty())
        submit(m_batch);
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_toKeyChanged.notify_all();
    m_readyChanged.notify_all();
    // Each thread ends once every batch it takes part in is done.
    m_threads.clear();
}

void NameComparison::keyBatches()
{
    for (;;) {
        Batch *batch = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_toKeyChanged.wait(lock, [this] { return m_closed || !m_toKey.empty(); });
            if (m_toKey.empty())
                return;
            batch = m_toKey.front();
            m_toKey.pop_front();
        }
        makeKeys(*batch);
        {
            const std::lock_guard lock(m_mutex);
            m_ready[std::size_t(batch->sequence) % m_ready.size()] = batch;
        }
        m_readyChanged.notify_all();
    }
}

void NameComparison::compareBatches(int shard)
{
    for (long long sequence = 0;; ++sequence) {
        Batch *batch = nullptr;
        {
            std::unique_lock lock(m_mutex);
            Batch *const &slot = m_ready[std::size_t(sequence) % m_ready.size()];
            m_readyChanged.wait(lock, [&] {
                return (slot && slot->sequence == sequence) || (m_closed && sequence >= m_handedOver);
            });
            if (!slot || slot->sequence != sequence)
                return;
            batch = slot;
        }
        compare(*batch, shard);
        // The last shard done with a batch notes it: a batch is noted only
        // after each shard is done with it, and each goes in file order, so
        // the batches are noted in file order too.
        if (batch->shardsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            note(*batch);
            release(batch);
        }
    }
}

void NameComparison::makeKeys(Batch &batch) const
{
    const std::vector<Item> &items = batch.items;
    batch.found.assign(items.size(), 0);
    std::string &keys = batch.keys;
    std::size_t end = 0; // keys holds room past its keys: each is written in place
    std::string_view first;
    std::string_view last;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        if (!m_finder.namesOf(std::string_view(batch.bytes).substr(item.offset, item.size), first, last))
            continue;
        if (keys.size() < end + 1 + NameKey::kMaxSize + NameKey::kSlack)
            keys.resize(std::max(2 * keys.size(), std::size_t(1) << 16));
        std::uint64_t hash;
        const std::size_t size = NameKey::write(keys.data() + end + 1, first, last, hash);
        keys[end] = char(size);
        batch.keyed.push_back({std::uint32_t(i), std::uint32_t(end), hash});
        end += 1 + size;
    }
    const std::vector<Candidate> &keyed = batch.keyed;
    const NameIndex *table = m_finder.table();
    const std::uint64_t shards = std::uint64_t(m_shardCount);
    auto toShard = [&](const Candidate &c) {
        // The hash's lower half picks the shard; the upper half places it within.
        batch.byShard[std::size_t((std::uint64_t(std::uint32_t(c.hash)) * shards) >> 32)].push_back(c);
    };
    if (!table || table->size() == 0) {
        for (const Candidate &c : keyed)
            toShard(c);
    } else {
        // The memory is asked ahead for what the look-ups will read.
        for (std::size_t i = 0; i < std::min(keyed.size(), kSlotsAhead); ++i)
            table->prefetchSlot(keyed[i].hash);
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            if (i + kSlotsAhead < keyed.size())
                table->prefetchSlot(keyed[i + kSlotsAhead].hash);
            if (i + kEntryAhead < keyed.size())
                table->prefetchEntry(keyed[i + kEntryAhead].hash);
            const Candidate &c = keyed[i];
            if (table->contains(keyIn(batch.keys, c.key), c.hash))
                batch.found[c.item] = kInTable;
            else
                toShard(c);
        }
    }
    batch.shardsLeft.store(m_shardCount, std::memory_order_relaxed);
}

void NameComparison::compare(Batch &batch, int shard)
{
    NameIndex &names = m_names[std::size_t(shard)];
    const std::vector<Candidate> &mine = batch.byShard[std::size_t(shard)];
    for (std::size_t i = 0; i < std::min(mine.size(), kSlotsAhead); ++i)
        names.prefetchSlot(mine[i].hash);
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (i + kSlotsAhead < mine.size())
            names.prefetchSlot(mine[i + kSlotsAhead].hash);
        if (i + kEntryAhead < mine.size())
            names.prefetchEntry(mine[i + kEntryAhead].hash);
        const Candidate &c = mine[i];
        if (!names.add(keyIn(batch.keys, c.key), c.hash))
            batch.found[c.item] = kRepeated;
    }
}

void NameComparison::note(const Batch &batch)
{
    long long line = batch.firstLine;
    for (std::size_t i = 0; i < batch.items.size(); ++i) {
        if (batch.found[i] == kInTable)
            m_openLine |= InTable;
        else if (batch.found[i] == kRepeated)
            m_openLine |= RepeatedInFile;
        if (const unsigned ends = batch.items[i].lineEnds; ends != 0)
            m_tally.note((ends & ~unsigned(kEndsLine)) | std::exchange(m_openLine, 0u), line++);
    }
}

void NameComparison::release(Batch *batch)
{
    const std::size_t slot = std::size_t(batch->sequence) % m_ready.size();
    batch->clear();
    {
        const std::lock_guard lock(m_mutex);
        m_ready[slot] = nullptr;
        m_free.push_back(batch);
    }
    m_freeChanged.notify_one();
}

} // namespace loader
