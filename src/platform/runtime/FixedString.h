/*
 * Holds Windows-1252 text in fixed arrays inside the object, one type padded with blanks and the
 * other ended by a NUL. The constructors that take text, and the assignments from other text
 * types, end in the string_view assignment, which alone cuts the text and fills the rest. Because
 * it rewrites all N bytes, nothing of a longer earlier value stays behind. Lengths are not stored
 * but worked out from the bytes at each call.
 */
#pragma once

#include "platform/runtime/Cp1252.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace rt {

// STRING(n): exactly n Windows-1252 characters, filled with blanks on the
// right, no terminator. Assignment cuts at n or pads.
template <int N>
struct String {
    static_assert(N > 0);
    char data[N];

    String() { std::memset(data, ' ', N); }
    String(std::string_view bytes) { *this = bytes; }
    String(const QString &text) { *this = text; }
    String(const char *bytes) { *this = std::string_view(bytes); }

    String &operator=(std::string_view bytes)
    {
        // With N = 5, "abc" gives n = 3 and two blanks after it; "abcdefg" gives n = 5 and leaves
        // nothing to fill.
        const std::size_t n = std::min<std::size_t>(bytes.size(), N);
        std::memcpy(data, bytes.data(), n);
        std::memset(data + n, ' ', N - n);
        return *this;
    }
    String &operator=(const QByteArray &bytes) { return *this = std::string_view(bytes.constData(), bytes.size()); }
    String &operator=(const QString &text) { return *this = cp1252::fromQString(text); }
    String &operator=(const char *bytes) { return *this = std::string_view(bytes); }

    static constexpr int size() { return N; }
    QByteArray bytes() const { return QByteArray(data, N); }
    // The text without its padding.
    QByteArray trimmed() const { return QByteArray(data, int(length())); }
    QString text() const { return cp1252::toQString(data, qsizetype(length())); }
    std::size_t length() const
    {
        // Counts back from the end, so only trailing blanks go: "a b  " has length 3, an all-blank
        // value 0.
        std::size_t n = N;
        while (n > 0 && data[n - 1] == ' ')
            --n;
        return n;
    }
    bool isBlank() const { return length() == 0; }
    void clear() { std::memset(data, ' ', N); }

    friend bool operator==(const String &a, const String &b) { return std::memcmp(a.data, b.data, N) == 0; }
    // Only this side is trimmed: "ab" can match a padded value, while "ab " with its own trailing
    // blank cannot.
    bool operator==(std::string_view s) const { return trimmed() == QByteArray(s.data(), int(s.size())); }
};

// CSTRING(n): at most n - 1 Windows-1252 characters followed by a NUL.
template <int N>
struct CString {
    static_assert(N > 1);
    char data[N];

    CString() { std::memset(data, 0, N); }
    CString(std::string_view bytes) { *this = bytes; }
    CString(const QString &text) { *this = text; }
    CString(const char *bytes) { *this = std::string_view(bytes); }

    CString &operator=(std::string_view bytes)
    {
        // One byte is kept back for the NUL: with N = 5, "abcdef" is cut to "abcd".
        const std::size_t n = std::min<std::size_t>(bytes.size(), N - 1);
        std::memcpy(data, bytes.data(), n);
        std::memset(data + n, 0, N - n);
        return *this;
    }
    CString &operator=(const QByteArray &bytes) { return *this = std::string_view(bytes.constData(), bytes.size()); }
    CString &operator=(const QString &text) { return *this = cp1252::fromQString(text); }
    CString &operator=(const char *bytes) { return *this = std::string_view(bytes); }

    static constexpr int size() { return N; }
    // The bound N stops the scan at the array's end if data was filled directly without a NUL.
    std::size_t length() const { return ::strnlen(data, N); }
    QByteArray bytes() const { return QByteArray(data, int(length())); }
    QString text() const { return cp1252::toQString(data, qsizetype(length())); }
    bool isEmpty() const { return data[0] == 0; }
    void clear() { std::memset(data, 0, N); }

    friend bool operator==(const CString &a, const CString &b) { return a.bytes() == b.bytes(); }
    bool operator==(std::string_view s) const { return bytes() == QByteArray(s.data(), int(s.size())); }
};

} // namespace rt
