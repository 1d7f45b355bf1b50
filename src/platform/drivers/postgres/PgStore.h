#pragma once

#include "platform/drivers/Store.h"
#include "platform/drivers/postgres/PgServer.h"

namespace drv {

// The table files as tables of one schema on a PostgreSQL server.
class PgStore final : public Store {
public:
    explicit PgStore(pg::Server server) : m_server(std::move(server)) { }

    std::unique_ptr<StoreSession> newSession() override;
    std::unique_ptr<StoreChanges> newChanges(const TableDef &def) override;
    Result check() override;

    const pg::Server &server() const { return m_server; }

private:
    pg::Server m_server;
};

} // namespace drv
