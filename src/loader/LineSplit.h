#pragma once

#include "core/Records.h"
#include "platform/runtime/NumericText.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TRASPASO_SPLIT_SSE2 1
#else
#define TRASPASO_SPLIT_SSE2 0
#endif

// Cutting one line of a text file into the values of a record. Plain code:
// no widget, no table, no allocation, so a load of a million lines pays only
// for the bytes it looks at.
//
// A line holds values separated by one separator character. A value is
// everything between two separators, blanks included; there is no quoting.
// Two separators in a row, a separator at the start and one at the end each
// give an empty value. An empty line gives no value at all.

namespace loader {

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
} // namespace detail

// How a splitter finds the separators: 16 bytes at a time where the
// processor compares so many at once (SSE2, which every x86-64 has), one
// compare giving a bit for each separator of the block, the bits of the
// first 64 bytes found at once; or one memchr per piece, which every
// platform has.
enum class SplitScan { Memchr, Sse2 };
inline constexpr SplitScan kSplitScan = TRASPASO_SPLIT_SSE2 ? SplitScan::Sse2 : SplitScan::Memchr;

// Hands out the pieces of a line one at a time, from the left. Every piece
// but the last ends before a separator; the last one runs to the end of the
// line. The line must outlive the splitter. Only the line's own bytes are
// read, never one beyond its end. Both scans hand out the same pieces.
template <SplitScan Scan = kSplitScan>
class BasicLineSplitter {
    static_assert(Scan == SplitScan::Memchr || TRASPASO_SPLIT_SSE2, "no SSE2 on this processor");

public:
    BasicLineSplitter(std::string_view line, char separator)
        : m_line(line.data()), m_size(line.size()), m_separator(separator), m_done(line.empty())
    {
#if TRASPASO_SPLIT_SSE2
        if constexpr (Scan == SplitScan::Sse2) {
            if (!m_done)
                m_bits = separatorsOfWindow(0);
        }
#endif
    }

    // No piece is left: the line was empty, or the last piece was taken.
    bool done() const { return m_done; }

    // The next piece; only while !done().
    std::string_view next()
    {
#if TRASPASO_SPLIT_SSE2
        if constexpr (Scan == SplitScan::Sse2) {
            if (m_bits != 0)
                return takeBit();
            return m_window + kWindow < m_size ? nextWindow() : last();
        }
#endif
        const char *begin = m_line + m_start;
        const auto *found = static_cast<const char *>(std::memchr(begin, m_separator, m_size - m_start));
        return found ? take(std::size_t(found - m_line)) : last();
    }

private:
    // The piece up to the separator at `at`; the next one starts after it.
    std::string_view take(std::size_t at)
    {
        const std::string_view piece(m_line + m_start, at - m_start);
        m_start = at + 1;
        return piece;
    }
    std::string_view last()
    {
        m_done = true;
        const std::string_view piece(m_line + m_start, m_size - m_start);
        m_start = m_size;
        return piece;
    }

#if TRASPASO_SPLIT_SSE2
    std::string_view takeBit()
    {
        const std::size_t at = m_window + std::size_t(std::countr_zero(m_bits));
        m_bits &= m_bits - 1;
        return take(at);
    }

    // A line longer than a window: the windows after it, as far as the next
    // separator. Inline: called apart, it kept the splitter out of registers.
    std::string_view nextWindow()
    {
        for (m_window += kWindow; m_window < m_size; m_window += kWindow) {
            m_bits = separatorsOfWindow(m_window);
            if (m_bits != 0)
                return takeBit();
        }
        return last();
    }

    static constexpr std::size_t kBlock = 16;
    // Most lines fit in one window: their pieces all come from the bits found at the start.
    static constexpr std::size_t kWindow = 64;

    // A bit for each separator among the 16 bytes from `at` on.
    std::uint64_t separatorsOfBlock(const char *at, __m128i wanted) const
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        return std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    }

    // A bit for each separator among the line's bytes from `from` on, up to 64 of them.
    std::uint64_t separatorsOfWindow(std::size_t from) const
    {
        const __m128i wanted = _mm_set1_epi8(m_separator);
        if (m_size < kBlock)
            return separatorsOfShortLine(wanted);
        std::uint64_t bits = 0;
        std::size_t at = 0;
        for (; at < kWindow && from + at + kBlock <= m_size; at += kBlock)
            bits |= separatorsOfBlock(m_line + from + at, wanted) << at;
        if (at < kWindow && from + at < m_size) {
            // The line's last 16 bytes, and only the bits of those not seen yet.
            const std::size_t seen = from + at + kBlock - m_size;
            bits |= (separatorsOfBlock(m_line + m_size - kBlock, wanted) >> seen) << at;
        }
        return bits;
    }

    // A line shorter than a block, read as two halves that may overlap (a
    // copy of it to a block of its own would make the processor wait for
    // the copy to land before the compare): the first half's bits stand
    // where they are, the second half's are moved to where its bytes lie.
    std::uint64_t separatorsOfShortLine(__m128i wanted) const
    {
        const auto bits = [&](std::uint64_t low, std::uint64_t high) {
            const __m128i halves = _mm_set_epi64x(std::int64_t(high), std::int64_t(low));
            return std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(halves, wanted))));
        };
        if (m_size >= 8) {
            std::uint64_t low, high;
            std::memcpy(&low, m_line, 8);
            std::memcpy(&high, m_line + m_size - 8, 8);
            const std::uint64_t b = bits(low, high);
            return (b & 0xFFu) | ((b >> 8) << (m_size - 8));
        }
        if (m_size >= 4) {
            std::uint32_t low, high;
            std::memcpy(&low, m_line, 4);
            std::memcpy(&high, m_line + m_size - 4, 4);
            const std::uint64_t b = bits(low | std::uint64_t(high) << 32, 0);
            return (b & 0xFu) | (((b >> 4) & 0xFu) << (m_size - 4));
        }
        const std::size_t middle = m_size / 2;
        return std::uint64_t(m_line[0] == m_separator) | std::uint64_t(m_line[middle] == m_separator) << middle
            | std::uint64_t(m_line[m_size - 1] == m_separator) << (m_size - 1);
    }

#endif
    std::size_t m_window = 0; // where the window of m_bits starts
    std::uint64_t m_bits = 0; // its separators not handed out yet
    const char *m_line;
    std::size_t m_size;
    std::size_t m_start = 0; // of the next piece
    char m_separator;
    bool m_done;
};

using LineSplitter = BasicLineSplitter<>;

// Gives the pieces of `line` to the map rows in turn: row i (in the span's
// order, which is the map's order) receives piece i through
// onPiece(fieldOfRow[i], piece). Rows beyond the last piece receive nothing;
// pieces beyond the last row are ignored, so the last row gets only its own
// piece, never the rest of the line. A field number is passed on as it
// stands, valid or not: the receiver decides what it names.
template <SplitScan Scan = kSplitScan, typename OnPiece>
void splitLine(std::string_view line, char separator, std::span<const std::int16_t> fieldOfRow, OnPiece &&onPiece)
{
    BasicLineSplitter<Scan> pieces(line, separator);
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
    // The people's fields inline, for a load of many lines; any other by reflection.
    switch (field) {
    case 1:
        record.ID = std::int32_t(std::clamp<std::int64_t>(rt::numericValue(piece),
                                                          std::numeric_limits<std::int32_t>::min(),
                                                          std::numeric_limits<std::int32_t>::max()));
        return true;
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
// The same with the scan chosen: both give the same record.
template <SplitScan Scan>
void splitAndAssignBy(PEO::RECORD &record, std::string_view line, char separator,
                      std::span<const std::int16_t> fieldOfRow);

} // namespace loader
