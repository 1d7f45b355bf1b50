// The order of case-insensitive keys over fuzzed pairs and triples. Input:
// two length bytes, then the bytes of three texts one after the other (the
// third takes the rest), taken as Windows-1252 and as UTF-8.
//
// Holds: the comparison is antisymmetric and transitive, and two texts are
// equal exactly when their Windows-1252 upper case, trailing blanks aside,
// is equal; the sort key's bytes order the texts as the comparison does; on
// UTF-8 (any bytes, well-formed or not) it orders them as their decoded
// Windows-1252 does.

#include "FuzzSupport.h"
#include "Reference.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Cp1252NoCase.h"

#include <cstdint>
#include <string>

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

int w1252(std::string_view a, std::string_view b)
{
    return sign(cp1252::compareNoCaseW1252(a.data(), a.size(), b.data(), b.size()));
}

int utf8(std::string_view a, std::string_view b)
{
    return sign(cp1252::compareNoCase(int(a.size()), a.data(), int(b.size()), b.data()));
}

std::string decoded(std::string_view utf8Text)
{
    std::string out(utf8Text.size(), '\0');
    out.resize(cp1252::fromUtf8(utf8Text, out.data(), out.size()));
    return out;
}

std::string pair(std::string_view a, std::string_view b)
{
    return fuzz::shown(a) + " and " + fuzz::shown(b);
}

using Compare = int (*)(std::string_view, std::string_view);

void isAnOrder(Compare cmp, const std::string_view (&t)[3], const char *which)
{
    for (int i = 0; i < 3; ++i) {
        fuzz::require(cmp(t[i], t[i]) == 0, which, [&] { return "a text equals itself: " + fuzz::shown(t[i]); });
        for (int j = 0; j < 3; ++j) {
            fuzz::require(cmp(t[i], t[j]) == -cmp(t[j], t[i]), which,
                          [&] { return "antisymmetric: " + pair(t[i], t[j]); });
            for (int k = 0; k < 3; ++k) {
                const int ij = cmp(t[i], t[j]), jk = cmp(t[j], t[k]), ik = cmp(t[i], t[k]);
                if (ij <= 0 && jk <= 0)
                    fuzz::require(ik <= 0 && (ik < 0 || (ij == 0 && jk == 0)), which,
                                  [&] { return "transitive: " + pair(t[i], t[j]) + " and " + fuzz::shown(t[k]); });
                if (ij == 0)
                    fuzz::require(ik == jk, which, [&] { return "equal texts stand alike: " + pair(t[i], t[j]); });
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 2, size - 2);
    const std::size_t first = std::min<std::size_t>(data[0], bytes.size());
    const std::size_t second = std::min<std::size_t>(data[1], bytes.size() - first);
    const std::string_view texts[3] = {bytes.substr(0, first), bytes.substr(first, second),
                                       bytes.substr(first + second)};

    isAnOrder(w1252, texts, "Windows-1252 comparison is an order");
    isAnOrder(utf8, texts, "UTF-8 comparison is an order");
    for (const std::string_view a : texts) {
        for (const std::string_view b : texts) {
            const int c = w1252(a, b);
            fuzz::require((c == 0) == (ref::upperClipped(a) == ref::upperClipped(b)),
                          "equal exactly when the upper case is", [&] { return pair(a, b); });
            const std::string ka = cp1252::noCaseSortKey(a.data(), a.size());
            const std::string kb = cp1252::noCaseSortKey(b.data(), b.size());
            fuzz::require(sign(ka.compare(kb)) == c, "the sort key orders as the comparison",
                          [&] { return pair(a, b); });
            fuzz::require(ref::validUtf8(ka), "the sort key is UTF-8");

            std::string ua, ub;
            cp1252::appendUtf8(ua, a.data(), a.size());
            cp1252::appendUtf8(ub, b.data(), b.size());
            fuzz::require(utf8(ua, ub) == c, "their UTF-8 orders as they do", [&] { return pair(a, b); });
            fuzz::require(utf8(a, b) == w1252(decoded(a), decoded(b)), "any UTF-8 orders as it decodes",
                          [&] { return pair(a, b); });
        }
    }
    return 0;
}
