#pragma once

#include "platform/drivers/DriverTypes.h"

#include <sqlite3.h>

#include <string>
#include <string_view>

// What makes a SQLite file one of our table files, and how it is made.
namespace drv::schema {

// PRAGMA application_id of every table file ("TRSP"), and the layout version
// kept in PRAGMA user_version.
inline constexpr int kApplicationId = 0x54525350;
inline constexpr int kFormatVersion = 1;

enum class State {
    Ours,     // marked as ours, holding this table with these columns
    Empty,    // no schema at all: a file whose creation was interrupted
    Missing,  // a table kept in its home's file: the home is ours, this table not made yet
    Unmarked, // no mark, but exactly this table and an index of each of its
              // keys: a dump of one of ours restored into a new file
    Foreign,  // anything else; never touched
};

struct Inspection {
    State state = State::Foreign;
    std::string problem; // why the file is foreign
};

// Reads the file's marks and the table's columns. Throws sql::Error when
// SQLite cannot read the file (not a database, damaged, locked).
Inspection inspect(sqlite3 *db, std::string_view schema, const TableDef &def);

// Makes the table, its indexes and the marks in an empty file (a table kept
// in another's file: its home's table first), then sets the journal mode;
// in its home's file, only the table Missing there. Any other file is left
// as it is, ours or not: the inspection made under the write lock says which
// it was.
Inspection create(sqlite3 *db, std::string_view schema, const TableDef &def);

// Empty when every key has its index as defined; otherwise which one does not.
std::string invalidKey(sqlite3 *db, std::string_view schema, const TableDef &def);
enum class KeyIndex { AsDefined, Missing, Differs };
KeyIndex keyIndex(sqlite3 *db, std::string_view schema, const TableDef &def, int key);

// Marks an Unmarked file as ours, with its keys rebuilt when an index is not
// as defined or holds its entries out of the key's order; all or nothing. A
// file found in another state meanwhile is left as it is: the inspection
// made under the write lock says which it was.
Inspection adopt(sqlite3 *db, std::string_view schema, const TableDef &def);

// Drops the index of every key of the table, those that are there.
void dropKeys(sqlite3 *db, std::string_view schema, const TableDef &def);
// Builds the index of every key of the table, none of which may exist; a
// key whose records do not fit it (a duplicate in a unique key) is named in
// the error thrown.
void buildKeys(sqlite3 *db, std::string_view schema, const TableDef &def);
// Drops and builds every index of the table's keys, all or nothing.
void rebuildKeys(sqlite3 *db, std::string_view schema, const TableDef &def);

bool isWal(sqlite3 *db, std::string_view schema);
// Durable commits, for a file that has just joined a connection: SQLite
// refuses the setting inside a transaction, so it is never made later.
void configureConnection(sqlite3 *db, std::string_view schema);
// The journal mode the definition asks for (its home's, for a table kept in
// another's file); it is kept in the file.
void setJournalMode(sqlite3 *db, std::string_view schema, const TableDef &def);

} // namespace drv::schema
