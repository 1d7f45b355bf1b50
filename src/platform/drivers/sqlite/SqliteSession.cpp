/*
 * Keeps one thread's SQLite connections and runs its transactions on them. Handles whose tables
 * share a connection key get the same connection from m_connections, and begin() takes a write
 * transaction on it and holds it in m_transaction until commit() or rollback() lets it go. Both of
 * these empty m_transaction before their SQL runs, so the session counts as out of the transaction
 * even when that SQL fails. Sessions also join a list for their thread, through which one session
 * can end the reads of the others.
 */
#include "platform/drivers/sqlite/SqliteSession.h"

#include "platform/drivers/ThreadSessions.h"
#include "platform/drivers/sqlite/KeyedErrors.h"
#include "platform/drivers/sqlite/KeyedSchema.h"
#include "platform/drivers/sqlite/SqliteBulkInsert.h"
#include "platform/drivers/sqlite/SqliteFile.h"

#include <algorithm>

namespace drv {

namespace {

using Sessions = ThreadSessions<SqliteSession>;

const std::vector<SqliteSession *> &sessions()
{
    return Sessions::all();
}

void closeAllReads()
{
    for (SqliteSession *session : sessions())
        session->closeReads();
}

} // namespace

void closeReadsOfFile(const std::string &diskName)
{
    for (SqliteSession *session : sessions())
        session->closeReadsOf(diskName);
}

SqliteSession::SqliteSession()
{
    Sessions::join(this);
}

SqliteSession::~SqliteSession()
{
    // Undone while the files are still attached, before their handles are closed below.
    if (m_transaction)
        rollback();
    // A copy, so that a forget() reached while a file closes cannot invalidate the loop's
    // iterators.
    const std::vector<SqliteFile *> files = m_files;
    for (SqliteFile *file : files) {
        file->close();
        // The caller owns the handle and may keep it longer than the session, so its pointer back
        // is cleared.
        file->sessionEnded();
    }
    Sessions::leave(this);
}

std::unique_ptr<StoreFile> SqliteSession::newFile(const TableDef &def, char *record)
{
    auto file = std::make_unique<SqliteFile>(*this, def, record);
    // A plain pointer beside the caller's unique_ptr: the handle has to leave through forget()
    // before it is destroyed, or own() and the destructor would work with a dangling pointer.
    m_files.push_back(file.get());
    return file;
}

std::unique_ptr<StoreBulkInsert> SqliteSession::newBulkInsert(StoreFile &file)
{
    return std::make_unique<SqliteBulkInsert>(*this, file);
}

SqliteFile *SqliteSession::own(StoreFile *file) const
{
    // Only addresses are compared, so a handle of another session or another driver is not
    // dereferenced and simply gives null.
    const auto it = std::find_if(m_files.begin(), m_files.end(), [file](const SqliteFile *f) { return f == file; });
    return it == m_files.end() ? nullptr : *it;
}

void SqliteSession::forget(SqliteFile *file)
{
    m_files.erase(std::remove(m_files.begin(), m_files.end(), file), m_files.end());
}

std::string SqliteSession::connectionKey(const TableDef &def)
{
    const TableDef &owner = fileOwner(def);
    // An empty group name counts as no group. The prefixes keep a group and a file of the same
    // name apart: "g:PEO" and "f:PEO" are two connections.
    if (owner.group && *owner.group)
        return std::string("g:") + owner.group;
    return std::string("f:") + owner.diskName;
}

std::shared_ptr<KeyedConnection> SqliteSession::connectionFor(const TableDef &def, int waitMs,
                                                              KeyedConnection::Reach reach)
{
    const std::string key = connectionKey(def);
    auto it = m_connections.find(key);
    // A connection already there is returned as it is; waitMs and reach matter only when one is
    // made.
    if (it != m_connections.end())
        return it->second;
    // Made before it enters the map, so a constructor that throws leaves no entry behind.
    auto connection = std::make_shared<KeyedConnection>(def, waitMs, reach);
    m_connections.emplace(key, connection);
    return connection;
}

void SqliteSession::dropIfIdle(const std::shared_ptr<KeyedConnection> &connection)
{
    // The transaction's connection stays even when idle, which is why commit() and rollback()
    // clear m_transaction before they call this.
    if (!connection || !connection->idle() || connection == m_transaction)
        return;
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->second == connection) {
            m_connections.erase(it);
            return;
        }
    }
}

void SqliteSession::closeReads()
{
    for (auto &entry : m_connections)
        entry.second->closeReads();
}

void SqliteSession::closeReadsOf(const std::string &diskName)
{
    // Reads end for the whole connection, so those on other files of the same group end too.
    for (auto &entry : m_connections) {
        if (entry.second->hasFile(diskName))
            entry.second->closeReads();
    }
}

void SqliteSession::setTimeouts(int accessCheckMs, int busyMs)
{
    m_accessCheckMs = accessCheckMs;
    m_busyMs = busyMs;
    for (auto &entry : m_connections)
        entry.second->setBusyTimeout(busyMs);
}

Result SqliteSession::begin(const std::vector<StoreFile *> &files, int timeoutMs)
{
    if (m_transaction)
        return fail(TransactionFailed, "a transaction is already active in this session");
    if (files.empty())
        return fail(TransactionFailed, "a transaction needs at least one file");
    std::shared_ptr<KeyedConnection> connection;
    for (StoreFile *storeFile : files) {
        SqliteFile *file = own(storeFile);
        if (!file || !file->isOpen())
            return fail(FileNotOpen, "a file of the transaction is not open in this session");
        // There is one connection per key, so comparing pointers is enough to tell whether two
        // files share a group.
        if (connection && file->connection() != connection)
            return fail(TransactionFailed, "the files of a transaction must belong to one group");
        connection = file->connection();
        if (file->isReadOnly())
            return fail(AccessDenied, "a file of the transaction is open read-only");
    }
    sqlite3 *db = connection->db();
    // SQLite commits several files atomically only with rollback journals.
    if (connection->schemaCount() > 1) {
        for (const std::string &schema : connection->schemaNames()) {
            try {
                if (schema::isWal(db, schema))
                    return fail(TransactionFailed,
                                "file " + schema
                                    + " is in WAL mode: a transaction over several "
                                      "files is atomic only with rollback journals");
            } catch (const sql::Error &error) {
                return fromSqlite(error, TransactionFailed);
            }
        }
    }
    // The write transaction must not start on top of a read already under way on this connection.
    connection->closeReads();
    // BEGIN IMMEDIATE asks for the write lock at once instead of at the first write, so timeoutMs
    // covers that wait alone; success and failure both put m_busyMs back.
    connection->setBusyTimeout(timeoutMs);
    try {
        sql::exec(db, "BEGIN IMMEDIATE");
    } catch (const sql::Error &error) {
        connection->setBusyTimeout(m_busyMs);
        Result result = fromSqlite(error, TransactionFailed);
        // Whatever SQLite reported, the caller sees TransactionFailed as the code and its text.
        result.code = TransactionFailed;
        result.text = codeText(TransactionFailed);
        return result;
    }
    connection->setBusyTimeout(m_busyMs);
    m_transaction = connection;
    return {};
}

Result SqliteSession::commit()
{
    if (!m_transaction)
        return fail(DriverError, "no transaction is active");
    std::shared_ptr<KeyedConnection> connection = std::move(m_transaction);
    m_transaction.reset();
    // A read of this thread on a rollback-journal file would keep the
    // commit waiting for itself.
    closeAllReads();
    Result result;
    try {
        sql::exec(connection->db(), "COMMIT");
    } catch (const sql::Error &error) {
        result = fromSqlite(error);
        // A COMMIT refused as busy leaves the transaction open. It is rolled back here so the
        // connection does not keep its locks, and the caller still gets the error of the COMMIT.
        if (connection->inTransaction())
            sqlite3_exec(connection->db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    dropIfIdle(connection);
    return result;
}

Result SqliteSession::rollback()
{
    if (!m_transaction)
        return fail(DriverError, "no transaction is active");
    std::shared_ptr<KeyedConnection> connection = std::move(m_transaction);
    m_transaction.reset();
    // Reads left open across a ROLLBACK can fail at their next step.
    connection->closeReads();
    Result result;
    // SQLite ends the transaction by itself after some errors, such as a full disk; a ROLLBACK
    // would then fail, so it is skipped and the result is success.
    if (connection->inTransaction()) {
        try {
            sql::exec(connection->db(), "ROLLBACK");
        } catch (const sql::Error &error) {
            result = fromSqlite(error);
        }
    }
    dropIfIdle(connection);
    return result;
}

bool SqliteSession::inTransaction() const
{
    return m_transaction != nullptr;
}

} // namespace drv
