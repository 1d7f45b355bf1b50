#pragma once

#include "platform/drivers/DriverTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The fields of a record image as every store reads and writes them:
// numbers little-endian, STRING text padded with blanks, CSTRING text up to
// its terminator.
namespace drv {

// Inline: the stores read and write them for every field of every record.
inline std::int64_t readNumber(const FieldDef &field, const char *image)
{
    const auto *p = reinterpret_cast<const unsigned char *>(image + field.offset);
    switch (field.type) {
    case FieldType::Byte:
        return p[0];
    case FieldType::Short:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    case FieldType::Long:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
                                         | (static_cast<std::uint32_t>(p[2]) << 16)
                                         | (static_cast<std::uint32_t>(p[3]) << 24));
    default:
        return 0;
    }
}

// The value, or the end of the field's range nearest to it.
inline std::int64_t clampToField(const FieldDef &field, std::int64_t value)
{
    const auto clamp = [value](std::int64_t low, std::int64_t high) {
        return value < low ? low : value > high ? high : value;
    };
    switch (field.type) {
    case FieldType::Byte:
        return clamp(0, 255);
    case FieldType::Short:
        return clamp(-32768, 32767);
    case FieldType::Long:
        return clamp(-2147483648LL, 2147483647LL);
    default:
        return value;
    }
}

// The low bytes of the value: one the field cannot hold wraps (see clampToField).
inline void writeNumber(const FieldDef &field, std::int64_t value, char *image)
{
    auto *p = reinterpret_cast<unsigned char *>(image + field.offset);
    const auto v = static_cast<std::uint64_t>(value);
    const int width = field.type == FieldType::Byte ? 1 : field.type == FieldType::Short ? 2 : 4;
    for (int i = 0; i < width; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The stored length of a text field: STRING without its padding blanks,
// CSTRING up to its terminator (at most size - 1 bytes).
inline std::size_t textLength(const FieldDef &field, const char *image)
{
    const char *p = image + field.offset;
    if (field.type == FieldType::CString) {
        const auto limit = static_cast<std::size_t>(field.size > 0 ? field.size - 1 : 0);
        const void *nul = std::memchr(p, 0, limit);
        return nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - p) : limit;
    }
    auto n = static_cast<std::size_t>(field.size);
    while (n > 0 && p[n - 1] == ' ')
        --n;
    return n;
}

// The image as it reads back once written: bytes after a CSTRING's
// terminator are zero, a CSTRING that filled its field loses its last byte.
void canonicalize(const TableDef &def, char *image);

} // namespace drv
