#include "platform/drivers/sqlite/SqliteFile.h"

#include "platform/drivers/RecordImage.h"
#include "platform/drivers/sqlite/KeyedCheck.h"
#include "platform/drivers/sqlite/KeyedErrors.h"
#include "platform/drivers/sqlite/KeyedSchema.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "platform/drivers/sqlite/RecordCodec.h"
#include "platform/drivers/sqlite/SqliteSession.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace drv {

namespace {

// Restores the normal busy timeout when an open's shorter wait is over.
class BusyTimeout {
public:
    BusyTimeout(KeyedConnection &connection, int during, int after) : m_connection(connection), m_after(after)
    {
        m_connection.setBusyTimeout(during);
    }
    ~BusyTimeout() { m_connection.setBusyTimeout(m_after); }
    BusyTimeout(const BusyTimeout &) = delete;
    BusyTimeout &operator=(const BusyTimeout &) = delete;

private:
    KeyedConnection &m_connection;
    int m_after;
};

Result noSuchKey(int key)
{
    return fail(DriverError, "the table has no key " + std::to_string(key));
}

} // namespace

SqliteFile::SqliteFile(SqliteSession &session, const TableDef &def, char *record)
    : StoreFile(def, record), m_session(&session), m_cursor(def),
      m_readImage(static_cast<std::size_t>(def.recordSize), '\0'), m_written(def)
{
}

SqliteFile::~SqliteFile()
{
    close();
    if (m_session)
        m_session->forget(this);
}


void SqliteFile::bindRecord(sqlite3_stmt *stmt)
{
    m_written.clear();
    m_written.add(record());
    m_written.bind(db(), stmt, 0, 1);
}

void SqliteFile::remember(const char *image)
{
    std::memcpy(m_readImage.data(), image, m_readImage.size());
}

bool SqliteFile::hasKey(int key, bool fileOrder) const
{
    return key >= (fileOrder ? -1 : 0) && key < static_cast<int>(def().keys.size());
}

bool SqliteFile::choose(int key)
{
    if (hasKey(key, true))
        m_badKey.reset();
    else
        m_badKey = key;
    return m_open && !m_badKey;
}

void SqliteFile::closeReadsForWrite()
{
    closeReadsOfFile(fileOwner(def()).diskName);
}

// What every write needs first; onRecord: it acts on the record last read or written.
Result SqliteFile::startWrite(bool onRecord)
{
    if (!m_open)
        return fail(FileNotOpen);
    if (m_readOnly)
        return fail(AccessDenied, "the file is open read-only");
    if (onRecord && m_position == 0)
        return fail(RecordNotFound, "no record has been read or written");
    closeReadsForWrite();
    return {};
}

Result SqliteFile::findFile() const
{
    if (!m_session)
        return fail(FileNotOpen, "the session of this file has ended");
    const std::string name = tableFileName(def());
    // Only a file that is not there is missing; one this user may not even
    // look at is there all the same, and refused.
    struct stat info { };
    if (::stat(name.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return fail(FileNotFound);
        return fail(AccessDenied, name + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode))
        return fail(DriverError, name + " is not a file");
    return {};
}

Result SqliteFile::attach(bool wantWrite, bool checkKeys, KeyedConnection::Reach reach)
{
    if (Result found = findFile(); !found)
        return found;
    const std::string name = tableFileName(def());
    // Every step of an open waits only briefly for another program's lock:
    // a lock held longer is a refusal of access, reported at once.
    Result result = guarded(
        [&] {
            m_connection = m_session->connectionFor(def(), m_session->accessCheckMs(), reach);
            BusyTimeout wait(*m_connection, m_session->accessCheckMs(), m_session->busyMs());
            m_schema = m_connection->use(def());
            return verify(wantWrite, checkKeys);
        },
        AccessDenied);
    if (!result) {
        detach();
        // A file that is there but cannot be opened is one this user may not read.
        if ((result.driverCode & 0xFF) == SQLITE_CANTOPEN) {
            struct stat info { };
            result.code = ::stat(name.c_str(), &info) == 0 ? AccessDenied : FileNotFound;
            result.text = codeText(result.code);
        }
        return result;
    }
    m_cursor.attach(db(), m_schema);
    m_connection->addCursor(&m_cursor);
    m_readOnly = !wantWrite;
    m_open = true;
    return {};
}

Result SqliteFile::verify(bool wantWrite, bool checkKeys)
{
    schema::Inspection inspection = schema::inspect(db(), m_schema, def());
    if (inspection.state == schema::State::Empty || inspection.state == schema::State::Missing) {
        // A file without any schema is one whose creation was cut short; a
        // table kept in another's file may not be made there yet.
        if (!wantWrite)
            return fail(FileNotFound, inspection.state == schema::State::Empty
                                          ? "the file is empty: its creation did not finish"
                                          : "the table is not in its file yet");
        schema::create(db(), m_schema, def());
        inspection = schema::inspect(db(), m_schema, def());
    }
    if (inspection.state == schema::State::Unmarked) {
        // This table without our mark, as a dump restored into a new file
        // leaves it: taken, with its keys made as ours are.
        if (!wantWrite || sqlite3_db_readonly(db(), m_schema.c_str()) == 1)
            return fail(InvalidRecordDeclaration,
                        "the file holds this table without the program's mark; it is taken when it can be written");
        inspection = schema::adopt(db(), m_schema, def());
    }
    if (inspection.state != schema::State::Ours)
        return fail(InvalidRecordDeclaration, inspection.problem);
    if (checkKeys) {
        const std::string invalid = schema::invalidKey(db(), m_schema, def());
        if (!invalid.empty())
            return fail(KeysInvalid, invalid);
    }
    if (wantWrite) {
        if (sqlite3_db_readonly(db(), m_schema.c_str()) == 1)
            return fail(AccessDenied, "the file cannot be written");
        if (!m_connection->inTransaction()) {
            // Takes this file's write lock, and only this file's, then
            // gives it back unused.
            sql::Transaction probe(db(), sql::Transaction::Mode::Deferred);
            sql::exec(db(), keyedsql::writeProbe(def(), m_schema));
        }
    }
    if (wantWrite) {
        schema::setJournalMode(db(), m_schema, def());
        adoptRewriteCount();
    }
    return {};
}

void SqliteFile::adoptRewriteCount()
{
    if (m_connection->inTransaction())
        return;
    try {
        if (!schema::countsRewrites(db(), m_schema, def()))
            schema::countRewrites(db(), m_schema, def());
    } catch (const sql::Error &) {
        // Another writer has the file: the count is made at a later open.
    }
}

bool SqliteFile::nobodyCanWrite() const
{
    if (fileOwner(def()).group && *fileOwner(def()).group)
        return false; // files of a group share a connection that other files write through
    const std::string file = tableFileName(def());
    for (const char *companion : {"-wal", "-shm", "-journal"}) {
        struct stat info { };
        if (::stat((file + companion).c_str(), &info) == 0 || errno != ENOENT)
            return false;
    }
    // Table files lie in the current directory.
    const char *folder = ".";
    struct statvfs system { };
    if (::statvfs(folder, &system) == 0 && (system.f_flag & ST_RDONLY))
        return true;
    struct stat info { };
    return ::stat(folder, &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

void SqliteFile::detach()
{
    if (!m_connection)
        return;
    m_connection->removeCursor(&m_cursor);
    m_cursor.detach();
    m_insert.reset();
    m_update.reset();
    m_remove.reset();
    m_byRowid.reset();
    m_count.reset();
    m_rewrites.reset();
    m_rewrittenSince.reset();
    m_connection->release(fileOwner(def()).diskName);
    if (m_session)
        m_session->dropIfIdle(m_connection);
    m_connection.reset();
    m_schema.clear();
    m_open = false;
    m_readOnly = false;
    m_position = 0;
}

QString SqliteFile::fileName() const
{
    return QString::fromStdString(tableFileName(def()));
}

Result SqliteFile::open(int accessMode)
{
    close();
    // Sharing modes are not enforced: every handle lets others read and write.
    const bool wantWrite = (accessMode & 0x0F) != ReadOnly;
    Result result = attach(wantWrite, true);
    // SQLite reads a WAL file only through a -shm beside it, which a folder
    // that cannot be written does not let it make. There nothing can change
    // the file either, so it is read as a snapshot.
    if (!wantWrite && result.code == AccessDenied && nobodyCanWrite())
        result = attach(false, true, KeyedConnection::Reach::Snapshot);
    return result;
}

Result SqliteFile::create()
{
    if (!m_session)
        return fail(FileNotOpen, "the session of this file has ended");
    // A connection of its own, allowed to make the file: the session's never are.
    return guarded([&]() -> Result {
        const KeyedConnection maker(def(), m_session->busyMs(), KeyedConnection::Reach::Create);
        const schema::Inspection found = schema::create(maker.db(), "main", def());
        if (found.state == schema::State::Foreign)
            return fail(InvalidRecordDeclaration, found.problem + "; the file was left as it is");
        return {};
    });
}

void SqliteFile::close()
{
    detach();
}

Result SqliteFile::rebuildKeys()
{
    const bool wasOpen = m_open;
    if (!wasOpen) {
        Result attached = attach(true, false);
        if (!attached)
            return attached;
    }
    Result result;
    if (m_readOnly) {
        result = fail(AccessDenied, "the file is open read-only");
    } else {
        closeReadsForWrite();
        result = guarded([&]() -> Result {
            schema::rebuildKeys(db(), m_schema, def());
            return {};
        });
    }
    if (!wasOpen)
        close();
    return result;
}

Result SqliteFile::check(FileCheck &report)
{
    report = FileCheck();
    close();
    Result found = findFile();
    if (found.code == FileNotFound) {
        report.state = FileCheck::State::Missing;
        return {};
    }
    if (!found)
        return found;
    Result result = guarded(
        [&]() -> Result {
            schema::Inspection inspection;
            std::optional<BusyTimeout> wait;
            try {
                m_connection = m_session->connectionFor(def(), m_session->accessCheckMs());
                wait.emplace(*m_connection, m_session->accessCheckMs(), m_session->busyMs());
                m_schema = m_connection->use(def());
                inspection = schema::inspect(db(), m_schema, def());
            } catch (const sql::Error &error) {
                // Not a database at all is not one of ours; one whose pages
                // cannot be read is damaged, whoever made it.
                if (error.code() == SQLITE_NOTADB) {
                    report.state = FileCheck::State::NotOurs;
                    report.why = error.text();
                    return {};
                }
                if (error.code() != SQLITE_CORRUPT)
                    throw;
                report.state = FileCheck::State::Ours;
                report.findings.push_back({FileCheck::Fault::Damage, -1, error.text()});
                return {};
            }
            switch (inspection.state) {
            case schema::State::Empty:
                report.state = FileCheck::State::Empty;
                return {};
            case schema::State::Missing:
                // Kept in its home's file, which holds it once it is first written.
                report.state = FileCheck::State::Missing;
                return {};
            case schema::State::Foreign:
                report.state = FileCheck::State::NotOurs;
                report.why = inspection.problem;
                return {};
            case schema::State::Unmarked:
                report.state = FileCheck::State::Unmarked;
                break;
            case schema::State::Ours:
                report.state = FileCheck::State::Ours;
                break;
            }
            report.findings = check::findings(db(), m_schema, def());
            report.records = check::records(db(), m_schema, def());
            return {};
        },
        AccessDenied);
    detach();
    return result;
}

Result SqliteFile::send(std::string_view)
{
    // Neither option asks anything of SQLite. It recovers by itself what a
    // dead program left behind: its locks go with its process, and the next
    // open rolls back its hot journal. There is nothing to wait for.
    return {};
}

void SqliteFile::set(int key)
{
    if (choose(key))
        m_cursor.set(key);
}

void SqliteFile::setFrom(int key)
{
    if (choose(key))
        m_cursor.setFrom(key, record());
}

void SqliteFile::setLast(int key)
{
    if (choose(key))
        m_cursor.setLast(key);
}

Result SqliteFile::reset(int key, RecordPosition position)
{
    if (!m_open)
        return fail(FileNotOpen);
    if (!hasKey(key, true))
        return noSuchKey(key);
    return guarded([&]() -> Result {
        sqlite3_stmt *stmt = prepared(m_byRowid, [&] { return keyedsql::selectByRowid(def(), m_schema); });
        sql::ResetOnExit reset(stmt);
        sql::check(db(), sqlite3_bind_int64(stmt, 1, position));
        if (!sql::Step(db(), stmt))
            return fail(RecordNotFound);
        codec::KeyValues values;
        if (key >= 0)
            values = codec::keyFromRow(stmt, 1, def().keys[static_cast<std::size_t>(key)]);
        m_badKey.reset();
        m_cursor.resetTo(key, std::move(values), position);
        return {};
    });
}

Result SqliteFile::step(bool forward)
{
    if (!m_open)
        return fail(FileNotOpen);
    if (m_badKey)
        return noSuchKey(*m_badKey);
    return guarded([&]() -> Result {
        RecordPosition position = 0;
        const bool found = forward ? m_cursor.next(record(), position) : m_cursor.previous(record(), position);
        if (!found)
            return fail(NoMoreRecords);
        m_position = position;
        remember(record());
        return {};
    });
}

Result SqliteFile::get(int key)
{
    if (!m_open)
        return fail(FileNotOpen);
    if (!hasKey(key, false))
        return noSuchKey(key);
    return guarded([&]() -> Result {
        sqlite3_stmt *stmt = m_cursor.statement(key, keyedsql::Read::Equal);
        sql::ResetOnExit reset(stmt);
        sqlite3_clear_bindings(stmt);
        codec::bindKey(db(), stmt, 1, codec::keyFromImage(def(), def().keys[static_cast<std::size_t>(key)], record()));
        if (!sql::Step(db(), stmt))
            return fail(RecordNotFound);
        m_position = sqlite3_column_int64(stmt, 0);
        codec::readFields(stmt, 1, def(), record());
        remember(record());
        return {};
    });
}

Result SqliteFile::get(RecordPosition position)
{
    if (!m_open)
        return fail(FileNotOpen);
    return guarded([&]() -> Result {
        sqlite3_stmt *stmt = prepared(m_byRowid, [&] { return keyedsql::selectByRowid(def(), m_schema); });
        sql::ResetOnExit reset(stmt);
        sql::check(db(), sqlite3_bind_int64(stmt, 1, position));
        if (!sql::Step(db(), stmt))
            return fail(RecordNotFound);
        m_position = position;
        codec::readFields(stmt, 1, def(), record());
        remember(record());
        return {};
    });
}

Result SqliteFile::records(std::int64_t &count)
{
    count = 0;
    if (!m_open)
        return fail(FileNotOpen);
    return guarded([&]() -> Result {
        sqlite3_stmt *stmt = prepared(m_count, [&] { return keyedsql::Count(def(), m_schema); });
        sql::ResetOnExit reset(stmt);
        if (sql::Step(db(), stmt))
            count = sqlite3_column_int64(stmt, 0);
        return {};
    });
}

Result SqliteFile::add()
{
    if (Result r = startWrite(false); !r)
        return r;
    return guarded([&]() -> Result {
        sqlite3_stmt *stmt = prepared(m_insert, [&] { return keyedsql::insert(def(), m_schema); });
        sql::ResetOnExit reset(stmt);
        bindRecord(stmt);
        sql::Step(db(), stmt);
        m_position = sqlite3_last_insert_rowid(db());
        remember(record());
        canonicalize(def(), m_readImage.data());
        return {};
    });
}

Result SqliteFile::put()
{
    if (Result r = startWrite(true); !r)
        return r;
    return guarded([&]() -> Result {
        // The check and the change under one write lock, so that nobody
        // changes the record in between.
        sql::WriteScope scope(db());
        {
            sqlite3_stmt *stmt = prepared(m_byRowid, [&] { return keyedsql::selectByRowid(def(), m_schema); });
            sql::ResetOnExit reset(stmt);
            sql::check(db(), sqlite3_bind_int64(stmt, 1, m_position));
            if (!sql::Step(db(), stmt))
                return fail(RecordChanged, "the record has been deleted");
            std::vector<char> stored(m_readImage.size(), '\0');
            codec::readFields(stmt, 1, def(), stored.data());
            if (stored != m_readImage)
                return fail(RecordChanged);
        }
        sqlite3_stmt *stmt = prepared(m_update, [&] { return keyedsql::update(def(), m_schema); });
        sql::ResetOnExit reset(stmt);
        bindRecord(stmt);
        sql::check(db(), sqlite3_bind_int64(stmt, static_cast<int>(def().fields.size()) + 1, m_position));
        sql::Step(db(), stmt);
        scope.commit();
        remember(record());
        canonicalize(def(), m_readImage.data());
        return {};
    });
}

Result SqliteFile::remove()
{
    if (Result r = startWrite(true); !r)
        return r;
    return guarded([&]() -> Result {
        sqlite3_stmt *stmt = prepared(m_remove, [&] { return keyedsql::deleteRow(def(), m_schema); });
        sql::ResetOnExit reset(stmt);
        sql::check(db(), sqlite3_bind_int64(stmt, 1, m_position));
        sql::Step(db(), stmt);
        if (sqlite3_changes(db()) == 0)
            return fail(RecordNotFound);
        m_position = 0;
        return {};
    });
}

} // namespace drv
