#pragma once

#include "platform/drivers/Store.h"
#include "platform/drivers/sqlite/Sqlite.h"

#include <optional>
#include <string>
#include <vector>

namespace drv {

class SqliteFile;
class SqliteSession;

// A load into a SQLite file in one transaction of the file's session: an
// empty table's indexes are dropped and built again after the last row, a
// table that holds rows gets a larger page cache for the load.
class SqliteBulkInsert final : public StoreBulkInsert {
public:
    SqliteBulkInsert(SqliteSession &session, StoreFile &file);

    Result begin(int timeoutMs, const std::vector<StoreFile *> &alongside) override;
    std::optional<std::int64_t> lastAutoNumber() const override { return m_last; }
    bool tableWasEmpty() const override { return m_empty; }
    Result add(const void *image) override;
    Result commit() override;
    Result rollback() override;
    bool active() const override { return m_active; }

private:
    sqlite3 *db() const;
    const TableDef &def() const;
    const std::string &schema() const;
    void prepare();
    void buildIndexes();
    void restoreCache();

    SqliteSession &m_session;
    StoreFile &m_file;
    SqliteFile *m_own = nullptr; // m_file, once begin() has found it one of the session's
    sql::StmtPtr m_insert;
    std::vector<std::string> m_texts; // the record's texts, bound where they lie
    std::optional<std::int64_t> m_last;
    bool m_empty = false; // at begin(); its indexes are then set aside until commit()
    bool m_active = false;
    std::optional<long long> m_cacheBefore; // the connection's own page cache, while the load has a larger one
};

} // namespace drv
