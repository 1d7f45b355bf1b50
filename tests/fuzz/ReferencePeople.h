/*
 * Builds the people record a line should give and the set of kinds the line should be flagged
 * with, so that the program's results can be compared with both. A caller starts from before() and
 * passes each result of referenceRecord() into the next call, because a field the line doesn't
 * reach keeps its earlier value. referenceKinds() looks at one line alone and carries nothing
 * over; both cut the line with the same split().
 */
#pragma once

// The people record as the loader's rules fill it from a line, written
// plainly beside the program's split, assignment and check.

#include "FuzzSupport.h"
#include "Reference.h"

#include "core/Records.h"
#include "loader/LineCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace ref {

constexpr int kFirstName = 30, kLastName = 30, kGender = 1; // the people record's text widths

inline PEO::RECORD before()
{
    PEO::RECORD r;
    r.ID = 7;
    r.FIRSTNAME = "Viejo";
    r.LASTNAME = "Anterior";
    r.GENDER = "X";
    return r;
}

template <int N>
void setText(rt::String<N> &field, std::string_view piece)
{
    // Blanks fill the text to exactly N bytes: "Ana" in a field of 30 gets 27 of them. The min
    // keeps the unsigned subtraction from wrapping when the piece is longer than N.
    const std::string padded =
        std::string(piece.substr(0, N)) + std::string(N - std::min<std::size_t>(piece.size(), N), ' ');
    std::memcpy(field.data, padded.data(), N);
}

// The record `from` with the line's pieces written in along the map.
inline PEO::RECORD referenceRecord(PEO::RECORD r, std::string_view line, char separator,
                                   const std::vector<std::int16_t> &fields)
{
    const std::vector<std::string_view> pieces = split(line, separator);
    // Stops at the shorter of map and pieces, so an empty line, which has no pieces, returns the
    // record unchanged.
    for (std::size_t i = 0; i < fields.size() && i < pieces.size(); ++i) {
        switch (fields[i]) {
        case 1:
            r.ID = std::int32_t(
                number(pieces[i], std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
            break;
        case 2:
            setText(r.FIRSTNAME, pieces[i]);
            break;
        case 3:
            setText(r.LASTNAME, pieces[i]);
            break;
        case 4:
            setText(r.GENDER, pieces[i]);
            break;
        default:
            break;
        }
    }
    return r;
}

// Stricter than number(): "12a" is stored as 12 but isn't a number here, nor is a lone sign. Size
// isn't looked at, so digits beyond the ID's range still pass.
inline bool isNumber(std::string_view piece)
{
    while (!piece.empty() && piece.front() == ' ')
        piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ')
        piece.remove_suffix(1);
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-'))
        piece.remove_prefix(1);
    if (piece.empty())
        return false;
    for (const char c : piece) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

inline unsigned referenceKinds(std::string_view line, char separator, const std::vector<std::int16_t> &fields)
{
    unsigned kinds = 0;
    for (const char c : line) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
        // control bytes.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            kinds |= loader::ControlBytes;
    }
    if (line.empty())
        return kinds | loader::EmptyLine;
    // With no map there is no piece count to hold the line to; otherwise it would be flagged
    // MorePieces.
    if (fields.empty())
        return kinds;
    const std::vector<std::string_view> pieces = split(line, separator);
    static constexpr std::size_t widths[5] = {0, 0, kFirstName, kLastName, kGender};
    for (std::size_t i = 0; i < fields.size() && i < pieces.size(); ++i) {
        if (fields[i] == 1 && !isNumber(pieces[i]))
            kinds |= loader::IdNotNumber;
        if (fields[i] >= 2 && fields[i] <= 4 && pieces[i].size() > widths[fields[i]])
            kinds |= loader::PieceTooLong;
    }
    if (pieces.size() < fields.size())
        kinds |= loader::FewerPieces;
    else if (pieces.size() > fields.size())
        kinds |= loader::MorePieces;
    return kinds;
}

inline std::string shownRecord(const PEO::RECORD &r)
{
    return std::to_string(r.ID) + " " + fuzz::shown({r.FIRSTNAME.data, 30}) + " " + fuzz::shown({r.LASTNAME.data, 30})
        + " " + fuzz::shown({r.GENDER.data, 1});
}

inline void requireRecord(const PEO::RECORD &got, const PEO::RECORD &want, const char *what)
{
    fuzz::require(std::memcmp(&got, &want, sizeof got) == 0, what,
                  [&] { return shownRecord(got) + "\nexpected\n" + shownRecord(want); });
}

} // namespace ref
