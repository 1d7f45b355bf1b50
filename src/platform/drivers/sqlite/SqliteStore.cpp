/*
 * Offers SQLite as a Store whose sessions and change trackers are made anew for each call and
 * owned by the caller.
 */
#include "platform/drivers/Store.h"

#include "platform/drivers/sqlite/SqliteChanges.h"
#include "platform/drivers/sqlite/SqliteSession.h"

namespace drv {

namespace {

class SqliteStore final : public Store {
public:
    std::unique_ptr<StoreSession> newSession() override { return std::make_unique<SqliteSession>(); }
    std::unique_ptr<StoreChanges> newChanges(const TableDef &def) override
    {
        return std::make_unique<SqliteChanges>(def);
    }
};

} // namespace

Store &sqliteStore()
{
    // Built at the first call, once even if several threads arrive together.
    static SqliteStore store;
    return store;
}

} // namespace drv
