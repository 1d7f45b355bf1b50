#include "platform/drivers/sqlite/SqliteBulkInsert.h"

#include "platform/drivers/sqlite/KeyedErrors.h"
#include "platform/drivers/sqlite/KeyedSchema.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "platform/drivers/sqlite/RecordCodec.h"
#include "platform/drivers/sqlite/SqliteFile.h"
#include "platform/drivers/sqlite/SqliteSession.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace drv {

namespace {

// The page cache of a load into a table that holds records already: the
// new keys go into indexes all over, and pages kept at hand are not written
// out and read back. A bound, not a share of the rows: the memory stays the
// same however long the file.
constexpr int kLoadCacheKiB = 64 * 1024;

// Helper threads SQLite may sort an index's entries with while it builds it.
int sortThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? static_cast<int>(std::min(cores - 1, 4u)) : 0;
}

int autoNumberKey(const TableDef &def)
{
    for (int k = 0; k < static_cast<int>(def.keys.size()); ++k) {
        if (def.keys[static_cast<std::size_t>(k)].autoNumber)
            return k;
    }
    return -1;
}

} // namespace

SqliteBulkInsert::SqliteBulkInsert(SqliteSession &session, StoreFile &file) : m_session(session), m_file(file) { }

SqliteBulkInsert::~SqliteBulkInsert()
{
    // What the load wrote to the log goes into the file now, on the load's
    // thread, rather than in the commit or in the next writer's.
    if (m_committed && m_own && m_own->isOpen())
        sqlite3_wal_checkpoint_v2(db(), schema().c_str(), SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void SqliteBulkInsert::restoreCheckpoints()
{
    if (m_checkpointsBefore)
        sqlite3_wal_autocheckpoint(db(), *m_checkpointsBefore);
    m_checkpointsBefore.reset();
}

sqlite3 *SqliteBulkInsert::db() const
{
    return m_own->db();
}

const TableDef &SqliteBulkInsert::def() const
{
    return m_file.def();
}

const std::string &SqliteBulkInsert::schema() const
{
    return m_own->schema();
}

void SqliteBulkInsert::restoreCache()
{
    if (!m_cacheBefore)
        return;
    const long long before = *m_cacheBefore;
    m_cacheBefore.reset();
    sqlite3_exec(db(), ("PRAGMA " + sql::quote(schema()) + ".cache_size = " + std::to_string(before)).c_str(), nullptr,
                 nullptr, nullptr);
}

void SqliteBulkInsert::prepare()
{
    const TableDef &t = def();
    m_own->connection()->closeReads();
    const int key = autoNumberKey(t);
    if (key >= 0) {
        // The statement the handle itself reads the last record with. Text
        // and blobs another program left there sort after every number and
        // count for none; the next number follows the highest above 0.
        sql::StmtPtr stmt = sql::prepare(db(), keyedsql::select(t, schema(), key, keyedsql::Read::Last));
        const int column = 1 + t.keys[static_cast<std::size_t>(key)].fields.front();
        while (sql::Step(db(), stmt.get())) {
            const int type = sqlite3_column_type(stmt.get(), column);
            if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
                continue;
            if (const std::int64_t last = sqlite3_column_int64(stmt.get(), column); last > 0)
                m_last = last;
            break;
        }
    }
    // Whether any row is there, without counting them all.
    m_empty = sql::queryInt(db(), "SELECT NOT EXISTS (SELECT 1 FROM " + keyedsql::tableName(t, schema()) + ")") != 0;
    if (!m_empty) {
        const long long before = sql::queryInt(db(), "PRAGMA " + sql::quote(schema()) + ".cache_size");
        sql::exec(db(), "PRAGMA " + sql::quote(schema()) + ".cache_size = -" + std::to_string(kLoadCacheKiB));
        m_cacheBefore = before;
    } else {
        schema::dropKeys(db(), schema(), t);
    }
    m_insert = sql::prepare(db(), keyedsql::insert(t, schema()), true);
    if (schema::isWal(db(), schema())) {
        m_checkpointsBefore = int(sql::queryInt(db(), "PRAGMA wal_autocheckpoint"));
        sqlite3_wal_autocheckpoint(db(), 0);
    }
}

// Each index built anew from the rows, sorted once: far cheaper than
// putting the rows into it one by one.
void SqliteBulkInsert::buildIndexes()
{
    const int threads = sortThreads();
    if (threads > 0)
        sql::exec(db(), "PRAGMA threads = " + std::to_string(threads));
    // The connection sorts alone again however the build ends.
    struct SortAlone {
        sqlite3 *db;
        ~SortAlone() { sqlite3_exec(db, "PRAGMA threads = 0", nullptr, nullptr, nullptr); }
    } sortAlone{db()};
    schema::buildKeys(db(), schema(), def());
}

Result SqliteBulkInsert::begin(int timeoutMs, const std::vector<StoreFile *> &alongside)
{
    if (m_active)
        return fail(TransactionFailed, "the load has begun already");
    std::vector<StoreFile *> files{&m_file};
    files.insert(files.end(), alongside.begin(), alongside.end());
    if (Result r = m_session.begin(files, timeoutMs); !r)
        return r;
    m_own = m_session.own(&m_file);
    m_active = true;
    Result r = guarded([&]() -> Result {
        prepare();
        return {};
    });
    if (!r)
        rollback();
    return r;
}

Result SqliteBulkInsert::add(const void *image)
{
    if (!m_active)
        return fail(DriverError, "no load is active");
    return guarded([&]() -> Result {
        sqlite3_stmt *stmt = m_insert.get();
        sql::ResetOnExit reset(stmt);
        codec::bindFields(db(), stmt, 1, def(), static_cast<const char *>(image), m_texts);
        sql::Step(db(), stmt);
        return {};
    });
}

Result SqliteBulkInsert::addConverted(const void *image, std::span<const std::string_view> texts)
{
    if (!m_active)
        return fail(DriverError, "no load is active");
    if (texts.size() != def().fields.size())
        return fail(DriverError, "a text for each field of the record is wanted");
    return guarded([&]() -> Result {
        sqlite3_stmt *stmt = m_insert.get();
        sql::ResetOnExit reset(stmt);
        codec::bindConverted(db(), stmt, 1, def(), static_cast<const char *>(image), texts);
        sql::Step(db(), stmt);
        return {};
    });
}

Result SqliteBulkInsert::commit()
{
    if (!m_active)
        return fail(DriverError, "no load is active");
    m_insert.reset();
    Result r = guarded([&]() -> Result {
        if (m_empty)
            buildIndexes();
        return {};
    });
    if (!r) {
        rollback();
        return r;
    }
    restoreCache();
    m_active = false;
    r = m_session.commit();
    restoreCheckpoints();
    m_committed = r.ok();
    return r;
}

Result SqliteBulkInsert::rollback()
{
    if (!m_active)
        return {};
    m_insert.reset();
    m_active = false;
    restoreCache();
    Result r = m_session.rollback();
    restoreCheckpoints();
    return r;
}

} // namespace drv
