#pragma once

#include "loader/BatchQueue.h"
#include "loader/DuplicateNames.h"
#include "loader/LineCheck.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace loader {

// A check's lines compared by name on threads of their own while the file
// is read: the reading thread hands the records and the lines' other kinds
// over in batches, in file order; a second thread makes the records' keys,
// and a third compares them and notes each line, with what its records were
// found to be, in the tally, so that the tally is the one a single thread
// would have made.
class NameComparison {
public:
    NameComparison(DuplicateFinder &finder, KindTally &tally);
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
    // A record (its bytes in `bytes`) or a line that ends, with its kinds.
    struct Item {
        long long line; // 0 for a record
        unsigned kinds;
        std::uint32_t offset;
        std::uint32_t size;
    };
    struct Batch {
        std::vector<Item> items;
        std::string bytes;
        // Made by the keying thread: for each item whether it has a key, its
        // hash, and where the keys (side by side in `keys`) end.
        std::vector<char> keyed;
        std::vector<std::uint64_t> hashes;
        std::vector<std::uint32_t> keyEnds;
        std::string keys;
        void clear();
    };
    void handOver();
    void makeKeys(Batch &batch) const;
    void compare(const Batch &batch);

    DuplicateFinder &m_finder;
    KindTally &m_tally;
    Batch m_batch;
    unsigned m_openLine = 0; // what the records of the line not yet ended were found to be
    BatchQueue<Batch> m_read{3};
    BatchQueue<Batch> m_keyed{3};
    BatchQueue<Batch> m_done{16}; // batches back for reuse: never more than are out
    std::jthread m_keying;
    std::jthread m_comparing;
    bool m_finished = false;
};

} // namespace loader
