/*
 * Streams records into a table through COPY inside one session transaction. begin() opens the
 * transaction, reads what must be known beforehand and starts the COPY; add() encodes records into
 * a buffer that goes to libpq in chunks; commit() ends the COPY and then the transaction. A hook
 * on the connection ends the COPY when another statement is due, and the next add() starts a new
 * one. Row counts carry over between COPYs, so a refused row is numbered within the whole load.
 */
#include "platform/drivers/postgres/PgBulkInsert.h"

#include "platform/drivers/postgres/PgCodec.h"
#include "platform/drivers/postgres/PgErrors.h"
#include "platform/drivers/postgres/PgFile.h"
#include "platform/drivers/postgres/PgSchema.h"
#include "platform/drivers/postgres/PgSession.h"
#include "platform/drivers/postgres/PgSql.h"

#include <algorithm>
#include <charconv>

namespace drv {

namespace {

// How much of the stream is handed to libpq at once.
constexpr std::size_t kChunk = 256 * 1024;

int autoNumberKey(const TableDef &def)
{
    for (int k = 0; k < static_cast<int>(def.keys.size()); ++k) {
        if (def.keys[static_cast<std::size_t>(k)].autoNumber)
            return k;
    }
    return -1;
}

// The row of the COPY that an error's context names ("COPY peo, line 4990"),
// counted from 1; the server counts binary rows as lines too.
std::optional<std::int64_t> copyRow(const PGresult *result)
{
    const char *context = result ? PQresultErrorField(result, PG_DIAG_CONTEXT) : nullptr;
    if (!context)
        return std::nullopt;
    const std::string_view text(context);
    const std::size_t copy = text.rfind("COPY ");
    if (copy == std::string_view::npos)
        return std::nullopt;
    const std::size_t line = text.find(", line ", copy);
    if (line == std::string_view::npos)
        return std::nullopt;
    std::int64_t row = 0;
    const char *first = text.data() + line + 7;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), row);
    if (ec != std::errc() || end == first || row < 1)
        return std::nullopt;
    return row;
}

} // namespace

PgBulkInsert::PgBulkInsert(PgSession &session, StoreFile &file) : m_session(session), m_file(file) { }

PgBulkInsert::~PgBulkInsert() = default;

void PgBulkInsert::prepare()
{
    const TableDef &def = m_file.def();
    const std::string &schema = m_own->schema();
    pg::PgConnection &conn = m_session.connection();
    const int key = autoNumberKey(def);
    if (key >= 0) {
        // Both questions are asked before startCopy(), since a connection in COPY mode runs no
        // other statement. Two columns precede the fields in the row, so field 0 is read at column
        // 2. With no row, m_last stays empty.
        pg::Params params;
        params.addInt(1);
        const pg::ResultPtr last = conn.run(pgsql::select(def, schema, key, false, pgsql::Bound::None, false), params);
        if (PQntuples(last.get()) > 0)
            m_last = pg::intAt(last.get(), 0, 2 + def.keys[static_cast<std::size_t>(key)].fields.front());
    }
    const pg::ResultPtr empty = conn.exec("SELECT NOT EXISTS (SELECT 1 FROM " + pgsql::tableName(def, schema) + ")");
    m_empty = pg::textAt(empty.get(), 0, 0) == "t";
    startCopy();
}

void PgBulkInsert::startCopy()
{
    pg::PgConnection &conn = m_session.connection();
    PGconn *raw = conn.get();
    pg::ResultPtr copy(PQexec(raw, pgsql::copyIn(m_file.def(), m_own->schema(), false).c_str()));
    if (!copy || PQresultStatus(copy.get()) != PGRES_COPY_IN)
        conn.fail(copy.get());
    m_copying = true;
    m_rows = 0;
    m_buffer.clear();
    pgcodec::appendCopyHeader(m_buffer);
    // Set only once the server has accepted the COPY, so the hook finds a stream to end.
    conn.setBeforeNextStatement([this] { pause(); });
}

void PgBulkInsert::pause()
{
    if (!m_copying)
        return;
    // The trailer has to be in the buffer before the flush, and the flush has to precede the end
    // of the COPY, or the server would get an incomplete binary stream.
    try {
        pgcodec::appendCopyTrailer(m_buffer);
        flush();
        endCopy(nullptr);
    } catch (const pg::Error &error) {
        // The load's own failure, told by the load rather than by the write that ended the COPY.
        m_failure = error;
        throw;
    }
}

void PgBulkInsert::flush()
{
    if (m_buffer.empty())
        return;
    pg::PgConnection &conn = m_session.connection();
    PGconn *raw = conn.get();
    if (PQputCopyData(raw, m_buffer.data(), static_cast<int>(m_buffer.size())) != 1) {
        // Cleared before the throw, so that the rollback that follows does not try to end this
        // COPY again.
        m_copying = false;
        pg::ResultPtr result(PQgetResult(raw));
        failCopy(result.get());
    }
    m_buffer.clear();
}

// Ends the COPY: with failure, abandoned; the server's verdict is thrown.
void PgBulkInsert::endCopy(const char *failure)
{
    if (!m_copying)
        return;
    m_copying = false;
    pg::PgConnection &conn = m_session.connection();
    // The hook goes before the COPY is ended, so later statements on the connection no longer call
    // pause().
    conn.setBeforeNextStatement(nullptr);
    PGconn *raw = conn.get();
    if (PQputCopyEnd(raw, failure) != 1) {
        pg::ResultPtr result(PQgetResult(raw));
        failCopy(result.get());
    }
    // libpq takes the next command only after PQgetResult has returned null, so the loop reads to
    // the end even after an error and keeps the first bad result.
    pg::ResultPtr bad;
    while (PGresult *next = PQgetResult(raw)) {
        pg::ResultPtr result(next);
        if (PQresultStatus(next) != PGRES_COMMAND_OK && !bad)
            bad = std::move(result);
    }
    // An abandoned COPY makes the server report an error by design; that one is not thrown.
    if (bad && !failure)
        failCopy(bad.get());
    m_rowsBefore += m_rows;
    m_rows = 0;
}

void PgBulkInsert::failCopy(const PGresult *result)
{
    if (const std::optional<std::int64_t> row = copyRow(result))
        m_refused = m_rowsBefore + *row;
    m_session.connection().setBeforeNextStatement(nullptr);
    m_session.connection().fail(result);
}

Result PgBulkInsert::begin(int timeoutMs, const std::vector<StoreFile *> &alongside)
{
    if (m_active)
        return fail(TransactionFailed, "the load has begun already");
    std::vector<StoreFile *> files{&m_file};
    files.insert(files.end(), alongside.begin(), alongside.end());
    if (Result r = m_session.begin(files, timeoutMs, true); !r)
        return r;
    // Looked up after the session has accepted the files. m_active is set before prepare(),
    // because rollback() does nothing for an inactive load and would leave the transaction open if
    // prepare() failed.
    m_own = m_session.own(&m_file);
    m_active = true;
    Result r = pgGuarded(
        [&]() -> Result {
            prepare();
            return {};
        },
        TransactionFailed);
    if (!r) {
        rollback();
        if (r.code == TransactionFailed)
            r.text = codeText(TransactionFailed);
    }
    return r;
}

// Success means that the record is queued, not that the server has accepted it: a refusal can
// surface at a later add() or at commit(), which is why refusedRecord() exists. A failure leaves
// the load active until rollback().
Result PgBulkInsert::add(const void *image)
{
    if (!m_active)
        return fail(DriverError, "no load is active");
    return pgGuarded([&]() -> Result {
        if (m_failure)
            throw *m_failure;
        if (!m_copying)
            startCopy();
        ++m_rows;
        pgcodec::appendCopyRecord(m_buffer, m_file.def(), static_cast<const char *>(image));
        if (m_buffer.size() >= kChunk)
            flush();
        return {};
    });
}

Result PgBulkInsert::commit()
{
    if (!m_active)
        return fail(DriverError, "no load is active");
    // Ending the COPY brings the server's verdict on the rows still unjudged, so it must succeed
    // before the transaction may commit. A failure kept by an earlier pause() is thrown again
    // here.
    Result r = pgGuarded([&]() -> Result {
        if (m_failure)
            throw *m_failure;
        pause();
        return {};
    });
    if (!r) {
        rollback();
        return r;
    }
    // From here the load counts as ended, whatever the session's commit returns.
    m_active = false;
    return m_session.commit();
}

Result PgBulkInsert::rollback()
{
    if (!m_active)
        return {};
    m_active = false;
    // The COPY is ended first, since the connection cannot take a ROLLBACK while it is under way.
    try {
        endCopy("the load was stopped");
    } catch (const pg::Error &) {
        // The transaction goes back all the same.
    }
    m_buffer.clear();
    if (m_session.inTransaction())
        return m_session.rollback();
    return {};
}

} // namespace drv
