#include "platform/drivers/sqlite/SqliteBulkInsert.h"

#include "platform/drivers/sqlite/KeyedErrors.h"
#include "platform/drivers/sqlite/KeyedSchema.h"
#include "platform/drivers/sqlite/KeyedSql.h"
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

// Records one statement writes into a table whose indexes are set aside:
// past a few dozen nothing more is gained, and their parameters stay far
// inside what any SQLite allows.
constexpr std::size_t kGroupRows = 32;
constexpr std::size_t kMostParameters = 999;

// Into a table that keeps its indexes, one record a statement: a statement
// of several that a unique key may refuse keeps a copy of every index page
// it changes, to take back only itself, and that costs more than it saves.
std::size_t groupRows(const TableDef &def, bool indexesSetAside)
{
    if (!indexesSetAside)
        return 1;
    return std::clamp<std::size_t>(kMostParameters / std::max<std::size_t>(def.fields.size(), 1), 1, kGroupRows);
}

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

SqliteBulkInsert::SqliteBulkInsert(SqliteSession &session, StoreFile &file)
    : m_session(session), m_file(file), m_held(file.def())
{
}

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
    m_groupRows = groupRows(t, m_empty);
    m_insert = sql::prepare(db(), keyedsql::insert(t, schema()), true);
    m_insertGroup = sql::prepare(db(), keyedsql::insert(t, schema(), m_groupRows), true);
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
    m_written = 0;
    m_refused.reset();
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
    m_held.add(static_cast<const char *>(image));
    return held();
}

Result SqliteBulkInsert::addConverted(const void *image, std::span<const std::string_view> texts)
{
    if (!m_active)
        return fail(DriverError, "no load is active");
    if (texts.size() != def().fields.size())
        return fail(DriverError, "a text for each field of the record is wanted");
    m_held.add(static_cast<const char *>(image), texts);
    return held();
}

Result SqliteBulkInsert::held()
{
    return m_held.size() < m_groupRows ? Result{} : writeHeld();
}

// The records held go into the table: a whole group with one statement, the
// rest (at the commit) one by one. A group the table refuses leaves none of
// its records there, and while the transaction lasts they go in again one by
// one, to name the record refused.
Result SqliteBulkInsert::writeHeld()
{
    const bool group = m_held.size() == m_groupRows;
    Result r = guarded([&]() -> Result {
        if (!group) {
            writeOneByOne();
            return {};
        }
        sqlite3_stmt *stmt = m_insertGroup.get();
        sql::ResetOnExit reset(stmt);
        m_held.bind(db(), stmt, 0, m_groupRows);
        sql::Step(db(), stmt);
        m_written += std::int64_t(m_groupRows);
        return {};
    });
    if (!r && group && !sqlite3_get_autocommit(db())) {
        r = guarded([&]() -> Result {
            writeOneByOne();
            return {};
        });
    }
    m_held.clear();
    return r;
}

void SqliteBulkInsert::writeOneByOne()
{
    sqlite3_stmt *stmt = m_insert.get();
    for (std::size_t i = 0; i < m_held.size(); ++i) {
        sql::ResetOnExit reset(stmt);
        m_held.bind(db(), stmt, i, 1);
        m_refused = m_written + 1; // kept if the record does not go in
        sql::Step(db(), stmt);
        m_refused.reset();
        ++m_written;
    }
}

Result SqliteBulkInsert::commit()
{
    if (!m_active)
        return fail(DriverError, "no load is active");
    if (Result r = writeHeld(); !r) {
        rollback();
        return r;
    }
    m_insert.reset();
    m_insertGroup.reset();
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
    m_held.clear();
    m_insert.reset();
    m_insertGroup.reset();
    m_active = false;
    restoreCache();
    Result r = m_session.rollback();
    restoreCheckpoints();
    return r;
}

} // namespace drv
