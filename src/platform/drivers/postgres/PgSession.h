#pragma once

#include "platform/drivers/Store.h"
#include "platform/drivers/postgres/PgConnection.h"

#include <string>
#include <vector>

namespace drv {

class PgFile;

// A logical thread's connection to the server, shared by all its handles,
// and its transactions: one transaction of the server over the files of one
// group. Its begin() takes each file's write lock (an advisory lock of the
// transaction, named after the table), so that writers in transactions take
// turns as they do on the SQLite files: a number read as the highest in one
// stays the highest until its commit.
class PgSession final : public StoreSession {
public:
    explicit PgSession(const pg::Server &server);
    ~PgSession() override;

    std::unique_ptr<StoreFile> newFile(const TableDef &def, char *record) override;
    std::unique_ptr<StoreBulkInsert> newBulkInsert(StoreFile &file) override;
    Result begin(const std::vector<StoreFile *> &files, int timeoutMs) override { return begin(files, timeoutMs, false); }
    // exclusive: no other writer until the commit (a load); readers go on.
    Result begin(const std::vector<StoreFile *> &files, int timeoutMs, bool exclusive);
    Result commit() override;
    Result rollback() override;
    bool inTransaction() const override { return m_conn.inTransaction(); }
    void setTimeouts(int accessCheckMs, int busyMs) override;
    void closeReads() override;

    // This session's own handle behind file; null when file is not one.
    PgFile *own(StoreFile *file) const;
    void forget(PgFile *file);

    pg::PgConnection &connection() { return m_conn; }
    const std::string &schema() const { return m_conn.server().schema; }
    int accessCheckMs() const { return m_accessCheckMs; }
    int busyMs() const { return m_busyMs; }
    void closeReadsOf(const std::string &table);

private:
    pg::PgConnection m_conn;
    std::vector<PgFile *> m_files;
    int m_accessCheckMs = 1000;
    int m_busyMs = 5000;
};

// Ends the reads of every handle of this thread's sessions on the table: a
// read that follows a write of this thread sees it.
void closeReadsOfTable(const std::string &schema, const std::string &table);
// Ends every read of this thread's sessions.
void closeAllPgReads();

} // namespace drv
