/*
 * Reads and writes single fields inside a raw record buffer, guided by the type and size in the
 * table's definition. Numbers lie there as binary values and text as padded bytes; number(),
 * text() and the two assign() overloads convert between them, each passing the types it does not
 * handle to its counterpart. The free functions find fields by number, counted from 1, or by
 * address.
 */
#include "platform/framework/files/FieldRef.h"

#include "platform/runtime/NumericText.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fw {

namespace {

// Values out of range stop at the nearest limit instead of wrapping: 70000 becomes 32767 in a
// Short, and -5 becomes 0 in a Byte.
std::int64_t clampTo(drv::FieldType type, std::int64_t v)
{
    auto clamp = [v](std::int64_t lo, std::int64_t hi) { return std::clamp(v, lo, hi); };
    switch (type) {
    case drv::FieldType::Byte:
        return clamp(0, 255);
    case drv::FieldType::Short:
        return clamp(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
    case drv::FieldType::Long:
        return clamp(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    default:
        return v;
    }
}

} // namespace

bool FieldRef::isNumeric() const
{
    return m_def->type == drv::FieldType::Byte || m_def->type == drv::FieldType::Short
        || m_def->type == drv::FieldType::Long;
}

std::int64_t FieldRef::number() const
{
    char *p = data();
    switch (m_def->type) {
    case drv::FieldType::Byte:
        // Through unsigned char, so that a stored 200 does not read as -56 where char is signed.
        return static_cast<unsigned char>(*p);
    case drv::FieldType::Short: {
        std::int16_t v;
        // Copied, not cast, because a field may lie at an address not aligned for its type.
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case drv::FieldType::Long: {
        std::int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default: {
        const QByteArray t = text();
        return rt::numericValue(std::string_view(t.constData(), std::size_t(t.size())));
    }
    }
}

void FieldRef::assign(std::int64_t value)
{
    char *p = data();
    switch (m_def->type) {
    case drv::FieldType::Byte:
        *p = static_cast<char>(clampTo(m_def->type, value));
        return;
    case drv::FieldType::Short: {
        const auto v = static_cast<std::int16_t>(clampTo(m_def->type, value));
        std::memcpy(p, &v, sizeof v);
        return;
    }
    case drv::FieldType::Long: {
        const auto v = static_cast<std::int32_t>(clampTo(m_def->type, value));
        std::memcpy(p, &v, sizeof v);
        return;
    }
    default:
        // Stored as decimal text: 42 in a String of 5 becomes "42" and three blanks.
        assign(QByteArray::number(qlonglong(value)));
        return;
    }
}

void FieldRef::assign(std::string_view value)
{
    char *p = data();
    const int size = m_def->size;
    switch (m_def->type) {
    case drv::FieldType::String: {
        // Longer text is cut at the field's size; shorter text is padded with blanks.
        const int n = std::min<int>(int(value.size()), size);
        std::memcpy(p, value.data(), n);
        std::memset(p + n, ' ', size - n);
        return;
    }
    case drv::FieldType::CString: {
        // One byte is kept for the terminator, so a CString of 5 holds at most four characters.
        // Zeroing the whole rest leaves nothing of a longer earlier value.
        const int n = std::min<int>(int(value.size()), size - 1);
        std::memcpy(p, value.data(), n);
        std::memset(p + n, 0, size - n);
        return;
    }
    default:
        assign(rt::numericValue(value));
        return;
    }
}

QByteArray FieldRef::text() const
{
    const char *p = data();
    switch (m_def->type) {
    case drv::FieldType::String: {
        int n = m_def->size;
        // Trailing blanks are taken as padding, so blanks that ended the assigned value are lost
        // too.
        while (n > 0 && p[n - 1] == ' ')
            --n;
        return QByteArray(p, n);
    }
    case drv::FieldType::CString:
        // The search stops at the field's size, even when no zero byte is found.
        return QByteArray(p, int(::strnlen(p, m_def->size)));
    default:
        return QByteArray::number(qlonglong(number()));
    }
}

void FieldRef::clear()
{
    if (isNumeric())
        assign(std::int64_t{0});
    else if (m_def->type == drv::FieldType::String)
        std::memset(data(), ' ', m_def->size);
    else
        std::memset(data(), 0, m_def->size);
}

void FieldRef::setLowest()
{
    if (isNumeric())
        assign(std::numeric_limits<std::int64_t>::min());
    else
        clear();
}

void FieldRef::setHighest()
{
    if (isNumeric()) {
        assign(std::numeric_limits<std::int64_t>::max());
    } else {
        // The last byte of a CString is not written, so a terminator there survives.
        const int n = m_def->type == drv::FieldType::CString ? m_def->size - 1 : m_def->size;
        std::memset(data(), '\xFF', n);
    }
}

bool FieldRef::isEmpty() const
{
    return isNumeric() ? number() == 0 : text().isEmpty();
}

bool FieldRef::sameValue(const FieldRef &other) const
{
    // Numbers of different sizes compare by value. Otherwise the texts decide: a Long 7 equals a
    // String "7" whatever its padding, but not "07".
    if (isNumeric() && other.isNumeric())
        return number() == other.number();
    return text() == other.text();
}

FieldRef whatField(void *record, const drv::TableDef &table, int number)
{
    // A number out of range gives a default FieldRef, not an error.
    if (number < 1 || number > int(table.fields.size()))
        return {};
    return FieldRef(record, table.fields[number - 1]);
}

QString whoField(const drv::TableDef &table, int number)
{
    if (number < 1 || number > int(table.fields.size()))
        return {};
    return QString::fromLatin1(table.fields[number - 1].label);
}

int howManyFields(const drv::TableDef &table)
{
    return int(table.fields.size());
}

int fieldNumber(const void *record, const drv::TableDef &table, const void *field)
{
    for (int n = 1; n <= howManyFields(table); ++n) {
        // Only the address where a field starts matches, and the lowest number wins if two start
        // together. The const_cast serves whatField's signature; nothing is written.
        if (whatField(const_cast<void *>(record), table, n).data() == field)
            return n;
    }
    return 0;
}

} // namespace fw
