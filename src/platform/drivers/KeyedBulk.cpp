#include "platform/drivers/KeyedBulk.h"

#include "platform/drivers/sqlite/KeyedErrors.h"
#include "platform/drivers/sqlite/KeyedImpl.h"
#include "platform/drivers/sqlite/KeyedSchema.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "platform/drivers/sqlite/RecordCodec.h"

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
int SortThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? static_cast<int>(std::min(cores - 1, 4u)) : 0;
}

int AutoNumberKey(const TableDef &def)
{
    for (int k = 0; k < static_cast<int>(def.keys.size()); ++k) {
        if (def.keys[static_cast<std::size_t>(k)].autoNumber)
            return k;
    }
    return -1;
}

} // namespace

struct KeyedBulkInsert::Impl {
    Impl(KeyedSession &s, KeyedFile &f) : session(s), file(f) { }

    KeyedSession &session;
    KeyedFile &file;
    sql::StmtPtr insert;
    std::vector<std::string> texts; // the record's texts, bound where they lie
    std::optional<std::int64_t> last;
    bool empty = false; // at begin(); its indexes are then set aside until commit()
    bool active = false;
    std::optional<long long> cacheBefore; // the connection's own page cache, while the load has a larger one

    KeyedFile::Impl &f() const { return *file.d; }
    sqlite3 *db() const { return f().db(); }
    const TableDef &def() const { return f().def; }
    const std::string &schema() const { return f().schema; }

    void prepare();
    void buildIndexes();
    void restoreCache();
};

void KeyedBulkInsert::Impl::restoreCache()
{
    if (!cacheBefore)
        return;
    const long long before = *cacheBefore;
    cacheBefore.reset();
    sqlite3_exec(db(), ("PRAGMA " + sql::Quote(schema()) + ".cache_size = " + std::to_string(before)).c_str(), nullptr,
                 nullptr, nullptr);
}

void KeyedBulkInsert::Impl::prepare()
{
    const TableDef &t = def();
    f().connection->closeReads();
    const int key = AutoNumberKey(t);
    if (key >= 0) {
        // The statement the handle itself reads the last record with.
        sql::StmtPtr stmt = sql::Prepare(db(), keyedsql::Select(t, schema(), key, keyedsql::Read::Last));
        if (sql::Step(db(), stmt.get()))
            last = sqlite3_column_int64(stmt.get(), 1 + t.keys[static_cast<std::size_t>(key)].fields.front());
    }
    // Whether any row is there, without counting them all.
    empty = sql::QueryInt(db(), "SELECT NOT EXISTS (SELECT 1 FROM " + keyedsql::TableName(t, schema()) + ")") != 0;
    if (!empty) {
        const long long before = sql::QueryInt(db(), "PRAGMA " + sql::Quote(schema()) + ".cache_size");
        sql::Exec(db(), "PRAGMA " + sql::Quote(schema()) + ".cache_size = -" + std::to_string(kLoadCacheKiB));
        cacheBefore = before;
    } else {
        schema::DropKeys(db(), schema(), t);
    }
    insert = sql::Prepare(db(), keyedsql::Insert(t, schema()), true);
}

// Each index built anew from the rows, sorted once: far cheaper than
// putting the rows into it one by one.
void KeyedBulkInsert::Impl::buildIndexes()
{
    const int threads = SortThreads();
    if (threads > 0)
        sql::Exec(db(), "PRAGMA threads = " + std::to_string(threads));
    // The connection sorts alone again however the build ends.
    struct SortAlone {
        sqlite3 *db;
        ~SortAlone() { sqlite3_exec(db, "PRAGMA threads = 0", nullptr, nullptr, nullptr); }
    } sortAlone{db()};
    schema::BuildKeys(db(), schema(), def());
}

KeyedBulkInsert::KeyedBulkInsert(KeyedSession &session, KeyedFile &file) : d(std::make_unique<Impl>(session, file)) { }

KeyedBulkInsert::~KeyedBulkInsert()
{
    if (d->active)
        rollback();
}

Result KeyedBulkInsert::begin(int timeoutMs)
{
    if (d->active)
        return Fail(TransactionFailed, "the load has begun already");
    if (Result r = d->session.begin({&d->file}, timeoutMs); !r)
        return r;
    d->active = true;
    Result r = Guarded([&]() -> Result {
        d->prepare();
        return {};
    });
    if (!r)
        rollback();
    return r;
}

std::optional<std::int64_t> KeyedBulkInsert::lastAutoNumber() const
{
    return d->last;
}

bool KeyedBulkInsert::tableWasEmpty() const
{
    return d->empty;
}

bool KeyedBulkInsert::active() const
{
    return d->active;
}

Result KeyedBulkInsert::add(const void *image)
{
    if (!d->active)
        return Fail(DriverError, "no load is active");
    return Guarded([&]() -> Result {
        sqlite3_stmt *stmt = d->insert.get();
        sql::ResetOnExit reset(stmt);
        codec::BindFields(d->db(), stmt, 1, d->def(), static_cast<const char *>(image), d->texts);
        sql::Step(d->db(), stmt);
        return {};
    });
}

Result KeyedBulkInsert::commit()
{
    if (!d->active)
        return Fail(DriverError, "no load is active");
    d->insert.reset();
    Result r = Guarded([&]() -> Result {
        if (d->empty)
            d->buildIndexes();
        return {};
    });
    if (!r) {
        rollback();
        return r;
    }
    d->restoreCache();
    d->active = false;
    return d->session.commit();
}

Result KeyedBulkInsert::rollback()
{
    if (!d->active)
        return {};
    d->insert.reset();
    d->active = false;
    d->restoreCache();
    return d->session.rollback();
}

} // namespace drv
