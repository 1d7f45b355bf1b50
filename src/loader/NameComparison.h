#pragma once

#include "loader/DuplicateNames.h"
#include "loader/LineCheck.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace loader {

// How many threads compare a check's names: those that make the records'
// keys and look them up in the table's names, which any of them can do for
// any batch; and those that hold the file's names, each the names whose
// hash falls to it, so that equal names always meet on the same thread.
struct ComparisonThreads {
    int keying = 1;
    int shards = 1;
    // As many as the processor has room for beside the reading thread.
    static ComparisonThreads forThisMachine();
};

// A check's lines compared by name on threads of their own while the file
// is read: the reading thread hands the records and the lines' other kinds
// over in batches, in file order. The keying threads take the batches in
// any order; each shard then goes through them in file order, and whichever
// is the last to be done with a batch notes its lines, with what their
// records were found to be, in the tally: the tally is the one a single
// thread would have made.
class NameComparison {
public:
    NameComparison(DuplicateFinder &finder, KindTally &tally,
                   ComparisonThreads threads = ComparisonThreads::forThisMachine());
    // Waits for every line handed over to be noted.
    ~NameComparison();
    NameComparison(const NameComparison &) = delete;
    NameComparison &operator=(const NameComparison &) = delete;

    // The reading thread's calls, in file order.
    void record(std::string_view record);
    void line(long long number, unsigned kinds);
    // Every line handed over is noted once this returns.
    void finish();

private:
    // A record, its bytes in `bytes`; the last of its line carries the
    // line's kinds, and a line handed over after its records carries an
    // empty record, which is never compared.
    struct Item {
        std::uint32_t offset;
        std::uint16_t size;
        std::uint16_t lineEnds; // kEndsLine | the line's kinds, or 0
    };
    static constexpr std::uint16_t kEndsLine = 0x8000;
    // A record's key not found in the table's names, for its shard.
    struct Candidate {
        std::uint32_t item;
        std::uint32_t key; // where its length and bytes begin in `keys`
        std::uint64_t hash;
    };
    struct Batch {
        long long sequence = 0;
        long long firstLine = 0; // the number of the first line that ends in it
        std::vector<Item> items;
        std::string bytes;
        // Made by a keying thread: what each record was found to be so far,
        // and the keys the shards still have to look for.
        std::vector<std::uint8_t> found; // kInTable, kRepeated or 0
        std::string keys;
        std::vector<Candidate> keyed;
        std::vector<std::vector<Candidate>> byShard;
        std::atomic<int> shardsLeft{0};
        void clear();
    };

    void submit(Batch *batch);
    void handOver();
    void keyBatches();
    void compareBatches(int shard);
    void makeKeys(Batch &batch) const;
    void compare(Batch &batch, int shard);
    void note(const Batch &batch);
    void release(Batch *batch);

    DuplicateFinder &m_finder;
    KindTally &m_tally;
    const int m_shardCount;
    unsigned m_openLine = 0; // what the records of the line not yet ended were found to be
    std::vector<NameIndex> m_names; // the file's names not in the table, one index per shard

    std::vector<std::unique_ptr<Batch>> m_batches;
    Batch *m_batch = nullptr; // the one the reading thread fills
    long long m_handedOver = 0;

    std::mutex m_mutex;
    std::condition_variable m_toKeyChanged;
    std::condition_variable m_readyChanged;
    std::condition_variable m_freeChanged;
    std::vector<Batch *> m_free;
    std::deque<Batch *> m_toKey;
    std::vector<Batch *> m_ready; // keyed, by sequence modulo the number of batches
    bool m_closed = false;

    std::vector<std::jthread> m_threads;
    bool m_finished = false;
};

} // namespace loader
