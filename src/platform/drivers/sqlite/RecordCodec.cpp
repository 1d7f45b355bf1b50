/*
 * Moves values between a record image, a statement's current row and a statement's parameters.
 * readFields() fills an image from a row, turning whatever the columns hold into something each
 * field can take. Keys go the other way: keyFromImage() or keyFromRow() collects the components,
 * and bindKey() hands them to a later statement. A key taken from the row keeps the stored type of
 * each value, since the converted image could stand at another place in SQLite's order.
 */
#include "platform/drivers/sqlite/RecordCodec.h"

#include "platform/drivers/RecordImage.h"
#include "platform/drivers/sqlite/Sqlite.h"
#include "platform/runtime/Cp1252.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace drv::codec {

namespace {

std::string textOf(const FieldDef &field, const char *image)
{
    std::string utf8;
    const std::size_t n = textLength(field, image);
    // Only a guess that saves reallocations: a Windows-1252 character takes one to three bytes in
    // UTF-8.
    utf8.reserve(n + n / 2);
    cp1252::appendUtf8(utf8, image + field.offset, n);
    return utf8;
}

// The field of the table's auto-numbered key, or none.
const FieldDef *numberedField(const TableDef &def)
{
    // The first such key decides, by its first component. The result points into def.fields, and
    // readFields() recognises the field by that address.
    for (const KeyDef &key : def.keys) {
        if (key.autoNumber && !key.fields.empty())
            return &def.fields[static_cast<std::size_t>(key.fields.front())];
    }
    return nullptr;
}

// A number field as another program may have left it: an integer or a real
// (toward zero) as SQLite's integer of it; no number at all 0, or in the
// auto-numbered identifier minus the row's position, so that the row has
// one no other row has and is listed.
std::int64_t storedNumber(sqlite3_stmt *stmt, int column, bool identifier, int rowidColumn)
{
    // The type is asked before the value is read, as SQLite leaves it undefined after a
    // conversion.
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_column_int64(stmt, column);
    if (!identifier)
        return 0;
    const std::int64_t position = sqlite3_column_int64(stmt, rowidColumn);
    // Row 7 gives -7. The clamp keeps the result below zero and within 32 bits: a rowid of 0 or
    // less gives -1, one above 2147483647 gives -2147483647.
    return -std::clamp<std::int64_t>(position, 1, std::numeric_limits<std::int32_t>::max());
}

void bindText(sqlite3 *db, sqlite3_stmt *stmt, int param, const std::string &text)
{
    // SQLITE_TRANSIENT has SQLite copy the bytes, so the string may go before the statement is
    // stepped.
    sql::check(db, sqlite3_bind_text64(stmt, param, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

} // namespace

void readFields(sqlite3_stmt *stmt, int firstColumn, const TableDef &def, char *image)
{
    // firstColumn must be at least 1, because the column before it is read as the rowid.
    const FieldDef *identifier = numberedField(def);
    int column = firstColumn;
    for (const FieldDef &field : def.fields) {
        char *out = image + field.offset;
        const auto size = static_cast<std::size_t>(field.size);
        if (!isText(field.type)) {
            const std::int64_t n = storedNumber(stmt, column++, &field == identifier, firstColumn - 1);
            writeNumber(field, clampToField(field, n), image);
            continue;
        }
        // A blob is read as a blob: asking for its text would turn the row's
        // value into text, and a key read from the row afterwards with it.
        const int type = sqlite3_column_type(stmt, column);
        const auto *text = type == SQLITE_BLOB ? static_cast<const char *>(sqlite3_column_blob(stmt, column))
                                               : reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        // Asked after the text or blob, so that it counts the bytes of the form just fetched.
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
        ++column;
        if (field.type == FieldType::String) {
            const std::size_t n = text ? cp1252::fromUtf8({text, bytes}, out, size) : 0;
            // A String has no terminator and is filled up with blanks: 3 characters in a field of
            // 5 are followed by 2.
            std::memset(out + n, ' ', size - n);
        } else {
            // The other text types keep one byte for the closing zero, so a field of 10 holds 9
            // characters. The test keeps a size of 0 from wrapping round.
            const std::size_t capacity = size > 0 ? size - 1 : 0;
            const std::size_t n = text ? cp1252::fromUtf8({text, bytes}, out, capacity) : 0;
            std::memset(out + n, 0, size - n);
        }
    }
}

// Yields only integers and text, never NULL, which is what the = of an Equal read relies on.
KeyValues keyFromImage(const TableDef &def, const KeyDef &key, const char *image)
{
    KeyValues values;
    values.reserve(key.fields.size());
    for (int index : key.fields) {
        const FieldDef &field = def.fields[static_cast<std::size_t>(index)];
        if (isText(field.type))
            values.emplace_back(textOf(field, image));
        else
            values.emplace_back(readNumber(field, image));
    }
    return values;
}

KeyValues keyFromRow(sqlite3_stmt *stmt, int firstColumn, const KeyDef &key)
{
    KeyValues values;
    values.reserve(key.fields.size());
    for (int index : key.fields) {
        // Counts by the field's place in the table, so the statement must select every field, as
        // keyedsql::select() does; indexWalk() returns the key's columns alone.
        const int column = firstColumn + index;
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            values.emplace_back(std::monostate{});
            break;
        case SQLITE_INTEGER:
            values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, column)));
            break;
        case SQLITE_FLOAT:
            values.emplace_back(sqlite3_column_double(stmt, column));
            break;
        case SQLITE_BLOB: {
            const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt, column));
            // SQLite returns a null pointer for a blob of no bytes; it is kept as an empty blob,
            // distinct from NULL.
            values.emplace_back(
                Blob{std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))});
            break;
        }
        default: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
            values.emplace_back(
                std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))));
            break;
        }
        }
    }
    return values;
}

// Components take consecutive parameters from firstParam: two from ?1 on leave ?3 for the rowid of
// an EqualAfter read. A NULL component finds its records only through IS, as = is never true of
// NULL.
void bindKey(sqlite3 *db, sqlite3_stmt *stmt, int firstParam, const KeyValues &values)
{
    int param = firstParam;
    for (const KeyValue &value : values) {
        if (const auto *number = std::get_if<std::int64_t>(&value))
            sql::check(db, sqlite3_bind_int64(stmt, param, *number));
        else if (const auto *text = std::get_if<std::string>(&value))
            bindText(db, stmt, param, *text);
        else if (const auto *real = std::get_if<double>(&value))
            sql::check(db, sqlite3_bind_double(stmt, param, *real));
        else if (const auto *blob = std::get_if<Blob>(&value))
            sql::check(db, sqlite3_bind_blob64(stmt, param, blob->bytes.data(), blob->bytes.size(), SQLITE_TRANSIENT));
        else
            sql::check(db, sqlite3_bind_null(stmt, param));
        ++param;
    }
}

} // namespace drv::codec
