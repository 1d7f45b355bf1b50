#pragma once

#include "platform/drivers/DriverTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace drv {
class KeyedFile;
class TableChanges;
} // namespace drv

// Lines whose person is already in the table, or already earlier in the
// file: people are the same when their first and last names are, compared
// as the case-insensitive keys compare ("PÉREZ" = "Pérez", "Perez" <>
// "Pérez", trailing blanks aside).
namespace loader {

// A person's first and last name as the index compares them: each name's
// Windows-1252 upper case, trailing blanks dropped, the first one's length
// ahead (two names are equal exactly when their keys are, as the
// case-insensitive keys compare), with its hash. Made eight bytes at a
// time, each word hashed as it is made: no allocation, no byte read twice.
struct NameKey {
    // The longest name a key holds: a longer one is compared by its start.
    static constexpr std::size_t kMaxName = 64;
    static constexpr std::size_t kMaxSize = 1 + 2 * kMaxName;
    // What write() may touch past the key's end.
    static constexpr std::size_t kSlack = 8;

    void make(std::string_view first, std::string_view last);
    std::string_view view() const { return {bytes, size}; }
    // The key at `out`, which has room for kMaxSize + kSlack bytes; returns its size.
    static std::size_t write(char *out, std::string_view first, std::string_view last, std::uint64_t &hash);

    std::uint64_t hash = 0;
    std::uint32_t size = 0;
    char bytes[kMaxSize + kSlack];
};

// Memory for an index's large arrays: where the system lends them, in its
// large pages, so that look-ups all over tens of megabytes do not each miss
// the processor's cache of page addresses.
void *allocateLarge(std::size_t bytes);
void freeLarge(void *memory, std::size_t bytes);

template <typename T>
struct LargePages {
    using value_type = T;
    LargePages() = default;
    template <typename U>
    LargePages(const LargePages<U> &) { }
    T *allocate(std::size_t n) { return static_cast<T *>(allocateLarge(n * sizeof(T))); }
    void deallocate(T *memory, std::size_t n) { freeLarge(memory, n * sizeof(T)); }
    friend bool operator==(const LargePages &, const LargePages &) { return true; }
};

// A set of names, each held once as its key, side by side in one block: a
// million names cost a few tens of bytes each, and a name seen again costs
// nothing. Keys of at most 255 bytes (names' keys are far shorter).
class NameIndex {
public:
    NameIndex() = default;
    NameIndex(NameIndex &&) noexcept = default;
    NameIndex &operator=(NameIndex &&) noexcept = default;

    bool contains(const NameKey &key) const { return contains(key.view(), key.hash); }
    bool contains(std::string_view key, std::uint64_t hash) const;
    // Adds the key; false when an equal one was there already.
    bool add(const NameKey &key) { return add(key.view(), key.hash); }
    bool add(std::string_view key, std::uint64_t hash);
    // Asks the memory for where a look-up of the hash goes first (its slot),
    // and then for the entry that slot names: a batch of look-ups that asks
    // ahead waits for the memory once rather than once each.
    void prefetchSlot(std::uint64_t hash) const;
    void prefetchEntry(std::uint64_t hash) const;

    // Room for this many names without growing.
    void reserve(std::size_t names);
    std::size_t size() const { return m_count; }
    // What the index holds in memory, in bytes.
    std::size_t memoryBytes() const;

private:
    void rehash(std::size_t slotCount);
    std::size_t slotOf(std::string_view key, std::uint32_t hash) const;
    const char *entry(std::uint32_t offset) const { return m_blocks[offset >> kBlockBits].get() + (offset & kBlockMask); }
    std::string_view keyAt(std::uint32_t offset) const;

    static constexpr unsigned kBlockBits = 21;
    static constexpr std::uint32_t kBlockMask = (1u << kBlockBits) - 1;
    struct FreeBlock {
        void operator()(char *block) const { freeLarge(block, kBlockMask + 1); }
    };
    // Per slot: the upper half of the key's hash (whose low bits place it),
    // then one past the entry's offset; 0 is empty.
    std::vector<std::uint64_t, LargePages<std::uint64_t>> m_slots;
    // The entries, each its length in a byte and its bytes, in blocks that
    // never move.
    std::vector<std::unique_ptr<char[], FreeBlock>> m_blocks;
    std::uint32_t m_end = 0; // where the next entry goes
    std::size_t m_count = 0;
};

// The first and last names of the people table into the index, read through
// the driver in file order from an open handle (whose record buffer they
// pass through); `stop` ends the read early. `people` gets how many were
// read. Returns the failed read's result, or ok at the end of the table.
drv::Result addTableNames(drv::KeyedFile &table, NameIndex &names, std::stop_token stop, long long &people);

// The names of the people table, read through a handle of its own and kept:
// read again only once the table has been written since. Any thread may
// ask; one read runs at a time, and the others wait for it.
class TableNames {
public:
    TableNames();
    ~TableNames();
    TableNames(const TableNames &) = delete;
    TableNames &operator=(const TableNames &) = delete;

    struct Snapshot {
        std::shared_ptr<const NameIndex> names; // empty after a failed or stopped read
        drv::Result read;                       // not ok: the table could not be read
        long long people = 0;
        bool stopped = false;
    };
    // The names as the table holds them now (a missing table has none).
    Snapshot current(std::stop_token stop = {});
    // The names kept, when the table has not been written since they were
    // read: for a load that holds the table's write lock, so that nothing
    // can change it until the load ends. Empty otherwise.
    std::shared_ptr<const NameIndex> unchanged();

private:
    std::mutex m_mutex;
    std::unique_ptr<drv::TableChanges> m_changes;
    Snapshot m_kept;
    bool m_fresh = false; // m_kept is the table as it is, unless m_changes says otherwise
};

// Sorts the records of a file by the names the map would give them: a
// record whose pieces reach both the first and the last name is compared,
// as the fields would hold them (cut to their width), with the table's
// names and with those of the records before it, which it then joins.
class DuplicateFinder {
public:
    DuplicateFinder(char separator, std::span<const std::int16_t> fields, std::shared_ptr<const NameIndex> table);

    // InTable, RepeatedInFile (LineKind bits) or 0 for one record, trailing blanks removed.
    unsigned classify(std::string_view record);

    // The same in steps, for records compared in batches on other threads:
    // the record's names as the fields would hold them (false when the
    // record does not reach both), their key looked up in the table's names
    // (none when the table could not be read), then, when not there, in the
    // file's names.
    bool namesOf(std::string_view record, std::string_view &first, std::string_view &last) const;
    const NameIndex *table() const { return m_table.get(); }

private:
    char m_separator;
    std::shared_ptr<const NameIndex> m_table;
    NameIndex m_file; // the file's names that the table does not hold
    NameKey m_key;
    int m_first = -1; // the first map row that takes the first name, from 0
    int m_last = -1;
    std::vector<std::int16_t> m_nameRows; // per map row up to the last name row: its name's field, else 0
    std::size_t m_firstWidth = 0;
    std::size_t m_lastWidth = 0;
};

// Whether a map names both names, so that its lines can be compared.
bool mapComparesNames(std::span<const std::int16_t> fields);

} // namespace loader
