/*
 * Narrows a browse to the records whose field contains the typed text. Changes of the text run
 * through applyFilter(), which rebuilds the needle, the fold table and the first-byte patterns,
 * then sets a filter on the browse, or clears it when the browse holds the whole file and asks
 * shows() itself. shows() finds the field's bytes and contains() searches them, after holdsFirst()
 * has turned away values that cannot match. The needle and tables are derived state: applyFilter()
 * must run after the text, field or case setting changes, before shows() is asked.
 */
#include "platform/framework/lists/FilterLocatorClass.h"

#include "platform/framework/files/FieldRef.h"
#include "platform/framework/lists/BrowseClass.h"
#include "platform/runtime/Cp1252.h"

#include <cstring>

namespace fw {

bool FilterLocatorClass::takeKey(const QString &text)
{
    const QByteArray typed = typedCharacter(text);
    // A full text refuses the key and stays as it was, so the list is not refreshed for nothing.
    if (!browse() || typed.isEmpty() || m_text.size() >= m_maxLength)
        return false;
    m_text += typed;
    applyFilter();
    // A longer text keeps only some of the records shown now.
    browse()->filterChanged(true);
    return true;
}

bool FilterLocatorClass::takeBackspace()
{
    if (!browse() || m_text.isEmpty())
        return false;
    m_text.chop(1);
    applyFilter();
    browse()->filterChanged(false);
    return true;
}

void FilterLocatorClass::setSearchText(const QByteArray &text)
{
    // Text beyond the limit is cut off, not refused. Unlike the key methods, this does not call
    // filterChanged().
    m_text = text.left(m_maxLength);
    applyFilter();
}

void FilterLocatorClass::enter()
{
    applyFilter();
}

void FilterLocatorClass::leave()
{
    // Only the filter goes; m_text stays, so enter() can put the same search back.
    if (browse())
        browse()->setFilter(QString::fromLatin1(kFilterName), {});
}

// The field is searched as it is stored: a STRING with its padding.
bool FilterLocatorClass::shows(const char *record) const
{
    if (m_needle.isEmpty())
        return true;
    // Without a browse or with a field number out of range, a text that is not empty matches no
    // record.
    if (!m_def)
        return false;
    if (m_def->type == drv::FieldType::String)
        return contains(reinterpret_cast<const unsigned char *>(record + m_def->offset), std::size_t(m_def->size));
    const QByteArray value = FieldRef(const_cast<char *>(record), *m_def).text();
    return contains(reinterpret_cast<const unsigned char *>(value.constData()), std::size_t(value.size()));
}

namespace {

// Whether any of the eight bytes of word is the byte repeated in pattern.
bool hasByte(std::uint64_t word, std::uint64_t pattern)
{
    // The XOR turns a matching byte into 0. For it, 0x00 - 0x01 gives 0xFF, and the masks leave
    // 0x80; for 0x41 they leave 0x40 & 0xBE & 0x80 = 0.
    const std::uint64_t x = word ^ pattern;
    return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

} // namespace

// Eight bytes at a time: most values do not hold the first letter at all,
// and a list of a million people is filtered at every key.
bool FilterLocatorClass::holdsFirst(const unsigned char *value, std::size_t size) const
{
    // True means only "maybe": with no pattern, or more bytes than patterns kept, contains() must
    // scan.
    if (m_firstCount == 0 || m_firstCount > 2)
        return true;
    auto test = [this](std::uint64_t word) {
        return hasByte(word, m_first[0]) || (m_firstCount == 2 && hasByte(word, m_first[1]));
    };
    std::size_t i = 0;
    std::uint64_t word = 0;
    for (; i + 8 <= size; i += 8) {
        std::memcpy(&word, value + i, 8);
        if (test(word))
            return true;
    }
    if (i == size)
        return false;
    if (size >= 8) {
        // The last eight bytes overlap those already tested, which avoids reading past the value:
        // for 13 bytes the loop took 0 to 7 and this takes 5 to 12.
        std::memcpy(&word, value + size - 8, 8);
        return test(word);
    }
    for (; i < size; ++i) {
        if (m_fold[value[i]] == static_cast<unsigned char>(m_needle.at(0)))
            return true;
    }
    return false;
}

bool FilterLocatorClass::contains(const unsigned char *value, std::size_t size) const
{
    const auto *needle = reinterpret_cast<const unsigned char *>(m_needle.constData());
    const auto n = std::size_t(m_needle.size());
    // The needle must not be empty, as needle[0] is read below; shows() returns before that case.
    if (n > size || !holdsFirst(value, size))
        return false;
    for (std::size_t i = 0; i + n <= size; ++i) {
        if (m_fold[value[i]] != needle[0])
            continue;
        std::size_t k = 1;
        while (k < n && m_fold[value[i + k]] == needle[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

void FilterLocatorClass::applyFilter()
{
    const bool blind = noCase();
    m_needle = blind ? cp1252::upper(m_text) : m_text;
    // When case counts, each byte folds to itself, so the search needs no second path.
    for (int b = 0; b < 256; ++b)
        m_fold[std::size_t(b)] = blind ? cp1252::upper(static_cast<unsigned char>(b)) : static_cast<unsigned char>(b);
    m_firstCount = 0;
    for (int b = 0; !m_needle.isEmpty() && b < 256; ++b) {
        if (m_fold[std::size_t(b)] != static_cast<unsigned char>(m_needle.at(0)))
            continue;
        // The product repeats the byte: 0x61 becomes 0x6161616161616161. Without case, "A" is
        // reached from 0x41 and 0x61, giving two patterns. Counting goes on past two so that
        // holdsFirst() knows the patterns are incomplete.
        if (m_firstCount < 2)
            m_first[m_firstCount] = 0x0101010101010101ULL * std::uint64_t(b);
        ++m_firstCount;
    }
    BrowseClass *b = browse();
    m_def = nullptr;
    if (!b)
        return;
    const auto &fields = b->file().Table().fields;
    // Field numbers start at 1, the vector at 0.
    if (field() >= 1 && field() <= int(fields.size()))
        m_def = &fields[std::size_t(field() - 1)];
    const QString name = QString::fromLatin1(kFilterName);
    // A list holding every record asks shows() itself, over the rows it holds.
    if (m_text.isEmpty() || b->FileLoaded) {
        b->setFilter(name, {});
        return;
    }
    // The filter keeps this and b, so both must outlive it; the buffer is fetched at each call to
    // see the current record.
    b->setFilter(name, [this, b] { return shows(static_cast<const char *>(b->file().Buffer())); });
}

} // namespace fw
