#pragma once

#include "platform/drivers/DriverTypes.h"

#include <cstddef>
#include <string>
#include <string_view>

// The SQL text of a keyed table file. Names come from the table definition
// and are always quoted; values are always parameters.
namespace drv::keyedsql {

// The statements that read a table in one order (a key, or -1 for file order).
// Every one selects rowid first, then the fields in order.
enum class Read {
    First,       // from the start of the order
    Last,        // from the end, backwards
    After,       // key: keys > (?1..?n); file order: rowid > ?1
    Before,      // key: keys < (?1..?n), backwards; file order: rowid < ?1, backwards
    Equal,       // the first record whose key equals ?1..?n
    EqualAfter,  // keys = (?1..?n) and rowid > ?n+1: the rest of a run of equal keys
    EqualBefore, // keys = (?1..?n) and rowid < ?n+1, backwards
};
inline constexpr int kReadCount = 7;

std::string tableName(const TableDef &def, std::string_view schema);
std::string indexName(const TableDef &def, int key);

std::string createTable(const TableDef &def, std::string_view schema);
// The definition as SQLite keeps it in sqlite_schema, to tell whether an
// index is the one this key needs.
std::string indexDefinition(const TableDef &def, int key);
std::string createIndex(const TableDef &def, std::string_view schema, int key);
std::string dropIndex(const TableDef &def, std::string_view schema, int key);

std::string select(const TableDef &def, std::string_view schema, int key, Read read);
// The rowid and the key's columns of every entry of the key's index, in the
// order the index holds them (the index itself is walked, never a sort).
std::string indexWalk(const TableDef &def, std::string_view schema, int key);
std::string selectByRowid(const TableDef &def, std::string_view schema);
std::string Count(const TableDef &def, std::string_view schema);
// `rows` rows of every field, their values bound in order from ?1 on.
std::string insert(const TableDef &def, std::string_view schema, std::size_t rows = 1);
// SET every field from ?1..?n WHERE rowid = ?n+1.
std::string update(const TableDef &def, std::string_view schema);
std::string deleteRow(const TableDef &def, std::string_view schema);
// A statement that takes the file's write lock and changes nothing.
std::string writeProbe(const TableDef &def, std::string_view schema);

// The records of the table changed or removed, in order: a table,
// <table>_rewrites, of the latest kRewritesKept of them (their count so far
// and the position of each), that two triggers of the table keep, for every
// program that writes it.
constexpr int kRewritesKept = 1024;
std::string rewritesTableName(const TableDef &def);
// The statements that make it, each a no-op where its object is there.
std::string createRewritesTable(const TableDef &def, std::string_view schema);
std::string createRewriteTrigger(const TableDef &def, std::string_view schema, bool onDelete);
// The count so far; the positions rewritten after ?1, each with the first count after ?1.
std::string selectRewrites(const TableDef &def, std::string_view schema);
std::string selectRewrittenSince(const TableDef &def, std::string_view schema);

} // namespace drv::keyedsql
