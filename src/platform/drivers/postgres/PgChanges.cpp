/*
 * Turns the server's notifications into per-table counters that watchers compare with the value
 * they last saw. Watchers of the same connection string and schema share one PgListener, whose
 * mutex guards its connection and counters. changed() polls and compares; forget() first makes a
 * round trip to the server, then takes the counter as seen. A lost connection moves an epoch that
 * is part of each count, so missed commits show up as a change.
 */
#include "platform/drivers/postgres/PgChanges.h"

#include "platform/drivers/postgres/PgSql.h"

#include <vector>

namespace drv {

namespace {

// A server that has gone is asked again no more often than this.
constexpr std::chrono::milliseconds kRetry(1000);

} // namespace

PgListener::PgListener(pg::Server server) : m_server(std::move(server)) { }

std::shared_ptr<PgListener> PgListener::of(const pg::Server &server)
{
    static std::mutex lock;
    static std::map<std::pair<std::string, std::string>, std::weak_ptr<PgListener>> listeners;
    const std::lock_guard<std::mutex> guard(lock);
    // The map holds weak pointers: the listener and its connection go with the last watcher, and
    // the next watcher makes new ones.
    std::weak_ptr<PgListener> &slot = listeners[{server.conninfo, server.schema}];
    std::shared_ptr<PgListener> listener = slot.lock();
    if (!listener) {
        listener = std::make_shared<PgListener>(server);
        slot = listener;
    }
    return listener;
}

// Called with m_lock held. A zero m_lastTry means no attempt yet, so the first one never waits for
// kRetry.
bool PgListener::connect()
{
    if (m_conn)
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (m_lastTry.time_since_epoch().count() != 0 && now - m_lastTry < kRetry)
        return false;
    m_lastTry = now;
    std::string error;
    pg::ConnPtr conn = pg::connect(m_server, error);
    if (!conn)
        return false;
    pg::ResultPtr listening(PQexec(conn.get(), ("LISTEN " + pg::quote(m_server.schema)).c_str()));
    if (!listening || PQresultStatus(listening.get()) != PGRES_COMMAND_OK)
        return false;
    // What was written while nobody listened is not known: all of it may have changed.
    if (m_wasConnected)
        ++m_epoch;
    m_wasConnected = true;
    m_conn = std::move(conn);
    return true;
}

// The raised epoch reaches watchers after a reconnection, because changed() returns false while
// poll() fails.
void PgListener::lost()
{
    m_conn.reset();
    ++m_epoch;
}

void PgListener::drain()
{
    while (PGnotify *n = PQnotifies(m_conn.get())) {
        ++m_counts[n->extra ? n->extra : ""];
        PQfreemem(n);
    }
}

bool PgListener::poll()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!connect())
        return false;
    if (PQconsumeInput(m_conn.get()) == 0) {
        lost();
        return false;
    }
    drain();
    return true;
}

std::uint64_t PgListener::count(const std::string &table)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_counts.find(table);
    // Neither part ever falls, so a different sum means news: epoch 2 with 5 notifications gives
    // 7, and a reconnection alone still changes it.
    return m_epoch + (it == m_counts.end() ? 0 : it->second);
}

bool PgListener::sync(const std::string &table)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!connect())
        return false;
    const std::string name = pg::quote(m_server.schema) + "." + pg::quote(table);
    const char *values[] = {name.c_str()};
    // Reading the answer also takes in the notifications the server sent ahead of it, and drain()
    // then counts them.
    pg::ResultPtr result(
        PQexecParams(m_conn.get(), "SELECT to_regclass($1) IS NOT NULL", 1, nullptr, values, nullptr, nullptr, 0));
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        // A query that failed on a live connection keeps the connection and the epoch.
        if (PQstatus(m_conn.get()) != CONNECTION_OK)
            lost();
        return false;
    }
    drain();
    return pg::textAt(result.get(), 0, 0) == "t";
}

PgChanges::PgChanges(const pg::Server &server, const TableDef &def)
    : m_listener(PgListener::of(server)), m_table(pgsql::bareName(def))
{
    // Listening from now on: a commit before the first look is not missed.
    m_listener->poll();
}

bool PgChanges::changed()
{
    if (!m_listener->poll())
        return false;
    const std::uint64_t now = m_listener->count(m_table);
    // The first look only sets the starting point and reports no change. Several commits between
    // two looks count as one change.
    const bool differs = m_looked && now != m_seen;
    m_looked = true;
    m_seen = now;
    return differs;
}

bool PgChanges::forget()
{
    // Syncing before the count is read puts the caller's own finished commit into m_seen. On
    // failure m_seen stays, so that commit may still be reported later.
    if (!m_listener->sync(m_table))
        return false;
    m_seen = m_listener->count(m_table);
    m_looked = true;
    return true;
}

} // namespace drv
