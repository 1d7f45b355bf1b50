#include "platform/runtime/Cp1252NoCase.h"

#include "platform/runtime/Cp1252Bytes.h"

#include <array>
#include <initializer_list>

namespace cp1252 {

namespace {

// The place of an upper-case byte in the order of letters: twice the byte of
// its base letter, so that "Ñ" finds room just after "N". Bytes that are no
// letter keep their own place.
struct LetterWeights {
    std::array<unsigned short, 256> weight{};
    constexpr LetterWeights()
    {
        for (int i = 0; i < 256; ++i)
            weight[i] = static_cast<unsigned short>(2 * i);
        auto base = [this](unsigned char letter, std::initializer_list<int> variants) {
            for (int v : variants)
                weight[v] = static_cast<unsigned short>(2 * letter);
        };
        base('A', {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6});
        base('C', {0xC7});
        base('D', {0xD0});
        base('E', {0xC8, 0xC9, 0xCA, 0xCB});
        base('I', {0xCC, 0xCD, 0xCE, 0xCF});
        base('O', {0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8, 0x8C});
        base('S', {0x8A, 0xDF});
        base('U', {0xD9, 0xDA, 0xDB, 0xDC});
        base('Y', {0xDD, 0x9F});
        base('Z', {0x8E});
        weight[0xD1] = static_cast<unsigned short>(2 * 'N' + 1); // Ñ
    }
};
constexpr LetterWeights kWeights;

// The upper case of every byte, looked up rather than called for: a key's
// index is built by comparing its texts millions of times.
struct UpperBytes {
    std::array<unsigned char, 256> of{};
    UpperBytes()
    {
        for (int i = 0; i < 256; ++i)
            of[static_cast<std::size_t>(i)] = upper(static_cast<unsigned char>(i));
    }
};
const UpperBytes kUppers;

struct Utf8Reader {
    static unsigned char next(const unsigned char *&p, const unsigned char *end) { return nextFromUtf8(p, end); }
    // Where a run of bytes that two texts share can be skipped to: the last
    // place within it, at most `shared`, where a character starts in both.
    // A byte that is not a continuation byte always starts one, since no
    // sequence, valid or not, takes such a byte after its first.
    static std::size_t boundary(const unsigned char *a, std::size_t sizeA, const unsigned char *b, std::size_t sizeB,
                                std::size_t shared)
    {
        auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
        while (shared > 0 && (shared >= sizeA || shared >= sizeB || continuation(a[shared]) || continuation(b[shared])))
            --shared;
        return shared;
    }
};
struct ByteReader {
    static unsigned char next(const unsigned char *&p, const unsigned char *) { return *p++; }
    static std::size_t boundary(const unsigned char *, std::size_t, const unsigned char *, std::size_t,
                                std::size_t shared)
    {
        return shared;
    }
};

std::size_t withoutPadding(const unsigned char *text, std::size_t size)
{
    // Trailing blanks are padding, in UTF-8 as in Windows-1252.
    while (size > 0 && text[size - 1] == ' ')
        --size;
    return size;
}

template <typename Reader>
int compare(const unsigned char *a, std::size_t sizeA, const unsigned char *b, std::size_t sizeB)
{
    sizeA = withoutPadding(a, sizeA);
    sizeB = withoutPadding(b, sizeB);
    // The bytes both texts begin with compare equal letter by letter and
    // leave no tie: they are passed over at once.
    std::size_t shared = 0;
    const std::size_t common = sizeA < sizeB ? sizeA : sizeB;
    while (shared < common && a[shared] == b[shared])
        ++shared;
    if (shared == sizeA && shared == sizeB)
        return 0;
    shared = Reader::boundary(a, sizeA, b, sizeB, shared);
    const unsigned char *endA = a + sizeA;
    const unsigned char *endB = b + sizeB;
    a += shared;
    b += shared;
    const UpperBytes &upper = kUppers;
    // The letters decide; where they tie, the first upper-case byte that
    // differs does, so equality stays that of the upper case.
    int tie = 0;
    while (a < endA && b < endB) {
        unsigned char ua;
        unsigned char ub;
        if (*a < 0x80 && *b < 0x80) {
            ua = upper.of[*a++];
            ub = upper.of[*b++];
        } else {
            ua = upper.of[Reader::next(a, endA)];
            ub = upper.of[Reader::next(b, endB)];
        }
        if (ua == ub)
            continue;
        const unsigned short wa = kWeights.weight[ua];
        const unsigned short wb = kWeights.weight[ub];
        if (wa != wb)
            return wa < wb ? -1 : 1;
        if (tie == 0)
            tie = ua < ub ? -1 : 1;
    }
    if (a < endA)
        return 1;
    if (b < endB)
        return -1;
    return tie;
}

// A code point below 0x800 as UTF-8: the key's values compare as numbers
// when its bytes are compared one by one. Returns the place after it.
char *putCodePoint(char *out, unsigned value)
{
    if (value < 0x80) {
        *out++ = static_cast<char>(value);
    } else {
        *out++ = static_cast<char>(0xC0 | (value >> 6));
        *out++ = static_cast<char>(0x80 | (value & 0x3F));
    }
    return out;
}

// Each byte's place in the sort key: primary, the dense rank (from 1) of its
// upper case's weight among all weights; secondary, how many upper-case bytes
// of that weight lie below its upper case (0 for the plain letter).
struct SortKeyTables {
    std::array<unsigned short, 256> primary{};
    std::array<unsigned char, 256> secondary{};
    // Each byte's primary + 1 already as UTF-8, one or two bytes, for a key made in one pass.
    struct Encoded {
        char bytes[2];
        unsigned char size;
    };
    std::array<Encoded, 256> primaryUtf8{};
    SortKeyTables()
    {
        std::array<bool, 512> isWeight{};
        std::array<bool, 256> isUpper{};
        for (int b = 0; b < 256; ++b) {
            const unsigned char u = kUppers.of[static_cast<std::size_t>(b)];
            isUpper[u] = true;
            isWeight[kWeights.weight[u]] = true;
        }
        std::array<unsigned short, 512> rank{};
        unsigned short next = 0;
        for (std::size_t w = 0; w < isWeight.size(); ++w) {
            if (isWeight[w])
                rank[w] = ++next;
        }
        for (int b = 0; b < 256; ++b) {
            const unsigned char u = kUppers.of[static_cast<std::size_t>(b)];
            const unsigned short w = kWeights.weight[u];
            primary[static_cast<std::size_t>(b)] = rank[w];
            unsigned char below = 0;
            for (int v = 0; v < u; ++v) {
                if (isUpper[static_cast<std::size_t>(v)] && kWeights.weight[static_cast<std::size_t>(v)] == w)
                    ++below;
            }
            secondary[static_cast<std::size_t>(b)] = below;
            Encoded &e = primaryUtf8[static_cast<std::size_t>(b)];
            e.size = static_cast<unsigned char>(putCodePoint(e.bytes, primary[static_cast<std::size_t>(b)] + 1u) - e.bytes);
        }
    }
};

const SortKeyTables &sortKeyTables()
{
    static const SortKeyTables tables;
    return tables;
}

} // namespace

int compareNoCase(int size1, const void *text1, int size2, const void *text2)
{
    return compare<Utf8Reader>(static_cast<const unsigned char *>(text1), static_cast<std::size_t>(size1),
                               static_cast<const unsigned char *>(text2), static_cast<std::size_t>(size2));
}

int compareNoCaseW1252(const char *text1, std::size_t size1, const char *text2, std::size_t size2)
{
    return compare<ByteReader>(reinterpret_cast<const unsigned char *>(text1), size1,
                               reinterpret_cast<const unsigned char *>(text2), size2);
}

std::string noCaseSortKey(const char *text, std::size_t size)
{
    std::string key;
    appendNoCaseSortKey(key, text, size);
    return key;
}

void appendNoCaseSortKey(std::string &key, const char *text, std::size_t size)
{
    const SortKeyTables &tables = sortKeyTables();
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size = withoutPadding(bytes, size);
    // At most two bytes for each value, and the mark.
    const std::size_t start = key.size();
    key.resize(start + 4 * size + 1);
    char *out = key.data() + start;
    std::size_t lastSecondary = 0; // one past the last character whose secondary is not zero
    for (std::size_t i = 0; i < size; ++i) {
        const SortKeyTables::Encoded &e = tables.primaryUtf8[bytes[i]];
        out[0] = e.bytes[0];
        out[1] = e.bytes[1];
        out += e.size;
        if (tables.secondary[bytes[i]] != 0)
            lastSecondary = i + 1;
    }
    if (lastSecondary > 0) {
        *out++ = '\x01';
        for (std::size_t i = 0; i < lastSecondary; ++i)
            out = putCodePoint(out, tables.secondary[bytes[i]] + 1u);
    }
    key.resize(std::size_t(out - key.data()));
}

} // namespace cp1252
