#pragma once

#include "platform/drivers/DriverTypes.h"

#include <string>
#include <string_view>
#include <vector>

// The SQL text of a table file kept on the server. Names come from the
// table definition and the schema the user chose, always quoted; values are
// always parameters.
//
// A table file is one table named after the disk name in lower case, so
// that psql finds it unquoted: a column per field, named after it in lower
// case (integer, or text in UTF-8 byte order), then for every text field of
// a case-insensitive key a bytea column "<field>:nocase" holding
// cp1252::noCaseSortKey of it, which that key indexes, and last "rowid",
// the record's position.
namespace drv::pgsql {

std::string lower(std::string_view name);
std::string tableName(const TableDef &def, std::string_view schema); // "schema"."peo"
std::string bareName(const TableDef &def);                           // peo
std::string indexName(const TableDef &def, int key);                 // peo_keylastname
std::string columnName(const FieldDef &field);                       // lastname
std::string sortKeyName(const FieldDef &field);                      // lastname:nocase
std::string catalogueName(std::string_view schema);
std::string changedFunction(std::string_view schema);

// The fields whose sort keys the table keeps, as indexes into def.fields.
std::vector<int> sortKeyFields(const TableDef &def);
// Whether a key component is read and compared through its sort key.
bool bySortKey(const TableDef &def, const KeyDef &key, int field);
// Whether records of equal keys can be there, to be ordered by position.
bool hasTies(const TableDef &def, int key);
// The columns of the key's index, in order, as the catalogue names them.
std::vector<std::string> indexColumns(const TableDef &def, int key);

std::string createTable(const TableDef &def, std::string_view schema);
std::string createIndex(const TableDef &def, std::string_view schema, int key);
std::string dropIndex(const TableDef &def, std::string_view schema, int key);
std::string createTrigger(const TableDef &def, std::string_view schema);

// What a read seeks from.
enum class Bound {
    None,      // the whole order
    After,     // beyond the values (and position, where ties are)
    From,      // the values themselves and beyond
    Equal,     // only the values
};

// Every read selects rowid, xmin, then the fields in order. Its parameters
// are the key's values (its sort keys where it has them), the position when
// withRowid, and last the most records to give.
std::string select(const TableDef &def, std::string_view schema, int key, bool forward, Bound bound,
                   bool withRowid);
std::string selectByRowid(const TableDef &def, std::string_view schema);
std::string count(const TableDef &def, std::string_view schema);
// Parameters: the fields in order, then their sort keys; gives rowid and xmin.
std::string insert(const TableDef &def, std::string_view schema);
// The same parameters, then the position and the row version read; gives xmin.
std::string update(const TableDef &def, std::string_view schema);
std::string deleteRow(const TableDef &def, std::string_view schema);
// COPY of the fields and their sort keys, with the position first when withRowid.
std::string copyIn(const TableDef &def, std::string_view schema, bool withRowid);

} // namespace drv::pgsql
