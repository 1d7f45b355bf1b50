#include "loader/DuplicateNames.h"

#include "core/Dictionary.h"
#include "core/Records.h"
#include "loader/LineCheck.h"
#include "loader/LineSplit.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/TableChanges.h"
#include "platform/runtime/Cp1252NoCase.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace loader {

namespace {

// The people fields that make a person's name.
constexpr std::int16_t kFirstNameField = 2;
constexpr std::int16_t kLastNameField = 3;
// Between the two names' keys, a byte that no key holds.
constexpr char kBetweenNames = '\0';
// An entry: its length, then the key.
constexpr std::size_t kEntryHead = 2;

std::uint32_t upperHalf(std::uint64_t hash)
{
    return std::uint32_t(hash >> 32);
}

std::size_t textWidth(std::int16_t field)
{
    return std::size_t(Dct::people().fields[std::size_t(field - 1)].size);
}

} // namespace

void NameIndex::makeKey(std::string &key, std::string_view first, std::string_view last)
{
    key.clear();
    cp1252::appendNoCaseSortKey(key, first.data(), first.size());
    key.push_back(kBetweenNames);
    cp1252::appendNoCaseSortKey(key, last.data(), last.size());
}

std::uint64_t NameIndex::hashOf(std::string_view key)
{
    return std::hash<std::string_view>{}(key);
}

std::string_view NameIndex::keyAt(std::uint32_t offset) const
{
    const char *at = entry(offset);
    const std::size_t length = std::size_t(static_cast<unsigned char>(at[0]))
                             | std::size_t(static_cast<unsigned char>(at[1])) << 8;
    return {at + kEntryHead, length};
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
    std::vector<std::uint64_t> old = std::exchange(m_slots, std::vector<std::uint64_t>(slotCount, 0));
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
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockMask + 1));
    }
    char *to = m_blocks.back().get() + (m_end & kBlockMask);
    to[0] = char(key.size() & 0xFF);
    to[1] = char(key.size() >> 8);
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
    std::string key;
    people = 0;
    table.set(-1);
    drv::Result r;
    while ((r = table.next())) {
        NameIndex::makeKey(key, {record.FIRSTNAME.data, sizeof record.FIRSTNAME.data},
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

bool DuplicateFinder::keyOf(std::string_view record, std::string &key) const
{
    if (m_first < 0 || m_last < 0 || record.empty())
        return false;
    std::string_view first;
    std::string_view last;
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
    NameIndex::makeKey(key, first, last);
    return true;
}

unsigned DuplicateFinder::classifyKey(std::string_view key, std::uint64_t hash)
{
    if (m_table && m_table->contains(key, hash))
        return InTable;
    return m_file.add(key, hash) ? 0u : unsigned(RepeatedInFile);
}

unsigned DuplicateFinder::classify(std::string_view record)
{
    if (!keyOf(record, m_key))
        return 0;
    return classifyKey(m_key, NameIndex::hashOf(m_key));
}

void DuplicateFinder::prefetchSlots(std::uint64_t hash) const
{
    if (m_table)
        m_table->prefetchSlot(hash);
    m_file.prefetchSlot(hash);
}

void DuplicateFinder::prefetchEntry(std::uint64_t hash) const
{
    if (m_table)
        m_table->prefetchEntry(hash);
}

bool mapComparesNames(std::span<const std::int16_t> fields)
{
    return std::find(fields.begin(), fields.end(), kFirstNameField) != fields.end()
        && std::find(fields.begin(), fields.end(), kLastNameField) != fields.end();
}

} // namespace loader
