/*
 * Works out in memory the order that a table's key gives to record images. The constructor turns
 * the key into parts, and holds() and compare() read those fields straight from an image. sort()
 * chooses its way by the key: a single number or text has a path of its own, several fields go
 * through a stable sort over compare(). placeOf() finds the place of one more record by binary
 * search with the same comparison. The parts point into the table definition, which must outlive
 * the object.
 */
#include "platform/framework/lists/KeyOrder.h"

#include "platform/framework/files/FieldRef.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Cp1252NoCase.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>

namespace fw {

namespace {

// The text as the file stores it: a STRING without its padding, a CSTRING
// up to its terminator.
std::string_view storedText(const drv::FieldDef &field, const char *image)
{
    const char *p = image + field.offset;
    if (field.type == drv::FieldType::CString) {
        // The size counts the terminator: a field of 20 holds at most 19 characters, and the
        // search stops there even when no terminator is found.
        const auto limit = std::size_t(field.size > 0 ? field.size - 1 : 0);
        const void *nul = std::memchr(p, 0, limit);
        return {p, nul ? std::size_t(static_cast<const char *>(nul) - p) : limit};
    }
    // Only blanks at the end go: "AB  " becomes "AB", and an all-blank field becomes empty, which
    // is what holds() tests for.
    auto n = std::size_t(field.size);
    while (n > 0 && p[n - 1] == ' ')
        --n;
    return {p, n};
}

std::int64_t numberOf(const drv::FieldDef &field, const char *image)
{
    return FieldRef(const_cast<char *>(image), field).number();
}

// Text without a collation compares as its UTF-8 does: by characters.
int compareCharacters(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Byte order would differ: 0x80 is U+20AC and 0xE9 is U+00E9, so the first byte is lower
        // but its character is higher.
        const char16_t ca = cp1252::toUnicode(static_cast<unsigned char>(a[i]));
        const char16_t cb = cp1252::toUnicode(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text begins the other, the shorter comes first: "Ann" before "Anna".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

KeyOrder::KeyOrder(const drv::TableDef &table, int key) : m_recordSize(table.recordSize)
{
    // File order has no parts: holds() then accepts every record, compare() finds all equal and
    // sort() returns the loaded order.
    if (key < 0)
        return;
    if (key >= int(table.keys.size())) {
        // A key number past the table's last leaves no parts either, so valid() has to be asked to
        // tell this from file order.
        m_valid = false;
        return;
    }
    const drv::KeyDef &k = table.keys[std::size_t(key)];
    m_excludeEmpty = k.excludeEmpty;
    for (int index : k.fields) {
        const drv::FieldDef &f = table.fields[std::size_t(index)];
        m_parts.push_back({&f, drv::isText(f.type), k.noCase && drv::isText(f.type)});
    }
}

bool KeyOrder::holds(const char *image) const
{
    if (!m_excludeEmpty)
        return true;
    // One field with a value is enough to keep the record; a negative number counts as a value.
    for (const Part &p : m_parts) {
        if (p.text ? !storedText(*p.field, image).empty() : numberOf(*p.field, image) != 0)
            return true;
    }
    return false;
}

int KeyOrder::compareParts(const Part &part, const char *a, const char *b) const
{
    if (!part.text) {
        const std::int64_t x = numberOf(*part.field, a), y = numberOf(*part.field, b);
        // Compared, not subtracted: the difference of two 64-bit numbers may overflow.
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    const std::string_view x = storedText(*part.field, a), y = storedText(*part.field, b);
    return part.noCase ? cp1252::compareNoCaseW1252(x.data(), x.size(), y.data(), y.size()) : compareCharacters(x, y);
}

int KeyOrder::compare(const char *a, const char *b) const
{
    for (const Part &p : m_parts) {
        // The first field that differs decides; later fields are not read.
        if (const int c = compareParts(p, a, b); c != 0)
            return c;
    }
    return 0;
}

std::vector<int> KeyOrder::sort(const char *images, int count) const
{
    if (m_parts.size() == 1)
        return m_parts.front().text ? sortByText(images, count) : sortByNumber(images, count);
    // A negative count gives an empty order.
    std::vector<int> order(std::size_t(std::max(count, 0)));
    std::iota(order.begin(), order.end(), 0);
    if (m_parts.empty())
        return order;
    const auto size = std::size_t(m_recordSize);
    // Stability keeps records of equal keys in loaded order, which is position order. The indexes
    // are sorted; the images stay where they are.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        return compare(images + std::size_t(x) * size, images + std::size_t(y) * size) < 0;
    });
    return order;
}

// Numbers given in rising order, as identifiers mostly are, need no sorting at all.
std::vector<int> KeyOrder::sortByNumber(const char *images, int count) const
{
    const auto size = std::size_t(m_recordSize);
    const drv::FieldDef &field = *m_parts.front().field;
    std::vector<std::pair<std::int64_t, int>> keyed(std::size_t(std::max(count, 0)));
    bool sorted = true;
    for (int i = 0; i < count; ++i) {
        // The index beside each number breaks ties, so plain std::sort keeps equal numbers in
        // loaded order: 7, 3, 7 sorts as (3,1), (7,0), (7,2) and gives 1, 0, 2.
        keyed[std::size_t(i)] = {numberOf(field, images + std::size_t(i) * size), i};
        // Equal neighbours still count as sorted.
        if (i > 0 && keyed[std::size_t(i)].first < keyed[std::size_t(i - 1)].first)
            sorted = false;
    }
    if (!sorted)
        std::sort(keyed.begin(), keyed.end());
    std::vector<int> order(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        order[i] = keyed[i].second;
    return order;
}

// Many records share a name: the distinct names are sorted, then the records
// are dealt out to their names in the order they were loaded.
std::vector<int> KeyOrder::sortByText(const char *images, int count) const
{
    const auto size = std::size_t(m_recordSize);
    const Part &part = m_parts.front();
    // The views in names point at this map's keys. Its elements do not move when the table grows,
    // so the views stay valid as long as the map does.
    std::unordered_map<std::string, int> groupOf;
    std::vector<std::string_view> names; // of each group, as equality sees it
    std::vector<int> groups(std::size_t(std::max(count, 0)));
    std::string key;
    for (int i = 0; i < count; ++i) {
        const std::string_view text = storedText(*part.field, images + std::size_t(i) * size);
        key.assign(text);
        // Folding first puts "Smith" and "SMITH" into one group when case does not count.
        if (part.noCase) {
            for (char &c : key)
                c = static_cast<char>(cp1252::upper(static_cast<unsigned char>(c)));
        }
        // A new name takes the next group number, which is also its index in names.
        const auto [it, added] = groupOf.try_emplace(key, int(names.size()));
        if (added)
            names.emplace_back(it->first);
        groups[std::size_t(i)] = it->second;
    }
    std::vector<int> byName(names.size());
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(), [&](int x, int y) {
        const std::string_view a = names[std::size_t(x)], b = names[std::size_t(y)];
        const int c =
            part.noCase ? cp1252::compareNoCaseW1252(a.data(), a.size(), b.data(), b.size()) : compareCharacters(a, b);
        return c < 0;
    });
    // byName gives the group at each rank; this is the reverse, the rank of each group.
    std::vector<int> rank(names.size());
    for (std::size_t r = 0; r < byName.size(); ++r)
        rank[std::size_t(byName[r])] = int(r);
    // Counts go in one slot higher, so that the running sum makes start[r] the number of records
    // with a lower name. For B, A, B the counts 0, 1, 2 sum to 0, 1, 3: A begins at 0 and B at 1.
    std::vector<int> start(names.size() + 1, 0);
    for (int g : groups)
        ++start[std::size_t(rank[std::size_t(g)]) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<int> order(groups.size());
    // Each record takes its name's next free slot. Going up through i keeps loaded order within a
    // name: B, A, B gives 1, 0, 2.
    for (int i = 0; i < count; ++i)
        order[std::size_t(start[std::size_t(rank[std::size_t(groups[std::size_t(i)])])]++)] = i;
    return order;
}

// The images and positions must themselves lie in sorted order, since they are read at mid
// directly and not through the indexes sort() returns.
int KeyOrder::placeOf(const char *images, const drv::RecordPosition *positions, int count, const char *image,
                      drv::RecordPosition position) const
{
    const auto size = std::size_t(m_recordSize);
    int low = 0, high = count;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        int c = compare(images + std::size_t(mid) * size, image);
        // Position settles equal keys, as in the order sort() gives.
        if (c == 0)
            c = positions[mid] < position ? -1 : (positions[mid] > position ? 1 : 0);
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    // This is count when the record goes after all others, and the record's own index when it is
    // already there.
    return low;
}

} // namespace fw
