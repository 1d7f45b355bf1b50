/*
 * Maps single bytes to and from Unicode, with a table for 0x80..0x9F, and upper-cases them through
 * a table built at compile time. The functions on whole texts build on these mappings and on the
 * header's UTF-8 decoding, and use hasHighBit to pass over ASCII eight bytes at a time.
 */
#include "platform/runtime/Cp1252Bytes.h"

#include <cstdint>
#include <cstring>

#include <array>

namespace cp1252 {

namespace {

// 0x80..0x9F, eight a line; undefined positions keep their own value.
// clang-format off
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

struct UpperTable {
    std::array<unsigned char, 256> map{};
    constexpr UpperTable()
    {
        for (int i = 0; i < 256; ++i)
            map[i] = static_cast<unsigned char>(i);
        for (int i = 'a'; i <= 'z'; ++i)
            map[i] = static_cast<unsigned char>(i - 32);
        // These letters lie 32 above their capitals. 0xF7 is the division sign and would turn into
        // the multiplication sign, 0xD7.
        for (int i = 0xE0; i <= 0xFE; ++i) {
            if (i != 0xF7)
                map[i] = static_cast<unsigned char>(i - 32);
        }
        map[0x9A] = 0x8A; // š
        map[0x9C] = 0x8C; // œ
        map[0x9E] = 0x8E; // ž
        map[0xFF] = 0x9F; // ÿ
    }
};
constexpr UpperTable kUpper;

// Whether any of the eight bytes at p is beyond ASCII.
inline bool hasHighBit(const unsigned char *p)
{
    // memcpy allows any alignment, but eight bytes must be readable at p. The mask tests every
    // byte's top bit, so byte order does not matter.
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return (word & 0x8080808080808080ULL) != 0;
}

} // namespace

char16_t toUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return byte;
}

unsigned char fromUnicode(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<unsigned char>(ch);
    // Of U+0080..U+009F only the five undefined positions are found here; U+0085, for one, gives
    // '?'.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == ch)
            return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

unsigned char upper(unsigned char byte)
{
    return kUpper.map[byte];
}

void appendUtf8(std::string &out, const char *bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        // A run of ASCII goes over as it is, in one piece, found eight bytes at a time.
        std::size_t run = i;
        while (size - run >= 8 && !hasHighBit(reinterpret_cast<const unsigned char *>(bytes) + run))
            run += 8;
        while (run < size && static_cast<unsigned char>(bytes[run]) < 0x80)
            ++run;
        if (run > i) {
            out.append(bytes + i, run - i);
            i = run;
            if (i == size)
                break;
        }
        const auto b = static_cast<unsigned char>(bytes[i]);
        const char16_t u = toUnicode(b);
        // ASCII was consumed above, so two bytes are the least: 0xE9 becomes C3 A9, while 0x80 is
        // U+20AC and becomes E2 82 AC.
        if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
}

// Each step writes one byte for at least one byte read, so a capacity of utf8.size() always
// suffices. No terminator is written.
std::size_t fromUtf8(std::string_view utf8, char *out, std::size_t capacity)
{
    std::size_t n = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const unsigned char *const end = p + utf8.size();
    while (p < end && n < capacity) {
        // Runs of ASCII, most of any text, eight bytes at a time.
        while (end - p >= 8 && capacity - n >= 8 && !hasHighBit(p)) {
            std::memcpy(out + n, p, 8);
            p += 8;
            n += 8;
        }
        // The block loop may have used up the input or the room, and nextFromUtf8 reads at p
        // without checking.
        if (p == end || n == capacity)
            break;
        out[n++] = static_cast<char>(nextFromUtf8(p, end));
    }
    return n;
}

bool isValidUtf8(const char *bytes, std::size_t size)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    std::size_t i = 0;
    while (i < size) {
        while (i + 8 <= size && !hasHighBit(s + i))
            i += 8;
        if (i == size)
            break;
        // Steps singly through ASCII in a block that also holds other bytes, or in the last few
        // bytes.
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = wellFormedLength(s + i, s + size, cp);
        if (len == 0)
            return false;
        i += std::size_t(len);
    }
    return true;
}

} // namespace cp1252
