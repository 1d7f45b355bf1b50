#include "loader/DuplicateNames.h"

#include "core/Dictionary.h"
#include "core/Records.h"
#include "loader/LineCheck.h"
#include "loader/LineSplit.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/TableChanges.h"
#include "platform/runtime/Cp1252Bytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace loader {

namespace {

// The people fields that make a person's name.
constexpr std::int16_t kFirstNameField = 2;
constexpr std::int16_t kLastNameField = 3;
// An entry: its length, then the key.
constexpr std::size_t kEntryHead = 1;
static_assert(NameKey::kMaxSize <= 255, "an entry's length is one byte");
static_assert(sizeof(PEO::RECORD::FIRSTNAME.data) <= NameKey::kMaxName
                  && sizeof(PEO::RECORD::LASTNAME.data) <= NameKey::kMaxName,
              "a record's names fit in a key");

// The size of the system's large pages on the processors it has them on.
constexpr std::size_t kLargePage = std::size_t(2) << 20;

std::uint32_t upperHalf(std::uint64_t hash)
{
    return std::uint32_t(hash >> 32);
}

std::size_t textWidth(std::int16_t field)
{
    return std::size_t(Dct::people().fields[std::size_t(field - 1)].size);
}

// The upper case of every byte, looked up: keys are made millions of times.
struct UpperBytes {
    std::array<unsigned char, 256> of{};
    UpperBytes()
    {
        for (int i = 0; i < 256; ++i)
            of[std::size_t(i)] = cp1252::upper(static_cast<unsigned char>(i));
    }
};

const UpperBytes &upperBytes()
{
    static const UpperBytes uppers;
    return uppers;
}

std::string_view withoutPadding(std::string_view name)
{
    // A record's names are padded to their width: most of the padding goes eight blanks at a time.
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    std::size_t size = name.size();
    for (std::uint64_t word; size >= 8; size -= 8) {
        std::memcpy(&word, name.data() + size - 8, 8);
        if (word != kBlanks)
            break;
    }
    while (size > 0 && name[size - 1] == ' ')
        --size;
    return name.substr(0, std::min(size, NameKey::kMaxName));
}

constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x80 * kEachByte;

// The n bytes at p (sizeof(Half) to twice that) from a load of the first
// and a load of the last sizeof(Half) of them, which may overlap.
template <typename Half>
inline std::uint64_t loadHalves(const char *p, std::size_t n)
{
    Half low;
    Half high;
    std::memcpy(&low, p, sizeof low);
    std::memcpy(&high, p + n - sizeof high, sizeof high);
    return low | std::uint64_t(high) << (8 * (n - sizeof high));
}

// The n bytes at p (1 to 8) as a word, in their order, the rest zero: read
// in at most two loads that may overlap, never past p + n.
inline std::uint64_t loadWord(const char *p, std::size_t n)
{
    if (n >= 4)
        return loadHalves<std::uint32_t>(p, n);
    if (n >= 2)
        return loadHalves<std::uint16_t>(p, n);
    return static_cast<unsigned char>(p[0]);
}

// The upper case of a word's eight bytes: letters of ASCII all at once, the
// few bytes above it from the table.
inline std::uint64_t upperWord(std::uint64_t w, const UpperBytes &uppers)
{
    const std::uint64_t seven = w & ~kHighBits;
    // Each byte's high bit: its low seven bits reach 'a', and 'z' + 1.
    const std::uint64_t fromA = seven + (0x80 - 'a') * kEachByte;
    const std::uint64_t pastZ = seven + (0x80 - 'z' - 1) * kEachByte;
    w ^= (fromA & ~pastZ & ~w & kHighBits) >> 2;
    for (std::uint64_t high = w & kHighBits; high != 0; high &= high - 1) {
        const int shift = std::countr_zero(high) - 7;
        const std::uint64_t byte = (w >> shift) & 0xFF;
        w ^= (byte ^ uppers.of[byte]) << shift;
    }
    return w;
}

inline std::uint64_t mixWord(std::uint64_t h, std::uint64_t w)
{
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

// A name's upper case at `out`, eight bytes at a time (up to seven more
// written after it), each word into the hash as it is made.
inline std::uint64_t putName(char *out, std::string_view name, std::uint64_t h, const UpperBytes &uppers)
{
    const char *p = name.data();
    const std::size_t n = name.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        w = upperWord(w, uppers);
        std::memcpy(out + i, &w, 8);
        h = mixWord(h, w);
    }
    if (i < n) {
        const std::uint64_t w = upperWord(loadWord(p + i, n - i), uppers);
        std::memcpy(out + i, &w, 8);
        h = mixWord(h, w);
    }
    return h;
}

} // namespace

std::size_t NameKey::write(char *out, std::string_view first, std::string_view last, std::uint64_t &hash)
{
    static_assert(std::endian::native == std::endian::little, "words are made of bytes in their order");
    const UpperBytes &uppers = upperBytes();
    first = withoutPadding(first);
    last = withoutPadding(last);
    // The first name's length keeps "AB"+"C" apart from "A"+"BC".
    out[0] = char(first.size());
    std::uint64_t h = putName(out + 1, first, 0x9E3779B97F4A7C15ull, uppers);
    h = putName(out + 1 + first.size(), last, h ^ first.size(), uppers);
    // Every bit of the words moves every bit of the hash.
    h ^= last.size() << 8;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    hash = h;
    return 1 + first.size() + last.size();
}

void NameKey::make(std::string_view first, std::string_view last)
{
    size = std::uint32_t(write(bytes, first, last, hash));
}

void *allocateLarge(std::size_t bytes)
{
    if (bytes < kLargePage)
        return ::operator new(bytes);
    const std::size_t whole = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void *memory = std::aligned_alloc(kLargePage, whole);
    if (!memory)
        throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    // Only a wish: without large pages the memory is the same, in small ones.
    madvise(memory, whole, MADV_HUGEPAGE);
#endif
    return memory;
}

void freeLarge(void *memory, std::size_t bytes)
{
    if (bytes < kLargePage)
        ::operator delete(memory);
    else
        std::free(memory);
}

std::string_view NameIndex::keyAt(std::uint32_t offset) const
{
    const char *at = entry(offset);
    return {at + kEntryHead, std::size_t(static_cast<unsigned char>(at[0]))};
}

void NameIndex::prefetchSlot(std::uint64_t hash) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[upperHalf(hash) & (m_slots.size() - 1)]);
}

void NameIndex::prefetchEntry(std::uint64_t hash) const
{
    if (m_slots.empty())
        return;
    const std::uint64_t slot = m_slots[upperHalf(hash) & (m_slots.size() - 1)];
    if (slot != 0 && (slot >> 32) == upperHalf(hash))
        __builtin_prefetch(entry(std::uint32_t(slot) - 1));
}

std::size_t NameIndex::slotOf(std::string_view key, std::uint32_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = m_slots[i];
        if (slot == 0 || ((slot >> 32) == hash && keyAt(std::uint32_t(slot) - 1) == key))
            return i;
    }
}

bool NameIndex::contains(std::string_view key, std::uint64_t hash) const
{
    return m_count > 0 && m_slots[slotOf(key, upperHalf(hash))] != 0;
}

void NameIndex::rehash(std::size_t slotCount)
{
    auto old = std::exchange(m_slots, decltype(m_slots)(slotCount, 0));
    const std::size_t mask = slotCount - 1;
    // A slot keeps the half of the hash that places it: no entry is read.
    for (const std::uint64_t slot : old) {
        if (slot == 0)
            continue;
        std::size_t i = std::size_t(slot >> 32) & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void NameIndex::reserve(std::size_t names)
{
    std::size_t slotCount = 1024;
    while (slotCount < 2 * names)
        slotCount *= 2;
    if (slotCount > m_slots.size())
        rehash(slotCount);
}

bool NameIndex::add(std::string_view key, std::uint64_t hash)
{
    // At most half full, so that a miss ends within a few slots.
    if (2 * (m_count + 1) > m_slots.size())
        rehash(m_slots.empty() ? 1024 : 2 * m_slots.size());
    const std::uint32_t half = upperHalf(hash);
    const std::size_t at = slotOf(key, half);
    if (m_slots[at] != 0)
        return false;
    const std::size_t size = kEntryHead + key.size();
    // An entry never runs over the end of its block.
    if ((m_end >> kBlockBits) >= m_blocks.size() || (m_end & kBlockMask) + size > kBlockMask + 1) {
        m_end = std::uint32_t(m_blocks.size()) << kBlockBits;
        m_blocks.emplace_back(static_cast<char *>(allocateLarge(kBlockMask + 1)));
    }
    char *to = m_blocks.back().get() + (m_end & kBlockMask);
    to[0] = char(key.size());
    std::memcpy(to + kEntryHead, key.data(), key.size());
    m_slots[at] = std::uint64_t(half) << 32 | std::uint64_t(m_end + 1);
    m_end += std::uint32_t(size);
    ++m_count;
    return true;
}

std::size_t NameIndex::memoryBytes() const
{
    return m_slots.capacity() * sizeof(std::uint64_t) + m_blocks.size() * (kBlockMask + 1);
}

drv::Result addTableNames(drv::KeyedFile &table, NameIndex &names, std::stop_token stop, long long &people)
{
    const auto &record = *static_cast<const PEO::RECORD *>(table.record());
    NameKey key;
    people = 0;
    table.set(-1);
    drv::Result r;
    while ((r = table.next())) {
        key.make({record.FIRSTNAME.data, sizeof record.FIRSTNAME.data},
                 {record.LASTNAME.data, sizeof record.LASTNAME.data});
        names.add(key);
        if ((++people & 0xFFF) == 0 && stop.stop_requested())
            return {};
    }
    return r.code == drv::NoMoreRecords ? drv::Result{} : r;
}

TableNames::TableNames() = default;
TableNames::~TableNames() = default;

TableNames::Snapshot TableNames::current(std::stop_token stop)
{
    const std::lock_guard lock(m_mutex);
    if (!m_changes)
        m_changes = std::make_unique<drv::TableChanges>(Dct::people());
    // A look at the change counter resets it: what it says is kept.
    if (m_fresh && !m_changes->changed())
        return m_kept;
    m_fresh = false;
    m_kept = {};
    // Taken as seen before the read, so that a write during it counts as a change after it.
    const bool watched = m_changes->forget();
    auto names = std::make_shared<NameIndex>();
    PEO::RECORD image;
    drv::KeyedSession session;
    drv::KeyedFile table(session, Dct::people(), &image);
    if (drv::Result r = table.open(drv::ReadOnly | drv::DenyNone); !r) {
        // A table not made yet holds nobody; one that cannot be opened is told.
        if (r.code != drv::FileNotFound)
            m_kept.read = r;
        else
            m_kept.names = std::move(names);
        return m_kept;
    }
    // Room for them all at once: a table's names, unlike a file's, can be counted first.
    if (std::int64_t count = 0; table.records(count))
        names->reserve(std::size_t(count));
    m_kept.read = addTableNames(table, *names, stop, m_kept.people);
    if (stop.stop_requested()) {
        Snapshot stopped;
        stopped.stopped = true;
        m_kept = {};
        return stopped;
    }
    if (m_kept.read)
        m_kept.names = std::move(names);
    // Kept only where a later write can be seen.
    m_fresh = m_kept.read && watched;
    return m_kept;
}

std::shared_ptr<const NameIndex> TableNames::unchanged()
{
    const std::lock_guard lock(m_mutex);
    if (!m_fresh || !m_changes)
        return {};
    if (m_changes->changed()) {
        m_fresh = false;
        return {};
    }
    return m_kept.names;
}

DuplicateFinder::DuplicateFinder(char separator, std::span<const std::int16_t> fields,
                                 std::shared_ptr<const NameIndex> table)
    : m_separator(separator), m_table(std::move(table))
{
    for (std::size_t row = 0; row < fields.size(); ++row) {
        if (fields[row] == kFirstNameField && m_first < 0)
            m_first = int(row);
        else if (fields[row] == kLastNameField && m_last < 0)
            m_last = int(row);
        if (fields[row] == kFirstNameField || fields[row] == kLastNameField) {
            m_nameRows.resize(row + 1, 0);
            m_nameRows[row] = fields[row];
        }
    }
    m_firstWidth = textWidth(kFirstNameField);
    m_lastWidth = textWidth(kLastNameField);
}

bool DuplicateFinder::namesOf(std::string_view record, std::string_view &first, std::string_view &last) const
{
    if (m_first < 0 || m_last < 0 || record.empty())
        return false;
    LineSplitter pieces(record, m_separator);
    // A name the map gives twice is the one the split writes last, as the record would store it.
    std::size_t row = 0;
    for (; row < m_nameRows.size() && !pieces.done(); ++row) {
        const std::string_view piece = pieces.next();
        if (m_nameRows[row] == kFirstNameField)
            first = piece.substr(0, m_firstWidth);
        else if (m_nameRows[row] == kLastNameField)
            last = piece.substr(0, m_lastWidth);
    }
    if (row <= std::size_t(std::max(m_first, m_last)))
        return false; // the line does not reach both names
    return true;
}

unsigned DuplicateFinder::classify(std::string_view record)
{
    std::string_view first;
    std::string_view last;
    if (!namesOf(record, first, last))
        return 0;
    m_key.make(first, last);
    if (m_table && m_table->contains(m_key))
        return InTable;
    return m_file.add(m_key) ? 0u : unsigned(RepeatedInFile);
}

bool mapComparesNames(std::span<const std::int16_t> fields)
{
    return std::find(fields.begin(), fields.end(), kFirstNameField) != fields.end()
        && std::find(fields.begin(), fields.end(), kLastNameField) != fields.end();
}

} // namespace loader
