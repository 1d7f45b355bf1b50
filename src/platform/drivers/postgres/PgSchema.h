#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/drivers/postgres/PgConnection.h"

#include <string>
#include <string_view>

// What makes a table on the server one of our table files, and how it is
// made: the schema's catalogue (traspaso_tables) names every table this
// program made there, with our mark and the layout's version, as the SQLite
// files carry theirs in application_id and user_version.
namespace drv::pgschema {

inline constexpr int kApplicationId = 0x54525350; // "TRSP", as in the SQLite files
inline constexpr int kFormatVersion = 1;

enum class State {
    Ours,    // in the catalogue, with this table's columns
    Missing, // no such table
    Foreign, // anything else; never touched
};

struct Inspection {
    State state = State::Foreign;
    std::string problem; // why the table is foreign
    std::string oid;     // the table's, when it is there
    bool canRead = false;
    bool canWrite = false;
};

// Throws pg::Error when the server cannot be asked.
Inspection inspect(pg::PgConnection &conn, std::string_view schema, const TableDef &def);

bool schemaExists(pg::PgConnection &conn, std::string_view schema);
// Makes the schema when it is missing (with the catalogue and the function
// that tells listeners of a change).
void makeSchema(pg::PgConnection &conn, std::string_view schema);

// Makes the table with its indexes, its trigger and its catalogue entry, in
// one transaction of the connection (which must have none open), under a
// lock that makes two programs creating it at once take turns. A table that
// is there already is left as it is: the inspection says which it was.
Inspection create(pg::PgConnection &conn, std::string_view schema, const TableDef &def);
// The same inside the connection's own transaction, and without the
// indexes unless withKeys (buildKeys() makes them later).
Inspection make(pg::PgConnection &conn, std::string_view schema, const TableDef &def, bool withKeys);

// Empty when every key has its index as defined; otherwise which one does not.
std::string invalidKey(pg::PgConnection &conn, const std::string &oid, const TableDef &def);
// Drops the indexes of the table's keys, those that are there; builds them,
// naming in the error a key whose records do not fit it.
void dropKeys(pg::PgConnection &conn, std::string_view schema, const TableDef &def);
void buildKeys(pg::PgConnection &conn, std::string_view schema, const TableDef &def);

// The tables of ours the schema holds, by name; empty when it holds none or is missing.
std::vector<std::string> ourTables(pg::PgConnection &conn, std::string_view schema);

} // namespace drv::pgschema
