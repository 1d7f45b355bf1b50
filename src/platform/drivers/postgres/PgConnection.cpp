/*
 * Keeps one libpq connection for a session and runs its statements on it. exec() and run() first
 * let a pending callback finish, then take the connection from get() and pass the result through
 * checked(), which throws for anything but success. A lost connection is replaced by the next
 * get() outside a transaction; inside one, get() keeps throwing until commit() or rollback()
 * clears the loss.
 */
#include "platform/drivers/postgres/PgConnection.h"

#include <algorithm>
#include <utility>

namespace drv::pg {

PgConnection::PgConnection(Server server) : m_server(std::move(server)) { }

PGconn *PgConnection::get()
{
    if (m_conn && PQstatus(m_conn.get()) != CONNECTION_OK) {
        m_conn.reset();
        m_transactionLost = m_transaction;
    }
    // Without this, the remaining statements of a lost transaction would run on a fresh
    // connection, each taking effect by itself.
    if (m_transactionLost)
        throw Error("08006", "the connection to the server was lost: the transaction was rolled back", true);
    if (!m_conn) {
        std::string error;
        m_conn = connect(m_server, error);
        if (!m_conn)
            throw Error("08001", error, true);
        // Prepared statements and the lock timeout belong to the old server session, so both are
        // set up again on the new one.
        m_prepared.clear();
        m_appliedLockTimeoutMs = -1;
        ++m_generation;
    }
    // A SET inside a transaction would be undone by its ROLLBACK while m_appliedLockTimeoutMs
    // still claimed it, so it waits for the end.
    if (!m_transaction && m_appliedLockTimeoutMs != m_lockTimeoutMs)
        applyLockTimeout();
    return m_conn.get();
}

void PgConnection::fail(const PGresult *result)
{
    // The error is built first because it is read from the connection that may be dropped next.
    Error error = Error::fromResult(m_conn.get(), result);
    if (error.connectionLost()) {
        m_conn.reset();
        m_transactionLost = m_transaction;
    }
    throw error;
}

ResultPtr PgConnection::checked(PGresult *raw)
{
    ResultPtr result(raw);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result.get());
    return result;
}

void PgConnection::applyLockTimeout()
{
    m_appliedLockTimeoutMs = m_lockTimeoutMs;
    // 0 would be no limit at all: the shortest wait there is instead.
    checked(PQexec(m_conn.get(), ("SET lock_timeout = " + std::to_string(std::max(m_lockTimeoutMs, 1))).c_str()));
}

void PgConnection::runBefore()
{
    // m_before is emptied before the call, so a callback that runs statements itself does not end
    // up here again.
    if (m_before)
        std::exchange(m_before, nullptr)();
}

ResultPtr PgConnection::exec(const std::string &sql)
{
    runBefore();
    PGconn *conn = get();
    return checked(PQexec(conn, sql.c_str()));
}

ResultPtr PgConnection::run(const std::string &sql, const Params &params)
{
    runBefore();
    PGconn *conn = get();
    // The look-up has to follow get(), which empties the map when it connects anew.
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        const std::string name = "t" + std::to_string(m_prepared.size() + 1);
        checked(PQprepare(conn, name.c_str(), sql.c_str(), 0, nullptr));
        it = m_prepared.emplace(sql, name).first;
    }
    return checked(PQexecPrepared(conn, it->second.c_str(), params.count(), params.values(), params.lengths(),
                                  params.formats(), 0));
}

void PgConnection::begin()
{
    exec("BEGIN");
    m_transaction = true;
}

void PgConnection::commit()
{
    // Clears both flags however commit() is left, even after fail() has just marked the
    // transaction as lost.
    struct End {
        PgConnection &c;
        ~End()
        {
            c.m_transaction = false;
            c.m_transactionLost = false;
        }
    } end{*this};
    if (m_transactionLost)
        get();
    PGconn *conn = m_conn.get();
    ResultPtr result(PQexec(conn, "COMMIT"));
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        fail(result.get());
    // A COMMIT of a transaction that had failed answers ROLLBACK.
    if (std::string_view(PQcmdStatus(result.get())) == "ROLLBACK")
        throw Error("40000", "the transaction had failed and was rolled back");
}

void PgConnection::rollback()
{
    const bool lost = m_transactionLost;
    m_transaction = false;
    m_transactionLost = false;
    if (lost || !m_conn)
        return;
    ResultPtr result(PQexec(m_conn.get(), "ROLLBACK"));
    // Dropping a broken connection is enough: the server ends the transaction along with it.
    if (PQstatus(m_conn.get()) != CONNECTION_OK)
        m_conn.reset();
}

void PgConnection::setLockTimeout(int ms)
{
    m_lockTimeoutMs = ms;
    if (m_conn && !m_transaction && m_appliedLockTimeoutMs != ms)
        applyLockTimeout();
}

void PgConnection::setTransactionLockTimeout(int ms)
{
    exec("SET LOCAL lock_timeout = " + std::to_string(ms));
}

} // namespace drv::pg
