/*
 * Runs transactions over one PostgreSQL connection and ends reads across the sessions of the same
 * thread. A session joins the ThreadSessions list when built and leaves it when destroyed; the
 * free functions walk that list, so a begin, commit or rollback on one session also closes the
 * reads of the others. The caller owns the handles newFile() makes, while m_files keeps plain
 * pointers to them. commit() and rollback() fail unless a transaction is active.
 */
#include "platform/drivers/postgres/PgSession.h"

#include "platform/drivers/ThreadSessions.h"
#include "platform/drivers/postgres/PgBulkInsert.h"
#include "platform/drivers/postgres/PgErrors.h"
#include "platform/drivers/postgres/PgFile.h"
#include "platform/drivers/postgres/PgSchema.h"
#include "platform/drivers/postgres/PgSql.h"

#include <algorithm>
#include <utility>

namespace drv {

namespace {

// The second number of a table's write lock (the first is ours): the same
// in every program.
std::int32_t lockNumber(const std::string &name)
{
    // A 32-bit FNV-1a hash: it depends on the bytes of the name alone, so separate processes get
    // the same number without sharing anything.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    // The two-number advisory lock takes signed 32-bit values, so large hashes turn negative: an
    // empty name's 2166136261 becomes -2128831035.
    return static_cast<std::int32_t>(hash);
}

const std::vector<PgSession *> &sessions()
{
    return ThreadSessions<PgSession>::all();
}

} // namespace

void closeReadsOfTable(const std::string &schema, const std::string &table)
{
    for (PgSession *session : sessions()) {
        if (session->schema() == schema)
            session->closeReadsOf(table);
    }
}

void closeAllPgReads()
{
    for (PgSession *session : sessions())
        session->closeReads();
}

PgSession::PgSession(const pg::Server &server) : m_conn(server)
{
    m_conn.setLockTimeout(m_busyMs);
    // Joins last: if a step before it throws, no pointer to a half-built session stays in the
    // list.
    ThreadSessions<PgSession>::join(this);
}

PgSession::~PgSession()
{
    if (m_conn.inTransaction())
        m_conn.rollback();
    // Loops over a copy, because a forget() called meanwhile erases from m_files and would
    // invalidate the iteration.
    const std::vector<PgFile *> files = m_files;
    for (PgFile *file : files) {
        file->close();
        file->sessionEnded();
    }
    ThreadSessions<PgSession>::leave(this);
}

std::unique_ptr<StoreFile> PgSession::newFile(const TableDef &def, char *record)
{
    auto file = std::make_unique<PgFile>(*this, def, record);
    // Only a plain pointer is kept, so forget() has to remove it before the handle is destroyed.
    m_files.push_back(file.get());
    return file;
}

std::unique_ptr<StoreBulkInsert> PgSession::newBulkInsert(StoreFile &file)
{
    return std::make_unique<PgBulkInsert>(*this, file);
}

PgFile *PgSession::own(StoreFile *file) const
{
    // Compares addresses without reading through file, so a handle of another session or store
    // simply gives null.
    const auto it = std::find_if(m_files.begin(), m_files.end(), [file](const PgFile *f) { return f == file; });
    return it == m_files.end() ? nullptr : *it;
}

void PgSession::forget(PgFile *file)
{
    m_files.erase(std::remove(m_files.begin(), m_files.end(), file), m_files.end());
}

void PgSession::closeReads()
{
    for (PgFile *file : m_files)
        file->closeRead();
}

void PgSession::closeReadsOf(const std::string &table)
{
    for (PgFile *file : m_files) {
        // The bare name has no schema in it; closeReadsOfTable() has compared the schema before it
        // calls this.
        if (pgsql::bareName(file->def()) == table)
            file->closeRead();
    }
}

void PgSession::setTimeouts(int accessCheckMs, int busyMs)
{
    // Both values are stored before the server is contacted, so they hold even when the call below
    // throws.
    m_accessCheckMs = accessCheckMs;
    m_busyMs = busyMs;
    try {
        m_conn.setLockTimeout(busyMs);
    } catch (const pg::Error &) {
        // Applied on the next statement, when the server is there again.
    }
}

Result PgSession::begin(const std::vector<StoreFile *> &files, int timeoutMs, bool exclusive)
{
    if (m_conn.inTransaction())
        return fail(TransactionFailed, "a transaction is already active in this session");
    if (files.empty())
        return fail(TransactionFailed, "a transaction needs at least one file");
    std::string tables;
    std::vector<std::int32_t> locks;
    std::string group;
    for (std::size_t i = 0; i < files.size(); ++i) {
        PgFile *file = own(files[i]);
        if (!file || !file->isOpen())
            return fail(FileNotOpen, "a file of the transaction is not open in this session");
        // The same files go together as in the SQLite store: one group's, a
        // table kept in another's file going with that file.
        const TableDef &owner = fileOwner(file->def());
        // The prefixes keep a group apart from an ungrouped file of the same name: "g:x" never
        // equals "f:x".
        const std::string g =
            owner.group && *owner.group ? std::string("g:") + owner.group : std::string("f:") + owner.diskName;
        // Comparing with the previous file is enough, since that one has already matched those
        // before it.
        if (i > 0 && g != group)
            return fail(TransactionFailed, "the files of a transaction must belong to one group");
        group = g;
        if (file->isReadOnly())
            return fail(AccessDenied, "a file of the transaction is open read-only");
        tables += (tables.empty() ? "" : ", ") + pgsql::tableName(file->def(), schema());
        locks.push_back(lockNumber(schema() + "." + pgsql::bareName(file->def())));
    }
    // Always taken in the same order: two programs never wait for each other's.
    std::sort(locks.begin(), locks.end());
    // A file listed twice, or two names with one hash, needs a single lock: 7, 3, 7 becomes 3, 7.
    locks.erase(std::unique(locks.begin(), locks.end()), locks.end());
    std::string lockCalls;
    for (std::int32_t lock : locks)
        lockCalls += (lockCalls.empty() ? "SELECT " : ", ") + std::string("pg_advisory_xact_lock(")
            + std::to_string(pgschema::kApplicationId) + ", " + std::to_string(lock) + ")";
    // Comes after the checks, so a refused begin() leaves open reads alone.
    closeAllPgReads();
    Result result = pgGuarded(
        [&]() -> Result {
            m_conn.begin();
            // Waits at most timeoutMs for a load that holds a table.
            m_conn.setTransactionLockTimeout(std::max(timeoutMs, 1));
            m_conn.exec(lockCalls);
            // SHARE ROW EXCLUSIVE conflicts with the ROW EXCLUSIVE lock that ordinary writes take,
            // but not with plain SELECTs. ROW EXCLUSIVE does not conflict with itself, so there
            // the advisory locks make the transactions take turns.
            m_conn.exec("LOCK TABLE " + tables
                        + (exclusive ? " IN SHARE ROW EXCLUSIVE MODE" : " IN ROW EXCLUSIVE MODE"));
            // Once the locks are held, later statements wait by the session's own limit. It is at
            // least 1 because PostgreSQL reads a lock timeout of 0 as no limit.
            m_conn.setTransactionLockTimeout(std::max(m_busyMs, 1));
            return {};
        },
        TransactionFailed);
    // Ending the transaction also releases the locks taken so far. Whatever the cause, a timeout
    // included, the caller gets the code and text of TransactionFailed.
    if (!result) {
        m_conn.rollback();
        result.code = TransactionFailed;
        result.text = codeText(TransactionFailed);
    }
    return result;
}

Result PgSession::commit()
{
    if (!m_conn.inTransaction())
        return fail(DriverError, "no transaction is active");
    closeAllPgReads();
    return pgGuarded([&]() -> Result {
        m_conn.commit();
        return {};
    });
}

Result PgSession::rollback()
{
    if (!m_conn.inTransaction())
        return fail(DriverError, "no transaction is active");
    closeAllPgReads();
    m_conn.rollback();
    return {};
}

} // namespace drv
