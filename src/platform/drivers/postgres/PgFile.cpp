/*
 * Serves one handle on a server table: opening, creating, rebuilding keys, reading and writing.
 * Sequential reads go through m_cursor, while direct reads and writes run statements kept with the
 * handle and do not choose a new place for it. A record read or added leaves its position in
 * m_position and its row version in m_version, on which put() and remove() build. Writes pass
 * startWrite() first and then write(), which shields an open transaction with a savepoint. Errors
 * thrown by the connection come back as results through pgGuarded.
 */
#include "platform/drivers/postgres/PgFile.h"

#include "platform/drivers/postgres/PgErrors.h"
#include "platform/drivers/postgres/PgSchema.h"
#include "platform/drivers/postgres/PgSession.h"
#include "platform/drivers/postgres/PgSql.h"

#include <algorithm>

namespace drv {

namespace {

Result noSuchKey(int key)
{
    return fail(DriverError, "the table has no key " + std::to_string(key));
}

} // namespace

PgFile::PgFile(PgSession &session, const TableDef &def, char *record)
    : StoreFile(def, record), m_session(&session), m_schema(session.schema()), m_table(pgsql::bareName(def)),
      m_cursor(def)
{
}

PgFile::~PgFile()
{
    close();
    // The session must not go on using the address of a handle that is gone; m_session is null
    // when the session ended first.
    if (m_session)
        m_session->forget(this);
}

// The first text given stays in the slot and later ones are ignored, so a slot must serve one
// statement only.
const std::string &PgFile::sql(std::string &slot, const std::string &text)
{
    if (slot.empty())
        slot = text;
    return slot;
}

bool PgFile::hasKey(int key, bool fileOrder) const
{
    // With 3 keys, 0 to 2 are valid, and -1 as well where file order is allowed.
    return key >= (fileOrder ? -1 : 0) && key < static_cast<int>(def().keys.size());
}

// set(), setFrom() and setLast() return nothing, so a wrong key is remembered here and reported by
// the next step(). A valid key clears it, even while the file is closed.
bool PgFile::choose(int key)
{
    if (hasKey(key, true))
        m_badKey.reset();
    else
        m_badKey = key;
    return m_open && !m_badKey;
}

QString PgFile::fileName() const
{
    return QString::fromStdString(m_schema + "." + m_table);
}

// The first check that fails decides the result, so a missing table is reported before a wrong
// declaration, and that before missing rights or invalid keys.
Result PgFile::verify(bool wantWrite, bool checkKeys)
{
    pg::PgConnection &conn = m_session->connection();
    const pgschema::Inspection inspection = pgschema::inspect(conn, m_schema, def());
    if (inspection.state == pgschema::State::Missing)
        return fail(FileNotFound);
    if (inspection.state == pgschema::State::Foreign)
        return fail(InvalidRecordDeclaration, inspection.problem);
    if (!inspection.canRead)
        return fail(AccessDenied, "this role may not read the table " + m_table);
    // rebuildKeys() passes false: otherwise a table would be refused for the very keys it is about
    // to rebuild.
    if (checkKeys) {
        const std::string invalid = pgschema::invalidKey(conn, inspection.oid, def());
        if (!invalid.empty())
            return fail(KeysInvalid, invalid);
    }
    if (wantWrite && !inspection.canWrite)
        return fail(AccessDenied, "the table " + m_table + " cannot be written by this role");
    // Inside a transaction this is left out, because its ROLLBACK would end the caller's work.
    if (!conn.inTransaction()) {
        // Takes, and gives back at once, what every write (or read) takes:
        // refused while another program holds the table against it.
        try {
            conn.exec("BEGIN; SET LOCAL lock_timeout = " + std::to_string(std::max(m_session->accessCheckMs(), 1))
                      + "; LOCK TABLE " + pgsql::tableName(def(), m_schema)
                      + (wantWrite ? " IN ROW EXCLUSIVE MODE" : " IN ACCESS SHARE MODE") + "; ROLLBACK");
        } catch (const pg::Error &error) {
            // The server skips the rest of the string after an error, its ROLLBACK included, so
            // the transaction is ended here. After a lost connection there is none left to end.
            if (!error.connectionLost())
                conn.exec("ROLLBACK");
            throw;
        }
    }
    return {};
}

Result PgFile::attach(bool wantWrite, bool checkKeys)
{
    if (!m_session)
        return fail(FileNotOpen, "the session of this file has ended");
    // A lock timeout while opening is reported as AccessDenied, hence the second argument.
    Result result = pgGuarded([&] { return verify(wantWrite, checkKeys); }, AccessDenied);
    if (!result)
        return result;
    // The handle changes only after every check has passed; a failed attach leaves it as it was.
    m_cursor.attach(&m_session->connection(), m_schema);
    m_readOnly = !wantWrite;
    m_open = true;
    return {};
}

void PgFile::detach()
{
    m_cursor.detach();
    m_open = false;
    m_readOnly = false;
    // Position 0 stands for no current record, which startWrite() tests.
    m_position = 0;
    m_version.clear();
}

Result PgFile::open(int accessMode)
{
    // Opening an open handle starts over: cursor, position and version are dropped even if the new
    // open then fails.
    close();
    // Sharing modes are not enforced: every handle lets others read and write.
    return attach((accessMode & 0x0F) != ReadOnly, true);
}

Result PgFile::create()
{
    if (!m_session)
        return fail(FileNotOpen, "the session of this file has ended");
    return pgGuarded([&]() -> Result {
        // Made in a transaction of its own: on a connection of its own when
        // the session's is inside one.
        pg::PgConnection &own = m_session->connection();
        std::unique_ptr<pg::PgConnection> other;
        if (own.inTransaction())
            other = std::make_unique<pg::PgConnection>(own.server());
        pg::PgConnection &conn = other ? *other : own;
        const pgschema::Inspection found = pgschema::create(conn, m_schema, def());
        // Only a table of another form is an error; any other state counts as success.
        if (found.state == pgschema::State::Foreign)
            return fail(InvalidRecordDeclaration, found.problem + "; the table was left as it is");
        return {};
    });
}

void PgFile::close()
{
    detach();
}

Result PgFile::rebuildKeys()
{
    const bool wasOpen = m_open;
    // A closed file is attached for writing just for this call and closed again at the end,
    // whatever the result.
    if (!wasOpen) {
        Result attached = attach(true, false);
        if (!attached)
            return attached;
    }
    Result result;
    if (m_readOnly) {
        result = fail(AccessDenied, "the file is open read-only");
    } else {
        closeReadsOfTable(m_schema, m_table);
        pg::PgConnection &conn = m_session->connection();
        // Inside the caller's transaction the work joins it and leaves its end to the caller.
        // Otherwise dropping and building share one transaction, so a failed build brings the old
        // keys back.
        const bool own = !conn.inTransaction();
        result = pgGuarded([&]() -> Result {
            if (own)
                conn.begin();
            pgschema::dropKeys(conn, m_schema, def());
            pgschema::buildKeys(conn, m_schema, def());
            if (own)
                conn.commit();
            return {};
        });
        // A failed commit() has cleared the flag already, so this covers only failures before it.
        if (!result && own && conn.inTransaction())
            conn.rollback();
    }
    if (!wasOpen)
        close();
    return result;
}

Result PgFile::send(std::string_view)
{
    // The server recovers by itself what a dead program left behind: its
    // locks and its transaction go with its connection.
    return {};
}

void PgFile::set(int key)
{
    if (choose(key))
        m_cursor.set(key);
}

void PgFile::setFrom(int key)
{
    if (choose(key))
        m_cursor.setFrom(key, record());
}

void PgFile::setLast(int key)
{
    if (choose(key))
        m_cursor.setLast(key);
}

// Places the cursor on the record at position in the order of key. The row is read only for its
// key values, so record(), m_position and m_version stay as they are.
Result PgFile::reset(int key, RecordPosition position)
{
    if (!m_open)
        return fail(FileNotOpen);
    if (!hasKey(key, true))
        return noSuchKey(key);
    return pgGuarded([&]() -> Result {
        pg::Params params;
        params.addInt(position);
        const pg::ResultPtr row =
            m_session->connection().run(sql(m_byRowidSql, pgsql::selectByRowid(def(), m_schema)), params);
        if (PQntuples(row.get()) == 0)
            return fail(RecordNotFound);
        pgcodec::KeyValues values;
        // File order needs just the position; for a key, the values come from a temporary image.
        if (key >= 0) {
            std::vector<char> image(static_cast<std::size_t>(def().recordSize), '\0');
            pgcodec::readRecord(row.get(), 0, 2, def(), image.data());
            values = pgcodec::keyFromImage(def(), def().keys[static_cast<std::size_t>(key)], image.data());
        }
        // An earlier wrong key is forgotten only now: when the record is not found, neither it nor
        // the cursor's place changes.
        m_badKey.reset();
        m_cursor.resetTo(key, std::move(values), position);
        return {};
    });
}

Result PgFile::step(bool forward)
{
    if (!m_open)
        return fail(FileNotOpen);
    if (m_badKey)
        return noSuchKey(*m_badKey);
    return pgGuarded([&]() -> Result {
        RecordPosition position = 0;
        const bool found = forward ? m_cursor.next(record(), position, m_version)
                                   : m_cursor.previous(record(), position, m_version);
        if (!found)
            return fail(NoMoreRecords);
        // At the end of the records this is not reached, so the last one read stays current for
        // put() and remove().
        m_position = position;
        return {};
    });
}

// The key fields in record() are the values looked for, and the whole record is overwritten by the
// one found. If none is found, the record and the current position stay unchanged.
Result PgFile::get(int key)
{
    if (!m_open)
        return fail(FileNotOpen);
    if (!hasKey(key, false))
        return noSuchKey(key);
    return pgGuarded([&]() -> Result {
        // One slot for each key, sized once, so the references handed out by sql() stay valid.
        if (m_equalSql.empty())
            m_equalSql.resize(def().keys.size());
        const std::string &text = sql(m_equalSql[static_cast<std::size_t>(key)],
                                      pgsql::select(def(), m_schema, key, true, pgsql::Bound::Equal, false));
        pg::Params params;
        pgcodec::bindKey(params, pgcodec::keyFromImage(def(), def().keys[static_cast<std::size_t>(key)], record()));
        // The limit comes after the key values: one row is enough, even if several share the key.
        params.addInt(1);
        const pg::ResultPtr row = m_session->connection().run(text, params);
        if (PQntuples(row.get()) == 0)
            return fail(RecordNotFound);
        m_position = pg::intAt(row.get(), 0, 0);
        m_version.assign(pg::textAt(row.get(), 0, 1));
        pgcodec::readRecord(row.get(), 0, 2, def(), record());
        return {};
    });
}

Result PgFile::get(RecordPosition position)
{
    if (!m_open)
        return fail(FileNotOpen);
    return pgGuarded([&]() -> Result {
        pg::Params params;
        params.addInt(position);
        const pg::ResultPtr row =
            m_session->connection().run(sql(m_byRowidSql, pgsql::selectByRowid(def(), m_schema)), params);
        if (PQntuples(row.get()) == 0)
            return fail(RecordNotFound);
        m_position = position;
        m_version.assign(pg::textAt(row.get(), 0, 1));
        pgcodec::readRecord(row.get(), 0, 2, def(), record());
        return {};
    });
}

Result PgFile::records(std::int64_t &count)
{
    // Set first, so that a caller sees 0 after any failure.
    count = 0;
    if (!m_open)
        return fail(FileNotOpen);
    return pgGuarded([&]() -> Result {
        const pg::ResultPtr row = m_session->connection().run(sql(m_countSql, pgsql::count(def(), m_schema)), {});
        count = pg::intAt(row.get(), 0, 0);
        return {};
    });
}

Result PgFile::startWrite(bool onRecord)
{
    if (!m_open)
        return fail(FileNotOpen);
    if (m_readOnly)
        return fail(AccessDenied, "the file is open read-only");
    // put() and remove() act on the current record, so they need one; add() passes false and does
    // without.
    if (onRecord && m_position == 0)
        return fail(RecordNotFound, "no record has been read or written");
    closeReadsOfTable(m_schema, m_table);
    return {};
}

// After a failed statement PostgreSQL refuses all others until a rollback. The savepoint confines
// that to this write: a duplicate key fails add(), and the transaction can go on. Outside a
// transaction each statement stands by itself and needs none.
template <class Work>
Result PgFile::write(Work &&work)
{
    pg::PgConnection &conn = m_session->connection();
    const bool savepoint = conn.inTransaction();
    return pgGuarded([&]() -> Result {
        if (!savepoint)
            return work(conn);
        conn.exec("SAVEPOINT traspaso_write");
        Result result;
        try {
            result = work(conn);
        } catch (const pg::Error &error) {
            // With the connection gone, the savepoint is gone too, and another exec() would throw
            // an error of its own in place of the first.
            if (!error.connectionLost())
                conn.exec("ROLLBACK TO SAVEPOINT traspaso_write; RELEASE SAVEPOINT traspaso_write");
            throw;
        }
        // A result that was returned and not thrown, such as RecordChanged, also comes here: no
        // statement failed, so the savepoint is simply released.
        conn.exec("RELEASE SAVEPOINT traspaso_write");
        return result;
    });
}

Result PgFile::add()
{
    if (Result r = startWrite(false); !r)
        return r;
    return write([&](pg::PgConnection &conn) -> Result {
        pg::Params params;
        pgcodec::bindRecord(params, def(), record());
        const pg::ResultPtr row = conn.run(sql(m_insertSql, pgsql::insert(def(), m_schema)), params);
        // The new record becomes the current one, so put() or remove() can follow without reading
        // it first.
        m_position = pg::intAt(row.get(), 0, 0);
        m_version.assign(pg::textAt(row.get(), 0, 1));
        return {};
    });
}

Result PgFile::put()
{
    if (Result r = startWrite(true); !r)
        return r;
    return write([&](pg::PgConnection &conn) -> Result {
        pg::Params params;
        pgcodec::bindRecord(params, def(), record());
        // Position and version follow the fields and sort keys, as the last parameters of the
        // update.
        params.addInt(m_position);
        params.addText(m_version);
        const pg::ResultPtr row = conn.run(sql(m_updateSql, pgsql::update(def(), m_schema)), params);
        // No row matches when the version is no longer the one read, because the record was
        // changed or deleted in between.
        if (PQntuples(row.get()) == 0)
            return fail(RecordChanged);
        // The update gives the new version, so a second put() in a row does not take its own
        // change for someone else's.
        m_version.assign(pg::textAt(row.get(), 0, 0));
        return {};
    });
}

Result PgFile::remove()
{
    if (Result r = startWrite(true); !r)
        return r;
    return write([&](pg::PgConnection &conn) -> Result {
        pg::Params params;
        params.addInt(m_position);
        const pg::ResultPtr done = conn.run(sql(m_deleteSql, pgsql::deleteRow(def(), m_schema)), params);
        // PQcmdTuples gives the number of deleted rows as text; "0" means the record was gone
        // already. Only the position is compared here, not the version.
        if (std::string_view(PQcmdTuples(done.get())) == "0")
            return fail(RecordNotFound);
        // With no current record left, a second remove() or a put() stops in startWrite() with
        // RecordNotFound.
        m_position = 0;
        m_version.clear();
        return {};
    });
}

} // namespace drv
