// The file's log of the records changed or removed, as a SQLite table file reads it.
#include "platform/drivers/sqlite/SqliteFile.h"

#include "platform/drivers/sqlite/KeyedErrors.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "platform/drivers/sqlite/Sqlite.h"

namespace drv {

Result SqliteFile::rewriteCount(std::int64_t &count)
{
    count = -1;
    if (!m_open)
        return fail(FileNotOpen);
    // A file made before the count was kept has none to read until it is opened for writing.
    if (!preparedIfThere(m_rewrites, keyedsql::selectRewrites(def(), m_schema)))
        return {};
    return guarded([&]() -> Result {
        sql::ResetOnExit reset(m_rewrites.get());
        if (sql::Step(db(), m_rewrites.get()))
            count = sqlite3_column_int64(m_rewrites.get(), 0);
        return {};
    });
}

Result SqliteFile::rewrittenSince(std::int64_t count, std::vector<RecordPosition> &positions, bool &told)
{
    positions.clear();
    told = false;
    if (!m_open)
        return fail(FileNotOpen);
    if (!preparedIfThere(m_rewrittenSince, keyedsql::selectRewrittenSince(def(), m_schema)))
        return {};
    return guarded([&]() -> Result {
        sqlite3_stmt *stmt = m_rewrittenSince.get();
        sql::ResetOnExit reset(stmt);
        sql::check(db(), sqlite3_bind_int64(stmt, 1, count));
        // Every one only when the log still holds the first rewrite after the count.
        told = true;
        while (sql::Step(db(), stmt)) {
            told = told && sqlite3_column_int64(stmt, 1) == count + 1;
            positions.push_back(sqlite3_column_int64(stmt, 0));
        }
        if (!told)
            positions.clear();
        return {};
    });
}

bool SqliteFile::preparedIfThere(sql::StmtPtr &stmt, const std::string &text)
{
    if (stmt)
        return true;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v3(db(), text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    stmt.reset(raw);
    return true;
}

} // namespace drv
