#pragma once

#include <sqlite3.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>

// Thin ownership and error layer over the SQLite C API, private to the drivers.
namespace drv::sql {

struct DbCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// What SQLite said when a call failed: primary code, extended code, message.
class Error : public std::exception {
public:
    Error(int extendedCode, std::string text);
    static Error fromDb(sqlite3 *db, int rc);

    int code() const { return m_extended & 0xFF; }
    int extendedCode() const { return m_extended; }
    const std::string &text() const { return m_text; }
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    int m_extended;
    std::string m_text;
};

// Throws unless rc is SQLITE_OK, SQLITE_ROW or SQLITE_DONE.
void check(sqlite3 *db, int rc);
StmtPtr prepare(sqlite3 *db, std::string_view sql, bool persistent = false);
void exec(sqlite3 *db, const std::string &sql);
// True on a row, false when done; throws (after resetting the statement) otherwise.
bool Step(sqlite3 *db, sqlite3_stmt *stmt);
// The single value of a one-row query.
long long queryInt(sqlite3 *db, const std::string &sql);
std::string queryText(sqlite3 *db, const std::string &sql);

// "name" with embedded quotes doubled: identifiers come only from table
// definitions, but they are still never pasted unquoted.
std::string quote(std::string_view identifier);

// Resets a reused statement when the scope ends, whatever way it ends.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt *stmt) : m_stmt(stmt) { }
    ~ResetOnExit() { sqlite3_reset(m_stmt); }
    ResetOnExit(const ResetOnExit &) = delete;
    ResetOnExit &operator=(const ResetOnExit &) = delete;

private:
    sqlite3_stmt *m_stmt;
};

// A transaction that rolls back when it goes out of scope uncommitted.
class Transaction {
public:
    enum class Mode { Deferred, Immediate };
    Transaction(sqlite3 *db, Mode mode);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    sqlite3 *m_db;
    bool m_done = false;
};

// A unit of writing that is atomic whether or not a transaction is already
// open: BEGIN IMMEDIATE on its own, a savepoint inside someone's transaction.
class WriteScope {
public:
    explicit WriteScope(sqlite3 *db);
    ~WriteScope();
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    void commit();

private:
    sqlite3 *m_db;
    bool m_nested;
    bool m_done = false;
};

} // namespace drv::sql
