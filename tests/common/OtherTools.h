#pragma once

#include <QString>

#include <sqlite3.h>

// What tools other than the program do to a table file, for the suites that
// show the program coping with it.

// How such a tool compares W1252_ES_NOCASE text.
enum class ToolCollation {
    Ours,    // the program's own, as the collation extension registers it
    StandIn, // a stand-in of the tool's own under that name: plain byte order,
             // as a database browser fills in for a collation it does not know
    None,    // none: what needs the collation fails
};

// Gives the connection the collation the tool has; false when it cannot.
bool giveCollation(sqlite3 *db, ToolCollation collation);

// What the sqlite3 tool's `.dump` of the table file from holds, replayed
// into a new file to as the tool replays it: the tables, their rows, then the
// indexes, each statement as it stands, one that fails skipped and the rest
// gone on with. The file's marks are not part of a dump. False when from
// cannot be read or to cannot be made.
bool restoreDump(const QString &from, const QString &to, ToolCollation collation);
