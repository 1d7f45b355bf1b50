#pragma once

#include "platform/drivers/Store.h"
#include "platform/drivers/sqlite/KeyedConnection.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace drv {

class SqliteFile;

// A logical thread's connections to the SQLite files: one per group of
// files, or per file of no group, kept while a handle or a transaction
// needs it. A transaction is one SQLite transaction on one connection, so
// it spans the files of one group.
class SqliteSession final : public StoreSession {
public:
    SqliteSession();
    ~SqliteSession() override;

    std::unique_ptr<StoreFile> newFile(const TableDef &def, char *record) override;
    std::unique_ptr<StoreBulkInsert> newBulkInsert(StoreFile &file) override;
    Result begin(const std::vector<StoreFile *> &files, int timeoutMs) override;
    Result commit() override;
    Result rollback() override;
    bool inTransaction() const override;
    void setTimeouts(int accessCheckMs, int busyMs) override;
    void closeReads() override;

    // This session's own handle behind file; null when file is not one.
    SqliteFile *own(StoreFile *file) const;
    // A handle that goes away.
    void forget(SqliteFile *file);

    int accessCheckMs() const { return m_accessCheckMs; }
    int busyMs() const { return m_busyMs; }
    // The connection that reaches the file, made when there is none, waiting waitMs for locks.
    std::shared_ptr<KeyedConnection> connectionFor(const TableDef &def, int waitMs,
                                                   KeyedConnection::Reach reach = KeyedConnection::Reach::Shared);
    // Forgets a connection that no open file and no transaction needs.
    void dropIfIdle(const std::shared_ptr<KeyedConnection> &connection);
    // Ends the reads of the connection that reaches the file, if any does.
    void closeReadsOf(const std::string &diskName);

private:
    static std::string connectionKey(const TableDef &def);

    // Keyed by group ("g:MENUS") or, for a file of no group, by disk name ("f:PEO").
    std::map<std::string, std::shared_ptr<KeyedConnection>> m_connections;
    std::shared_ptr<KeyedConnection> m_transaction;
    std::vector<SqliteFile *> m_files;
    int m_accessCheckMs = 1000;
    int m_busyMs = 5000;
};

// Ends the reads of every connection of this thread's sessions that reaches
// the file: a write never waits for a read of its own thread, and a read that
// follows a write of this thread sees it.
void closeReadsOfFile(const std::string &diskName);

} // namespace drv
