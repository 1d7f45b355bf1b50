#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/drivers/KeyedFile.h"

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

// What a check of a table file looks at beyond its marks and columns:
// SQLite's integrity check, and the keys' indexes as their keys define them
// and in their keys' order. Each throws sql::Error when SQLite cannot read.
namespace drv::check {

// Empty when the index of the key, walked in its stored order, holds every
// entry after the one before it under the key's order (a run of equal keys
// by rowid); otherwise the first pair found the wrong way round.
std::string keyOrderProblem(sqlite3 *db, std::string_view schema, const TableDef &def, int key);

// What integrity_check and the walk of every key find in a file of ours;
// damage that stops a read is one of the findings.
std::vector<FileCheck::Finding> findings(sqlite3 *db, std::string_view schema, const TableDef &def);

// The records, read from the table itself rather than from an index; -1
// when damage stops the count.
std::int64_t records(sqlite3 *db, std::string_view schema, const TableDef &def);

} // namespace drv::check
