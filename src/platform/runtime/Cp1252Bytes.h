#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Windows-1252, the code page of every text the records hold, on plain bytes
// and without Qt: what the SQLite collation extension is built from too. The
// five bytes that the code page leaves undefined map to the C1 controls of
// the same value, so that all 256 byte values survive a round trip.
namespace cp1252 {

char16_t toUnicode(unsigned char byte);
// '?' for a character that the code page cannot hold.
unsigned char fromUnicode(char16_t ch);

// Upper case within the code page ("ñ" -> "Ñ", "é" -> "É", "ÿ" -> "Ÿ").
unsigned char upper(unsigned char byte);

// Straight between UTF-8 and Windows-1252 bytes, for the table driver.
void appendUtf8(std::string &out, const char *bytes, std::size_t size);
// Decodes UTF-8 into at most capacity bytes; returns the number written.
// Invalid UTF-8 is taken byte by byte.
std::size_t fromUtf8(std::string_view utf8, char *out, std::size_t capacity);

// The length of the well-formed UTF-8 sequence at p, 0 when none starts
// there (RFC 3629: no overlong form, no surrogate, nothing past U+10FFFF),
// with its code point in cp.
inline int wellFormedLength(const unsigned char *p, const unsigned char *end, char32_t &cp)
{
    const unsigned char b = *p;
    int len = 0;
    if ((b & 0xE0) == 0xC0) {
        cp = b & 0x1F;
        len = 2;
    } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0F;
        len = 3;
    } else if ((b & 0xF8) == 0xF0) {
        cp = b & 0x07;
        len = 4;
    }
    if (len == 0 || end - p < len)
        return 0;
    for (int k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// The one UTF-8 decoder of the program, used by FromUtf8 and the collation:
// the character at p as its Windows-1252 byte ('?' for one the code page
// cannot hold), p moved past it. A byte that starts no whole, well-formed
// sequence is taken as it is, alone. Inline: an index build decodes with it
// millions of times.
inline unsigned char nextFromUtf8(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char b = *p;
    if (b < 0x80) {
        ++p;
        return b;
    }
    char32_t cp = 0;
    const int len = wellFormedLength(p, end, cp);
    if (len == 0) {
        ++p;
        return b;
    }
    p += len;
    return cp > 0xFFFF ? '?' : fromUnicode(static_cast<char16_t>(cp));
}

// True when the bytes are well-formed UTF-8 (with or without a byte-order mark).
bool isValidUtf8(const char *bytes, std::size_t size);

} // namespace cp1252
