#pragma once

#include "platform/drivers/Store.h"
#include "platform/drivers/sqlite/Sqlite.h"

#include <cstdint>
#include <string>

namespace drv {

// Whether a SQLite file has been committed to, asked of a read-only
// connection of its own (PRAGMA data_version): nothing is read and nothing
// stays locked between looks. That connection sees every commit, those of
// its own thread too.
class SqliteChanges final : public StoreChanges {
public:
    explicit SqliteChanges(const TableDef &def);

    bool changed() override;
    bool forget() override;

private:
    // The version now, or -1 when the file cannot be asked.
    std::int64_t current();

    std::string m_fileName;
    sql::DbPtr m_db;
    sql::StmtPtr m_version;
    std::int64_t m_seen = -1; // -1: no look yet
};

} // namespace drv
