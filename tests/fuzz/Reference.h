#pragma once

// Plain, slow versions of what the program does with outside bytes, written
// from the rules the program's headers state and not from its code: the
// fuzz targets hold the program to them.

#include <QChar>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ref {

// Windows-1252's characters at 0x80..0x9F; the five it leaves undefined
// stand for the C1 controls of the same value.
inline char16_t toUnicode(unsigned char b)
{
    static constexpr char16_t high[32] = {
        u'€', 0x81, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x8D, u'Ž', 0x8F,
        0x90, u'‘', u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x9D, u'ž', u'Ÿ',
    };
    return b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b);
}

// The byte of a code point, or -1 when Windows-1252 has none.
inline int fromUnicode(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return int(cp);
    for (int b = 0x80; b < 0xA0; ++b) {
        if (toUnicode(static_cast<unsigned char>(b)) == cp)
            return b;
    }
    return -1;
}

// The length of the well-formed UTF-8 sequence at s[i] (RFC 3629: no
// overlong form, no surrogate, nothing past U+10FFFF), or 0.
inline int sequenceAt(std::string_view s, std::size_t i, char32_t *cp = nullptr)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    int len;
    char32_t value;
    if (b < 0x80) {
        len = 1;
        value = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        value = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        value = b & 0x07;
    } else {
        return 0;
    }
    if (i + std::size_t(len) > s.size())
        return 0;
    for (int k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    if (cp)
        *cp = value;
    return len;
}

inline bool validUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const int len = sequenceAt(s, i);
        if (len == 0)
            return false;
        i += std::size_t(len);
    }
    return true;
}

// UTF-8 to Windows-1252: each well-formed character as its byte ("?" for one
// the code page lacks), each byte that starts none taken as it is.
inline std::string toCp1252(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const int len = sequenceAt(s, i, &cp);
        if (len == 0) {
            out.push_back(s[i++]);
            continue;
        }
        const int b = fromUnicode(cp);
        out.push_back(b < 0 ? '?' : char(b));
        i += std::size_t(len);
    }
    return out;
}

// Windows-1252 to UTF-8, character by character.
inline std::string toUtf8(std::string_view s)
{
    std::string out;
    for (const char c : s) {
        const char16_t u = toUnicode(static_cast<unsigned char>(c));
        if (u < 0x80) {
            out.push_back(char(u));
        } else if (u < 0x800) {
            out.push_back(char(0xC0 | (u >> 6)));
            out.push_back(char(0x80 | (u & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (u >> 12)));
            out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(char(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// The upper case of a byte within the code page: Unicode's, where the code
// page holds it.
inline unsigned char upper(unsigned char b)
{
    const int u = fromUnicode(QChar::toUpper(char32_t(toUnicode(b))));
    return u < 0 ? b : static_cast<unsigned char>(u);
}

inline std::string upperClipped(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    std::string out;
    for (const char c : s)
        out.push_back(char(upper(static_cast<unsigned char>(c))));
    return out;
}

// A line cut at every separator; an empty line has no pieces.
inline std::vector<std::string_view> split(std::string_view line, char separator)
{
    std::vector<std::string_view> pieces;
    if (line.empty())
        return pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == separator) {
            pieces.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

// A text's numeric value as a field of [low, high] takes it: blanks (and
// the other white space) skipped, a sign, the digits after it; none is 0;
// beyond the range the nearest end of it.
inline std::int64_t number(std::string_view t, std::int64_t low, std::int64_t high)
{
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    // Past 2^40 every value is beyond any field's range.
    std::int64_t v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        v = v > (std::int64_t(1) << 40) ? v : v * 10 + (t[i] - '0');
    v = negative ? -v : v;
    return v < low ? low : v > high ? high : v;
}

struct Line {
    std::string bytes;
    std::size_t end; // offset after its line break
};

// The lines of a file cut at CR LF, LF and a lone CR; bytes after the last
// break make a last line.
inline std::vector<Line> lines(std::string_view file)
{
    std::vector<Line> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i] != '\n' && file[i] != '\r')
            continue;
        std::size_t end = i + 1;
        if (file[i] == '\r' && end < file.size() && file[end] == '\n')
            ++end;
        out.push_back({std::string(file.substr(start, i - start)), end});
        start = end;
        i = end - 1;
    }
    if (start < file.size())
        out.push_back({std::string(file.substr(start)), file.size()});
    return out;
}

// The records a text file is read as: its lines, UTF-8 converted when the
// whole file is valid UTF-8 (a byte-order mark dropped), each cut into pieces
// of recordSize; an empty line is one empty record.
struct Record {
    std::string text;
    bool continues; // carries on the line of the record before
};
// A file may be given as the bytes after a first line of ASCII (atStart
// false), which neither changes whether it is UTF-8 nor has a mark.
inline std::vector<Record> records(std::string_view file, std::size_t recordSize, bool atStart = true)
{
    const bool utf8 = validUtf8(file);
    if (atStart && utf8 && file.substr(0, 3) == "\xEF\xBB\xBF")
        file.remove_prefix(3);
    std::vector<Record> out;
    for (const Line &line : lines(file)) {
        const std::string converted = utf8 ? toCp1252(line.bytes) : line.bytes;
        std::size_t at = 0;
        do {
            out.push_back({converted.substr(at, recordSize), at > 0});
            at += recordSize;
        } while (at < converted.size());
    }
    return out;
}

} // namespace ref
