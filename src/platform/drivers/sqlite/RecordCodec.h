#pragma once

#include "platform/drivers/DriverTypes.h"

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Between the record image (Windows-1252 bytes, little-endian numbers) and
// the columns of a table file (UTF-8 text, integers).
namespace drv::codec {

// A blob another program stored in a key column, kept as a blob: SQLite
// orders blobs after every text.
struct Blob {
    std::string bytes;
};
// A key component as SQLite compares it: NULL, an integer, text, or what
// another program may have stored, a real or a blob.
using KeyValue = std::variant<std::monostate, std::int64_t, std::string, double, Blob>;
using KeyValues = std::vector<KeyValue>;

// Reads columns firstColumn, firstColumn + 1, ... into the image; column
// firstColumn - 1 is the row's rowid, as every read selects it first. What
// another program may have stored is read by the README's rule ("Values
// another program wrote"): a number field takes an integer or a real as
// SQLite's integer of it, the nearest the field holds beyond its range,
// and no number as 0 (the auto-numbered identifier as minus the rowid); a
// text field takes text or a blob as UTF-8, NULL as empty.
void readFields(sqlite3_stmt *stmt, int firstColumn, const TableDef &def, char *image);

KeyValues keyFromImage(const TableDef &def, const KeyDef &key, const char *image);
// The key components of the current row of a statement whose columns from
// firstColumn on are the table's fields in order.
KeyValues keyFromRow(sqlite3_stmt *stmt, int firstColumn, const KeyDef &key);
void bindKey(sqlite3 *db, sqlite3_stmt *stmt, int firstParam, const KeyValues &values);

} // namespace drv::codec
