#pragma once

#include "core/Records.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

// Cutting one line of a text file into the values of a record. Plain code:
// no widget, no table, no allocation, so a load of a million lines pays only
// for the bytes it looks at.
//
// A line holds values separated by one separator character. A value is
// everything between two separators, blanks included; there is no quoting.
// Two separators in a row, a separator at the start and one at the end each
// give an empty value. An empty line gives no value at all.

namespace loader {

// Hands out the pieces of a line one at a time, from the left. Every piece
// but the last ends before a separator; the last one runs to the end of the
// line. The line must outlive the splitter.
class LineSplitter {
public:
    LineSplitter(std::string_view line, char separator) : m_line(line), m_separator(separator), m_done(line.empty()) { }

    // No piece is left: the line was empty, or the last piece was taken.
    bool done() const { return m_done; }

    // The next piece; only while !done().
    std::string_view next()
    {
        const char *begin = m_line.data() + m_start;
        const char *end = m_line.data() + m_line.size();
        const auto *found = static_cast<const char *>(std::memchr(begin, m_separator, std::size_t(end - begin)));
        if (!found) {
            m_done = true;
            m_start = m_line.size();
            return {begin, std::size_t(end - begin)};
        }
        const std::size_t length = std::size_t(found - begin);
        m_start += length + 1;
        return {begin, length};
    }

private:
    std::string_view m_line;
    std::size_t m_start = 0;
    char m_separator;
    bool m_done;
};

// Gives the pieces of `line` to the map rows in turn: row i (in the span's
// order, which is the map's order) receives piece i through
// onPiece(fieldOfRow[i], piece). Rows beyond the last piece receive nothing;
// pieces beyond the last row are ignored, so the last row gets only its own
// piece, never the rest of the line. A field number is passed on as it
// stands, valid or not: the receiver decides what it names.
template <typename OnPiece>
void splitLine(std::string_view line, char separator, std::span<const std::int16_t> fieldOfRow, OnPiece &&onPiece)
{
    LineSplitter pieces(line, separator);
    for (const std::int16_t field : fieldOfRow) {
        if (pieces.done())
            return;
        onPiece(int(field), pieces.next());
    }
}

// The line without its trailing blanks, as it is split: a line of blanks is empty.
inline std::string_view clipLine(std::string_view line)
{
    std::size_t n = line.size();
    while (n > 0 && line[n - 1] == ' ')
        --n;
    return line.substr(0, n);
}

namespace detail {
// memcpy for the few bytes of a field: two fixed-size copies that may
// overlap, which the compiler turns into plain loads and stores.
inline void copyShort(char *to, const char *from, std::size_t n)
{
    if (n >= 16) {
        if (n > 32) {
            std::memcpy(to, from, n);
            return;
        }
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// A text field takes the piece cut to its width, blanks after it.
template <int N>
inline void assignText(rt::String<N> &field, std::string_view piece)
{
    std::memset(field.data, ' ', N);
    const std::size_t n = piece.size() < std::size_t(N) ? piece.size() : std::size_t(N);
    copyShort(field.data, piece.data(), n);
}
// Any field through the record's reflection, with the conversion every
// assignment of text to a field makes.
bool assignByNumber(PEO::RECORD &record, int field, std::string_view piece);
} // namespace detail

// Writes one piece into field `field` (1 ID, 2 FIRSTNAME, 3 LASTNAME,
// 4 GENDER) of a people record, converted as text is converted to the
// field's type: a text field takes the piece cut to its width or filled with
// blanks; the identifier takes the piece's numeric value (leading blanks
// skipped, an optional sign and the digits that follow, "12abc" giving 12;
// a piece without digits gives 0; a number beyond its range the nearest it
// can hold). A number outside 1 to 4 names no field: the piece is dropped
// and false returned.
inline bool assignPiece(PEO::RECORD &record, int field, std::string_view piece)
{
    // The text fields inline, for a load of many lines; the rest by reflection.
    switch (field) {
    case 2:
        detail::assignText(record.FIRSTNAME, piece);
        return true;
    case 3:
        detail::assignText(record.LASTNAME, piece);
        return true;
    case 4:
        detail::assignText(record.GENDER, piece);
        return true;
    default:
        return detail::assignByNumber(record, field, piece);
    }
}

// SplitLine with AssignPiece: the line's pieces written into the record
// along the map rows' field numbers. Fields that no piece reaches keep their
// values.
void splitAndAssign(PEO::RECORD &record, std::string_view line, char separator,
                    std::span<const std::int16_t> fieldOfRow);

} // namespace loader
