#pragma once

#include "platform/drivers/Store.h"
#include "platform/drivers/postgres/PgServer.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace drv {

// The process's ear on one schema: a connection of its own that LISTENs to
// the schema's channel and never opens a transaction (a listener inside one
// would hear nothing until it ended). Every table's trigger tells the
// channel, at each commit that wrote the table, the table's name.
class PgListener {
public:
    explicit PgListener(pg::Server server);

    // Reads what has come without waiting; true when the server is there.
    bool poll();
    // How many commits to the table have been heard of; a lost and made
    // again connection counts as one for every table (what it missed).
    std::uint64_t count(const std::string &table);
    // Asks the server (so that every commit that ended before is heard)
    // whether the table is there.
    bool sync(const std::string &table);

    // The listener of the schema, shared by every watcher of the process.
    static std::shared_ptr<PgListener> of(const pg::Server &server);

private:
    bool connect();
    void drain();
    void lost();

    std::mutex m_lock;
    pg::Server m_server;
    pg::ConnPtr m_conn;
    std::chrono::steady_clock::time_point m_lastTry{};
    std::map<std::string, std::uint64_t> m_counts;
    std::uint64_t m_epoch = 0;
    bool m_wasConnected = false;
};

// Whether a table on the server has been committed to, from what the
// listener has heard: nothing is asked of the server to look.
class PgChanges final : public StoreChanges {
public:
    PgChanges(const pg::Server &server, const TableDef &def);

    bool changed() override;
    bool forget() override;

private:
    std::shared_ptr<PgListener> m_listener;
    std::string m_table;
    bool m_looked = false;
    std::uint64_t m_seen = 0;
};

} // namespace drv
