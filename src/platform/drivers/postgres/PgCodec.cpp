/*
 * Converts records between their fixed-layout image and what the server exchanges: statement
 * parameters, columns of text-format rows, key values and the byte stream of a binary COPY. On the
 * way out a text is cut at its first NUL and turned from Windows-1252 into UTF-8, and its sort key
 * is computed from the same cut bytes. bindRecord and appendCopyRecord both give the fields in
 * declaration order and then the sort keys in the order of pgsql::sortKeyFields, so the SQL they
 * serve must list its columns that way.
 */
#include "platform/drivers/postgres/PgCodec.h"

#include "platform/drivers/RecordImage.h"
#include "platform/drivers/postgres/PgSql.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Cp1252NoCase.h"

#include <charconv>
#include <cstring>

namespace drv::pgcodec {

namespace {

// The server's text holds no NUL byte: a text is stored up to its first
// one, which is where every reader of the program ends it too.
std::size_t storedLength(const FieldDef &field, const char *image)
{
    const std::size_t n = textLength(field, image);
    const void *nul = std::memchr(image + field.offset, 0, n);
    // A NUL at offset 3 of a 10-byte text gives 3; without one the whole textLength counts.
    return nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - (image + field.offset)) : n;
}

std::string utf8Of(const FieldDef &field, const char *image)
{
    const std::size_t n = storedLength(field, image);
    std::string out;
    // Half as much again is only a first estimate: accented characters take two or three bytes in
    // UTF-8, and the string grows when they are many.
    out.reserve(n + n / 2);
    cp1252::appendUtf8(out, image + field.offset, n);
    return out;
}

std::string sortKeyOf(const FieldDef &field, const char *image)
{
    return cp1252::noCaseSortKey(image + field.offset, storedLength(field, image));
}

// High byte first, as COPY's binary format demands whatever the machine's own order: 0x0102 goes
// out as 01, then 02.
void appendInt16(std::string &out, std::uint16_t v)
{
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v & 0xFF);
}

void appendInt32(std::string &out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

void appendInt64(std::string &out, std::uint64_t v)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

void appendBytes(std::string &out, std::string_view bytes)
{
    appendInt32(out, static_cast<std::uint32_t>(bytes.size()));
    out += bytes;
}

} // namespace

void bindRecord(pg::Params &params, const TableDef &def, const char *image)
{
    for (const FieldDef &field : def.fields) {
        if (isText(field.type))
            params.addText(utf8Of(field, image));
        else
            params.addInt(readNumber(field, image));
    }
    for (int index : pgsql::sortKeyFields(def))
        params.addBinary(sortKeyOf(def.fields[static_cast<std::size_t>(index)], image));
}

void readRecord(const PGresult *result, int row, int firstColumn, const TableDef &def, char *image)
{
    int column = firstColumn;
    for (const FieldDef &field : def.fields) {
        const std::string_view text = pg::textAt(result, row, column++);
        if (!isText(field.type)) {
            // An empty or non-numeric text leaves this 0, since from_chars stores a value only on
            // success.
            std::int64_t value = 0;
            std::from_chars(text.data(), text.data() + text.size(), value);
            writeNumber(field, value, image);
            continue;
        }
        char *out = image + field.offset;
        const auto size = static_cast<std::size_t>(field.size);
        if (field.type == FieldType::String) {
            // A String fills its whole size with blanks after the text: "ABC" in a field of 10 is
            // followed by 7 of them.
            const std::size_t n = cp1252::fromUtf8(text, out, size);
            std::memset(out + n, ' ', size - n);
        } else {
            // The other text types keep one byte back for the closing NUL: a field of 10 takes at
            // most 9 characters, and the rest is zeroed so that nothing of an earlier record
            // remains.
            const std::size_t capacity = size > 0 ? size - 1 : 0;
            const std::size_t n = cp1252::fromUtf8(text, out, capacity);
            std::memset(out + n, 0, size - n);
        }
    }
}

// Gives one value for each component, in the key's own order, which bindKey then keeps for the
// parameters.
KeyValues keyFromImage(const TableDef &def, const KeyDef &key, const char *image)
{
    KeyValues values;
    values.reserve(key.fields.size());
    for (int index : key.fields) {
        const FieldDef &field = def.fields[static_cast<std::size_t>(index)];
        KeyValue value;
        if (!isText(field.type)) {
            value.number = readNumber(field, image);
        } else if (pgsql::bySortKey(def, key, index)) {
            value.kind = KeyValue::Kind::SortKey;
            value.bytes = sortKeyOf(field, image);
        } else {
            value.kind = KeyValue::Kind::Text;
            cp1252::appendUtf8(value.bytes, image + field.offset, storedLength(field, image));
        }
        values.push_back(std::move(value));
    }
    return values;
}

void bindKey(pg::Params &params, const KeyValues &values)
{
    for (const KeyValue &value : values) {
        switch (value.kind) {
        case KeyValue::Kind::Number:
            params.addInt(value.number);
            break;
        case KeyValue::Kind::Text:
            params.addText(value.bytes);
            break;
        case KeyValue::Kind::SortKey:
            params.addBinary(value.bytes);
            break;
        }
    }
}

void appendCopyHeader(std::string &out)
{
    static const char signature[] = "PGCOPY\n\377\r\n";
    // The length is given because the signature's eleventh byte is the NUL that ends the literal;
    // an append without a length would stop before it.
    out.append(signature, 11);
    appendInt32(out, 0); // flags
    appendInt32(out, 0); // header extension
}

void appendCopyRecord(std::string &out, const TableDef &def, const char *image, bool withRowid, std::int64_t rowid)
{
    // The list is worked out once per thread and table, not for each row. The cache goes by the
    // address of def, so a definition has to stay unchanged at its address between calls.
    const std::vector<int> &keyed = [&]() -> const std::vector<int> & {
        thread_local const TableDef *cachedFor = nullptr;
        thread_local std::vector<int> cached;
        if (cachedFor != &def) {
            cached = pgsql::sortKeyFields(def);
            cachedFor = &def;
        }
        return cached;
    }();
    // Each row opens with its column count: 5 fields, one sort key and a rowid make 7.
    appendInt16(out, static_cast<std::uint16_t>(def.fields.size() + keyed.size() + (withRowid ? 1 : 0)));
    if (withRowid) {
        appendInt32(out, 8);
        appendInt64(out, static_cast<std::uint64_t>(rowid));
    }
    for (const FieldDef &field : def.fields) {
        if (!isText(field.type)) {
            appendInt32(out, 4);
            appendInt32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(readNumber(field, image))));
            continue;
        }
        const std::size_t n = storedLength(field, image);
        // The UTF-8 length is known only after the conversion, so four bytes are held open here
        // and filled in afterwards. With lengthAt 100 and 109 bytes in out at the end, the length
        // is 109 - 100 - 4 = 5.
        const std::size_t lengthAt = out.size();
        appendInt32(out, 0);
        cp1252::appendUtf8(out, image + field.offset, n);
        const auto length = static_cast<std::uint32_t>(out.size() - lengthAt - 4);
        for (int i = 0; i < 4; ++i)
            out[lengthAt + static_cast<std::size_t>(i)] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
    }
    for (int index : keyed)
        appendBytes(out, sortKeyOf(def.fields[static_cast<std::size_t>(index)], image));
}

void appendCopyTrailer(std::string &out)
{
    // This is -1 as a 16-bit number, standing where the next row would have its column count.
    appendInt16(out, 0xFFFF);
}

} // namespace drv::pgcodec
