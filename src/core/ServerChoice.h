#pragma once

#include <QString>

#include <optional>

namespace traspaso {

// Where the tables are, chosen once at start: on the PostgreSQL server that
// `server` names (the --server option), or else [Database] Server= of
// ./traspaso.INI, in the schema that the string's schema= names, or else
// [Database] Schema=, or else "traspaso"; with neither, the SQLite files of
// the current directory. A server is reached once here, its schema made
// when it is missing. Returns the exit code when the program ends here: 1,
// with one line on stderr, for a string that is refused (one with a
// password says where a password belongs) or a server that cannot be
// reached. Otherwise nothing, and every session works on the chosen store.
std::optional<int> chooseStoreAtStart(const QString &server);

// traspaso --copy-to-server CONNINFO: the tables of the current directory's
// files into the server's schema, in one transaction, one line on stdout
// per table with the rows it copied. Returns the exit code: 0 when copied,
// 1 (with one line on stderr) when refused or failed, nothing copied.
int copyToServer(const QString &server);

} // namespace traspaso
