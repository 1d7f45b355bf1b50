/*
 * Copies the tables of the SQLite store into a server schema, all in one transaction on a
 * connection made for it. Each table is made first, filled through a binary COPY that keeps the
 * record positions, and given its keys last. A failure after begin(), thrown or returned, leads to
 * the rollback at the end of copyFilesToServer, so either all tables arrive or none.
 */
#include "platform/drivers/postgres/PgCodec.h"
#include "platform/drivers/postgres/PgErrors.h"
#include "platform/drivers/postgres/PgSchema.h"
#include "platform/drivers/postgres/PgSql.h"
#include "platform/drivers/postgres/PgStore.h"

#include <string>
#include <vector>

namespace drv {

namespace {

// The buffer is sent once it reaches this size, so it outgrows it by less than one record.
constexpr std::size_t kChunk = 256 * 1024;

void putCopyData(pg::PgConnection &conn, std::string &buffer)
{
    if (buffer.empty())
        return;
    if (PQputCopyData(conn.get(), buffer.data(), static_cast<int>(buffer.size())) != 1) {
        pg::ResultPtr result(PQgetResult(conn.get()));
        conn.fail(result.get());
    }
    buffer.clear();
}

// The rows of the file, read in file order through the SQLite store, into
// the table through COPY, each at its position. Throws pg::Error; a file
// that cannot be read comes back as its result.
Result copyTable(StoreSession &files, pg::PgConnection &conn, const std::string &schema, const TableDef &def,
                 std::int64_t &rows)
{
    rows = 0;
    // The file reads each record into this buffer and appendCopyRecord takes it from there. It is
    // declared before the file so that it outlives it.
    std::vector<char> record(static_cast<std::size_t>(def.recordSize), '\0');
    std::unique_ptr<StoreFile> file = files.newFile(def, record.data());
    Result opened = file->open(ReadOnly | DenyNone);
    // A table without a file counts as copied with 0 rows; the caller still builds its keys.
    if (opened.code == FileNotFound)
        return {};
    if (!opened)
        return opened;
    pg::ResultPtr copy(PQexec(conn.get(), pgsql::copyIn(def, schema, true).c_str()));
    if (!copy || PQresultStatus(copy.get()) != PGRES_COPY_IN)
        conn.fail(copy.get());
    std::string buffer;
    pgcodec::appendCopyHeader(buffer);
    file->set(-1);
    Result step;
    for (;;) {
        step = file->next();
        if (!step)
            break;
        // The rowid goes first here because copyIn was also called with true; the two must agree.
        pgcodec::appendCopyRecord(buffer, def, record.data(), true, file->position());
        ++rows;
        if (buffer.size() >= kChunk)
            putCopyData(conn, buffer);
    }
    // Ending with a message makes the server reject the whole COPY. Its results are then read up
    // to the null one, as the connection takes no other statement, not even the ROLLBACK, before
    // that.
    if (step.code != NoMoreRecords) {
        PQputCopyEnd(conn.get(), "the file could not be read");
        while (PGresult *r = PQgetResult(conn.get()))
            PQclear(r);
        return step;
    }
    // The trailer shares the last buffer, which also carries the header when the file had no rows.
    pgcodec::appendCopyTrailer(buffer);
    putCopyData(conn, buffer);
    if (PQputCopyEnd(conn.get(), nullptr) != 1) {
        pg::ResultPtr result(PQgetResult(conn.get()));
        conn.fail(result.get());
    }
    // Keeps the first failure but reads on to the null result, so that the connection is free
    // again before fail() throws.
    pg::ResultPtr bad;
    while (PGresult *next = PQgetResult(conn.get())) {
        pg::ResultPtr result(next);
        if (PQresultStatus(next) != PGRES_COMMAND_OK && !bad)
            bad = std::move(result);
    }
    if (bad)
        conn.fail(bad.get());
    // New records are numbered on from the highest position copied.
    pg::Params name;
    name.addText(pgsql::tableName(def, schema));
    // With false as third argument, setval makes the given number the next one handed out: after a
    // highest rowid of 41 that is 42, and in an empty table 1.
    conn.run("SELECT setval(pg_get_serial_sequence($1, 'rowid'), coalesce(max(rowid), 0) + 1, false) FROM "
                 + pgsql::tableName(def, schema),
             name);
    return {};
}

} // namespace

Result copyFilesToServer(Store &server, const std::vector<const TableDef *> &tables, std::vector<std::int64_t> &copied)
{
    auto *store = dynamic_cast<PgStore *>(&server);
    if (!store)
        return fail(DriverError, "the tables can be copied only to a server");
    copied.assign(tables.size(), 0);
    const std::string &schema = store->server().schema;
    pg::PgConnection conn(store->server());
    std::unique_ptr<StoreSession> files = sqliteStore().newSession();
    Result result = pgGuarded([&]() -> Result {
        const std::vector<std::string> ours = pgschema::ourTables(conn, schema);
        if (!ours.empty()) {
            std::string names;
            for (const std::string &name : ours)
                names += (names.empty() ? "" : ", ") + name;
            return fail(InvalidRecordDeclaration,
                        "the schema " + schema + " holds tables of this program already (" + names
                            + "): the copy goes only into a schema without them");
        }
        conn.begin();
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const TableDef &def = *tables[i];
            // Missing says that the table was not there before; any other state stops the copy
            // instead of mixing rows into an existing table.
            const pgschema::Inspection found = pgschema::make(conn, schema, def, false);
            if (found.state != pgschema::State::Missing)
                return fail(InvalidRecordDeclaration,
                            found.problem.empty() ? "the table " + pgsql::bareName(def) + " is there already"
                                                  : found.problem + "; nothing was copied");
            if (Result r = copyTable(*files, conn, schema, def, copied[i]); !r) {
                r.driverText = QString::fromStdString(std::string(def.diskName) + ".db: ") + r.driverText;
                return r;
            }
            // Indexes built once the rows are in: far cheaper than one by one.
            pgschema::buildKeys(conn, schema, def);
        }
        conn.commit();
        return {};
    });
    // commit() clears the flag even when it throws, so a transaction still open here was left by
    // an earlier failure.
    if (conn.inTransaction())
        conn.rollback();
    // The counts grew while rows were being sent, and those rows are gone now.
    if (!result)
        copied.assign(tables.size(), 0);
    return result;
}

} // namespace drv
