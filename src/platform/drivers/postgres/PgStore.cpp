/*
 * Turns a connection string into a store, keeping one store for each distinct pair of connection
 * string and schema. The store holds just the server description, which it passes to the sessions
 * and change objects it makes; check() opens a short-lived connection of its own to make the
 * schema.
 */
#include "platform/drivers/postgres/PgStore.h"

#include "platform/drivers/postgres/PgChanges.h"
#include "platform/drivers/postgres/PgErrors.h"
#include "platform/drivers/postgres/PgSchema.h"
#include "platform/drivers/postgres/PgSession.h"

#include <map>
#include <mutex>

namespace drv {

std::unique_ptr<StoreSession> PgStore::newSession()
{
    return std::make_unique<PgSession>(m_server);
}

std::unique_ptr<StoreChanges> PgStore::newChanges(const TableDef &def)
{
    return std::make_unique<PgChanges>(m_server, def);
}

Result PgStore::check()
{
    return pgGuarded([&]() -> Result {
        pg::PgConnection conn(m_server);
        pgschema::makeSchema(conn, m_server.schema);
        return {};
    });
}

Store *postgresStore(const QString &server, const QString &schema, QString &why)
{
    const pg::ParsedServer parsed = pg::parseServer(server.toStdString(), schema.toStdString());
    if (!parsed.error.empty()) {
        why = QString::fromStdString(parsed.error);
        return nullptr;
    }
    static std::mutex lock;
    // Never deleted, so returned pointers stay valid even during static destruction.
    static auto *stores = new std::map<std::pair<std::string, std::string>, std::unique_ptr<PgStore>>;
    const std::lock_guard<std::mutex> guard(lock);
    // A new pair gets a null entry here, filled below under the same lock, so two threads cannot
    // create it twice.
    std::unique_ptr<PgStore> &store = (*stores)[{parsed.server.conninfo, parsed.server.schema}];
    if (!store)
        store = std::make_unique<PgStore>(parsed.server);
    return store.get();
}

} // namespace drv
