#pragma once

// The private state behind KeyedFile and KeyedSession, shared by their two
// source files.

#include "platform/drivers/sqlite/KeyedConnection.h"
#include "platform/drivers/sqlite/KeyedCursor.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/sqlite/Sqlite.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drv {

struct KeyedSession::Impl {
    // Keyed by group ("g:MENUS") or, for a file of no group, by disk name ("f:PEO").
    std::map<std::string, std::shared_ptr<KeyedConnection>> connections;
    std::shared_ptr<KeyedConnection> transaction;
    std::vector<KeyedFile *> files;
    int accessCheckMs = 1000;
    int busyMs = 5000;

    static std::string ConnectionKey(const TableDef &def);
    // The connection that reaches the file, made when there is none, waiting waitMs for locks.
    std::shared_ptr<KeyedConnection> connectionFor(const TableDef &def, int waitMs,
                                                   KeyedConnection::Reach reach = KeyedConnection::Reach::Shared);
    // Forgets a connection that no open file and no transaction needs.
    void dropIfIdle(const std::shared_ptr<KeyedConnection> &connection);
    void closeReads();
};

struct KeyedFile::Impl {
    Impl(KeyedSession &s, const TableDef &d, void *r);

    KeyedSession::Impl *session; // null once the session has ended
    const TableDef &def;
    char *record;

    std::shared_ptr<KeyedConnection> connection;
    std::string schema;
    KeyedCursor cursor;
    bool open = false;
    bool readOnly = false;
    std::optional<int> badKey; // a key given to set() that the table does not have

    RecordPosition position = 0;
    // The record as last read or written: put() refuses when the stored one differs.
    std::vector<char> readImage;
    // The texts of the record last written, bound where they lie: declared
    // before the statements that point into them, so that those go first.
    std::vector<std::string> texts;

    sql::StmtPtr insert;
    sql::StmtPtr update;
    sql::StmtPtr remove;
    sql::StmtPtr byRowid;
    sql::StmtPtr count;

    sqlite3 *db() const { return connection->db(); }
    sqlite3_stmt *prepared(sql::StmtPtr &slot, const std::string &sql);
    // Reaches the file through the session's connection and checks that it
    // is ours (and its keys, when checkKeys); on failure nothing stays attached.
    Result attach(bool wantWrite, bool checkKeys, KeyedConnection::Reach reach = KeyedConnection::Reach::Shared);
    // Whether no program can be writing the file: nobody may write its
    // folder, and no journal or shared memory of a program that has it open
    // lies beside it.
    bool nobodyCanWrite() const;
    Result verify(bool wantWrite, bool checkKeys); // throws sql::Error
    void detach();
    // Before any write: no read of this thread may hold the file.
    void closeReadsForWrite();
    Result startWrite(bool onRecord);
    void remember(const char *image);
    // Whether the table has the key; -1, file order, counts where fileOrder is allowed.
    bool hasKey(int key, bool fileOrder) const;
    // Where set(), setFrom() and setLast() choose the order of the reads.
    bool choose(int key);
};

} // namespace drv
