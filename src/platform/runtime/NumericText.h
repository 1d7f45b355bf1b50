#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace rt {

// The numeric value of a text, as text assigned to a number field takes it:
// leading blanks skipped, then an optional sign and the digits that follow,
// up to the first other character ("12abc" is 12); a text without such
// digits counts as 0. Inline: a load reads one for every line.
inline std::int64_t numericValue(std::string_view t)
{
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    std::int64_t v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        if (v < std::numeric_limits<std::int64_t>::max() / 10)
            v = v * 10 + (t[i] - '0');
    }
    return negative ? -v : v;
}

} // namespace rt
