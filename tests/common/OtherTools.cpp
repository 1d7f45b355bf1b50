/*
 * Replays one SQLite file into another over plain connections, with the collation the caller
 * picks. restoreDump reads the CREATE statements from the source's sqlite_schema and runs them on
 * the target, while copyRows moves the rows over between the tables and the indexes. The collation
 * is registered on the target before any statement runs, and one transaction spans the whole
 * replay.
 */
#include "common/OtherTools.h"

#include "platform/drivers/sqlite/W1252Collation.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstring>

namespace {

// The shared length is compared first, and on a tie the shorter text sorts first: "ab" against
// "abc" gives 2 - 3 = -1.
int byteOrder(void *, int size1, const void *text1, int size2, const void *text2)
{
    const int c = std::memcmp(text1, text2, static_cast<std::size_t>(std::min(size1, size2)));
    return c != 0 ? c : size1 - size2;
}

// Owns its handle, so it cannot be copied: two owners would close it twice. SQLite can hand back a
// handle even when opening fails, so that one is closed and db left null for the caller to test;
// closing null in the destructor does nothing.
struct Connection {
    sqlite3 *db = nullptr;
    Connection(const QString &file, int flags)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
    }
    ~Connection() { sqlite3_close(db); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
};

// A statement that cannot be prepared gives an empty list. The text is copied because SQLite's
// pointer is good only until the next step.
QList<QByteArray> column(sqlite3 *db, const char *sql)
{
    QList<QByteArray> out;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return out;
}

// Every row of the table from into the same table of to, values as they are.
void copyRows(sqlite3 *from, sqlite3 *to, const QByteArray &table)
{
    const QByteArray quoted = '"' + QByteArray(table).replace('"', "\"\"") + '"';
    sqlite3_stmt *read = nullptr;
    if (sqlite3_prepare_v2(from, "SELECT * FROM " + quoted, -1, &read, nullptr) != SQLITE_OK)
        return;
    const int columns = sqlite3_column_count(read);
    // One placeholder for each column: three columns give "?,?,?".
    QByteArray params;
    for (int i = 1; i <= columns; ++i)
        params += (i > 1 ? ",?" : "?");
    sqlite3_stmt *write = nullptr;
    sqlite3_prepare_v2(to, "INSERT INTO " + quoted + " VALUES(" + params + ")", -1, &write, nullptr);
    // The insert stays null when it cannot be prepared, for instance because the table's CREATE
    // failed on the target; no row is then read.
    while (write && sqlite3_step(read) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i)
            sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i));
        sqlite3_step(write); // a row the tool cannot write is skipped
        // A stepped statement must be reset before it can take new bindings for the next row.
        sqlite3_reset(write);
    }
    sqlite3_finalize(write);
    sqlite3_finalize(read);
}

} // namespace

bool giveCollation(sqlite3 *db, ToolCollation collation)
{
    switch (collation) {
    case ToolCollation::Ours:
        return drv::registerNoCaseCollation(db) == SQLITE_OK;
    case ToolCollation::StandIn:
        return sqlite3_create_collation_v2(db, drv::kNoCaseCollation, SQLITE_UTF8, nullptr, &byteOrder, nullptr)
            == SQLITE_OK;
    case ToolCollation::None:
        return true;
    }
    return false;
}

bool restoreDump(const QString &from, const QString &to, ToolCollation collation)
{
    Connection source(from, SQLITE_OPEN_READONLY);
    Connection target(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!source.db || !target.db || !giveCollation(target.db, collation))
        return false;
    sqlite3_exec(target.db, "BEGIN", nullptr, nullptr, nullptr);
    // Indexes that SQLite makes by itself for PRIMARY KEY and UNIQUE have no sql, so they are left
    // out here; running the CREATE TABLE makes them again.
    const auto objects = [&](const char *what, const char *type) {
        return column(source.db,
                      QByteArray("SELECT ") + what + " FROM sqlite_schema WHERE type = '" + type
                          + "' AND sql IS NOT NULL AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    };
    for (const QByteArray &sql : objects("sql", "table"))
        sqlite3_exec(target.db, sql.constData(), nullptr, nullptr, nullptr);
    for (const QByteArray &table : objects("name", "table"))
        copyRows(source.db, target.db, table);
    // Built once the rows are in: a CREATE INDEX that fails, say for want of the collation, leaves
    // the copied rows in place.
    for (const QByteArray &sql : objects("sql", "index"))
        sqlite3_exec(target.db, sql.constData(), nullptr, nullptr, nullptr);
    return sqlite3_exec(target.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}
