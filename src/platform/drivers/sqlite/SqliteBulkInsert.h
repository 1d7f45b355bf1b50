#pragma once

#include "platform/drivers/Store.h"
#include "platform/drivers/sqlite/HeldRows.h"
#include "platform/drivers/sqlite/Sqlite.h"

#include <optional>
#include <string>
#include <vector>

namespace drv {

class SqliteFile;
class SqliteSession;

// A load into a SQLite file in one transaction of the file's session: an
// empty table's indexes are dropped and built again after the last row, a
// table that holds rows gets a larger page cache for the load. Into the
// empty table the records go several to a statement; a record the table
// refuses is then told by refusedRecord(). The log of a
// WAL file is not copied into the file inside the commit, as SQLite's
// automatic checkpoint would do, but once the load has been committed and
// told, when this object goes.
class SqliteBulkInsert final : public StoreBulkInsert {
public:
    SqliteBulkInsert(SqliteSession &session, StoreFile &file);
    ~SqliteBulkInsert() override;

    Result begin(int timeoutMs, const std::vector<StoreFile *> &alongside) override;
    std::optional<std::int64_t> lastAutoNumber() const override { return m_last; }
    bool tableWasEmpty() const override { return m_empty; }
    Result add(const void *image) override;
    Result addConverted(const void *image, std::span<const std::string_view> texts) override;
    Result commit() override;
    Result rollback() override;
    bool active() const override { return m_active; }
    std::optional<std::int64_t> refusedRecord() const override { return m_refused; }

private:
    sqlite3 *db() const;
    const TableDef &def() const;
    const std::string &schema() const;
    void prepare();
    void buildIndexes();
    void restoreCache();
    void restoreCheckpoints();
    Result held();
    Result writeHeld();
    void writeOneByOne();

    SqliteSession &m_session;
    StoreFile &m_file;
    SqliteFile *m_own = nullptr; // m_file, once begin() has found it one of the session's
    sql::StmtPtr m_insert;      // one record
    sql::StmtPtr m_insertGroup; // m_groupRows records
    std::size_t m_groupRows = 1;
    HeldRows m_held;
    std::int64_t m_written = 0; // records in the table, of this load's
    std::optional<std::int64_t> m_refused;
    std::optional<std::int64_t> m_last;
    bool m_empty = false; // at begin(); its indexes are then set aside until commit()
    bool m_active = false;
    std::optional<long long> m_cacheBefore; // the connection's own page cache, while the load has a larger one
    std::optional<int> m_checkpointsBefore; // the connection's automatic checkpoint, while the load has none
    bool m_committed = false;               // with its log yet to be copied into the file
};

} // namespace drv
