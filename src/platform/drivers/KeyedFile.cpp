#include "platform/drivers/sqlite/KeyedErrors.h"
#include "platform/drivers/sqlite/KeyedImpl.h"
#include "platform/drivers/sqlite/KeyedSchema.h"
#include "platform/drivers/sqlite/KeyedSql.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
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

Result NoSuchKey(int key)
{
    return Fail(DriverError, "the table has no key " + std::to_string(key));
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

KeyedFile::Impl::Impl(KeyedSession &s, const TableDef &d, void *r)
    : session(s.d.get()), def(d), record(static_cast<char *>(r)), cursor(d),
      readImage(static_cast<std::size_t>(d.recordSize), '\0')
{
}

sqlite3_stmt *KeyedFile::Impl::prepared(sql::StmtPtr &slot, const std::string &sql)
{
    if (!slot)
        slot = sql::Prepare(db(), sql, true);
    sqlite3_reset(slot.get());
    sqlite3_clear_bindings(slot.get());
    return slot.get();
}

void KeyedFile::Impl::remember(const char *image)
{
    std::memcpy(readImage.data(), image, readImage.size());
}

bool KeyedFile::Impl::hasKey(int key, bool fileOrder) const
{
    return key >= (fileOrder ? -1 : 0) && key < static_cast<int>(def.keys.size());
}

bool KeyedFile::Impl::choose(int key)
{
    if (hasKey(key, true))
        badKey.reset();
    else
        badKey = key;
    return open && !badKey;
}

void KeyedFile::Impl::closeReadsForWrite()
{
    CloseReadsOfFile(def.diskName);
}

// What every write needs first; onRecord: it acts on the record last read or written.
Result KeyedFile::Impl::startWrite(bool onRecord)
{
    if (!open)
        return Fail(FileNotOpen);
    if (readOnly)
        return Fail(AccessDenied, "the file is open read-only");
    if (onRecord && position == 0)
        return Fail(RecordNotFound, "no record has been read or written");
    closeReadsForWrite();
    return {};
}

Result KeyedFile::Impl::attach(bool wantWrite, bool checkKeys, KeyedConnection::Reach reach)
{
    if (!session)
        return Fail(FileNotOpen, "the session of this file has ended");
    const std::string name = TableFileName(def);
    // Only a file that is not there is missing; one this user may not even
    // look at is there all the same, and refused.
    struct stat info { };
    if (::stat(name.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Fail(FileNotFound);
        return Fail(AccessDenied, name + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode))
        return Fail(DriverError, name + " is not a file");
    // Every step of an open waits only briefly for another program's lock:
    // a lock held longer is a refusal of access, reported at once.
    Result result = Guarded(
        [&] {
            connection = session->connectionFor(def, session->accessCheckMs, reach);
            BusyTimeout wait(*connection, session->accessCheckMs, session->busyMs);
            schema = connection->use(def);
            return verify(wantWrite, checkKeys);
        },
        AccessDenied);
    if (!result) {
        detach();
        // A file that is there but cannot be opened is one this user may not read.
        if ((result.driverCode & 0xFF) == SQLITE_CANTOPEN) {
            result.code = ::stat(name.c_str(), &info) == 0 ? AccessDenied : FileNotFound;
            result.text = CodeText(result.code);
        }
        return result;
    }
    cursor.attach(db(), schema);
    connection->addCursor(&cursor);
    readOnly = !wantWrite;
    open = true;
    return {};
}

Result KeyedFile::Impl::verify(bool wantWrite, bool checkKeys)
{
    schema::Inspection inspection = schema::Inspect(db(), schema, def);
    if (inspection.state == schema::State::Empty) {
        // A file without any schema is one whose creation was cut short.
        if (!wantWrite)
            return Fail(FileNotFound, "the file is empty: its creation did not finish");
        schema::Create(db(), schema, def);
        inspection = schema::Inspect(db(), schema, def);
    }
    if (inspection.state != schema::State::Ours)
        return Fail(InvalidRecordDeclaration, inspection.problem);
    if (checkKeys) {
        const std::string invalid = schema::InvalidKey(db(), schema, def);
        if (!invalid.empty())
            return Fail(KeysInvalid, invalid);
    }
    if (wantWrite) {
        if (sqlite3_db_readonly(db(), schema.c_str()) == 1)
            return Fail(AccessDenied, "the file cannot be written");
        if (!connection->inTransaction()) {
            // Takes this file's write lock, and only this file's, then
            // gives it back unused.
            sql::Transaction probe(db(), sql::Transaction::Deferred);
            sql::Exec(db(), keyedsql::WriteProbe(def, schema));
        }
    }
    if (wantWrite)
        schema::SetJournalMode(db(), schema, def);
    return {};
}

bool KeyedFile::Impl::nobodyCanWrite() const
{
    if (def.group && *def.group)
        return false; // files of a group share a connection that other files write through
    const std::string file = TableFileName(def);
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

void KeyedFile::Impl::detach()
{
    if (!connection)
        return;
    connection->removeCursor(&cursor);
    cursor.detach();
    insert.reset();
    update.reset();
    remove.reset();
    byRowid.reset();
    count.reset();
    connection->release(def.diskName);
    if (session)
        session->dropIfIdle(connection);
    connection.reset();
    schema.clear();
    open = false;
    readOnly = false;
    position = 0;
}

KeyedFile::KeyedFile(KeyedSession &session, const TableDef &def, void *record)
    : d(std::make_unique<Impl>(session, def, record))
{
    session.d->files.push_back(this);
}

KeyedFile::~KeyedFile()
{
    close();
    if (d->session) {
        auto &files = d->session->files;
        files.erase(std::remove(files.begin(), files.end(), this), files.end());
    }
}

const TableDef &KeyedFile::def() const
{
    return d->def;
}

void *KeyedFile::record() const
{
    return d->record;
}

QString KeyedFile::fileName() const
{
    return QString::fromStdString(TableFileName(d->def));
}

Result KeyedFile::open(int accessMode)
{
    close();
    // Sharing modes are not enforced: every handle lets others read and write.
    const bool wantWrite = (accessMode & 0x0F) != ReadOnly;
    Result result = d->attach(wantWrite, true);
    // SQLite reads a WAL file only through a -shm beside it, which a folder
    // that cannot be written does not let it make. There nothing can change
    // the file either, so it is read as a snapshot.
    if (!wantWrite && result.code == AccessDenied && d->nobodyCanWrite())
        result = d->attach(false, true, KeyedConnection::Reach::Snapshot);
    return result;
}

Result KeyedFile::create()
{
    if (!d->session)
        return Fail(FileNotOpen, "the session of this file has ended");
    // A connection of its own, allowed to make the file: the session's never are.
    return Guarded([&]() -> Result {
        const KeyedConnection maker(d->def, d->session->busyMs, KeyedConnection::Reach::Create);
        const schema::Inspection found = schema::Create(maker.db(), "main", d->def);
        if (found.state == schema::State::Foreign)
            return Fail(InvalidRecordDeclaration, found.problem + "; the file was left as it is");
        return {};
    });
}

void KeyedFile::close()
{
    d->detach();
}

bool KeyedFile::isOpen() const
{
    return d->open;
}

bool KeyedFile::isReadOnly() const
{
    return d->readOnly;
}

Result KeyedFile::rebuildKeys()
{
    const bool wasOpen = d->open;
    if (!wasOpen) {
        Result attached = d->attach(true, false);
        if (!attached)
            return attached;
    }
    Result result;
    if (d->readOnly) {
        result = Fail(AccessDenied, "the file is open read-only");
    } else {
        d->closeReadsForWrite();
        result = Guarded([&]() -> Result {
            schema::RebuildKeys(d->db(), d->schema, d->def);
            return {};
        });
    }
    if (!wasOpen)
        close();
    return result;
}

Result KeyedFile::send(std::string_view command)
{
    const auto equals = command.find('=');
    const std::string_view name = command.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : command.substr(equals + 1);
    if (EqualsNoCase(name, "Recover") && !value.empty()
        && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // SQLite recovers by itself what a dead program left behind: its
        // locks go with its process, and the next open rolls back its hot
        // journal. There is nothing to wait for.
        return {};
    }
    if (EqualsNoCase(name, "QUICKSCAN") && (EqualsNoCase(value, "on") || EqualsNoCase(value, "off")))
        return {};
    return Fail(DriverError, "unknown driver command: " + std::string(command));
}

void KeyedFile::set(int key)
{
    if (d->choose(key))
        d->cursor.set(key);
}

void KeyedFile::setFrom(int key)
{
    if (d->choose(key))
        d->cursor.setFrom(key, d->record);
}

void KeyedFile::setLast(int key)
{
    if (d->choose(key))
        d->cursor.setLast(key);
}

Result KeyedFile::reset(int key, RecordPosition position)
{
    if (!d->open)
        return Fail(FileNotOpen);
    if (!d->hasKey(key, true))
        return NoSuchKey(key);
    return Guarded([&]() -> Result {
        sqlite3_stmt *stmt = d->prepared(d->byRowid, keyedsql::SelectByRowid(d->def, d->schema));
        sql::ResetOnExit reset(stmt);
        sql::Check(d->db(), sqlite3_bind_int64(stmt, 1, position));
        if (!sql::Step(d->db(), stmt))
            return Fail(RecordNotFound);
        codec::KeyValues values;
        if (key >= 0)
            values = codec::KeyFromRow(stmt, 1, d->def.keys[static_cast<std::size_t>(key)]);
        d->badKey.reset();
        d->cursor.resetTo(key, std::move(values), position);
        return {};
    });
}

Result KeyedFile::next()
{
    return step(true);
}

Result KeyedFile::previous()
{
    return step(false);
}

Result KeyedFile::step(bool forward)
{
    if (!d->open)
        return Fail(FileNotOpen);
    if (d->badKey)
        return NoSuchKey(*d->badKey);
    return Guarded([&]() -> Result {
        RecordPosition position = 0;
        const bool found = forward ? d->cursor.next(d->record, position) : d->cursor.previous(d->record, position);
        if (!found)
            return Fail(NoMoreRecords);
        d->position = position;
        d->remember(d->record);
        return {};
    });
}

Result KeyedFile::get(int key)
{
    if (!d->open)
        return Fail(FileNotOpen);
    if (!d->hasKey(key, false))
        return NoSuchKey(key);
    return Guarded([&]() -> Result {
        sqlite3_stmt *stmt = d->cursor.statement(key, keyedsql::Read::Equal);
        sql::ResetOnExit reset(stmt);
        sqlite3_clear_bindings(stmt);
        codec::BindKey(d->db(), stmt, 1,
                       codec::KeyFromImage(d->def, d->def.keys[static_cast<std::size_t>(key)], d->record));
        if (!sql::Step(d->db(), stmt))
            return Fail(RecordNotFound);
        d->position = sqlite3_column_int64(stmt, 0);
        codec::ReadFields(stmt, 1, d->def, d->record);
        d->remember(d->record);
        return {};
    });
}

Result KeyedFile::get(RecordPosition position)
{
    if (!d->open)
        return Fail(FileNotOpen);
    return Guarded([&]() -> Result {
        sqlite3_stmt *stmt = d->prepared(d->byRowid, keyedsql::SelectByRowid(d->def, d->schema));
        sql::ResetOnExit reset(stmt);
        sql::Check(d->db(), sqlite3_bind_int64(stmt, 1, position));
        if (!sql::Step(d->db(), stmt))
            return Fail(RecordNotFound);
        d->position = position;
        codec::ReadFields(stmt, 1, d->def, d->record);
        d->remember(d->record);
        return {};
    });
}

RecordPosition KeyedFile::position() const
{
    return d->position;
}

Result KeyedFile::records(std::int64_t &count)
{
    count = 0;
    if (!d->open)
        return Fail(FileNotOpen);
    return Guarded([&]() -> Result {
        sqlite3_stmt *stmt = d->prepared(d->count, keyedsql::Count(d->def, d->schema));
        sql::ResetOnExit reset(stmt);
        if (sql::Step(d->db(), stmt))
            count = sqlite3_column_int64(stmt, 0);
        return {};
    });
}

Result KeyedFile::add()
{
    if (Result r = d->startWrite(false); !r)
        return r;
    return Guarded([&]() -> Result {
        sqlite3_stmt *stmt = d->prepared(d->insert, keyedsql::Insert(d->def, d->schema));
        sql::ResetOnExit reset(stmt);
        codec::BindFields(d->db(), stmt, 1, d->def, d->record, d->texts);
        sql::Step(d->db(), stmt);
        d->position = sqlite3_last_insert_rowid(d->db());
        d->remember(d->record);
        codec::Canonicalize(d->def, d->readImage.data());
        return {};
    });
}

Result KeyedFile::put()
{
    if (Result r = d->startWrite(true); !r)
        return r;
    return Guarded([&]() -> Result {
        // The check and the change under one write lock, so that nobody
        // changes the record in between.
        sql::WriteScope scope(d->db());
        {
            sqlite3_stmt *stmt = d->prepared(d->byRowid, keyedsql::SelectByRowid(d->def, d->schema));
            sql::ResetOnExit reset(stmt);
            sql::Check(d->db(), sqlite3_bind_int64(stmt, 1, d->position));
            if (!sql::Step(d->db(), stmt))
                return Fail(RecordChanged, "the record has been deleted");
            std::vector<char> stored(d->readImage.size(), '\0');
            codec::ReadFields(stmt, 1, d->def, stored.data());
            if (stored != d->readImage)
                return Fail(RecordChanged);
        }
        sqlite3_stmt *stmt = d->prepared(d->update, keyedsql::Update(d->def, d->schema));
        sql::ResetOnExit reset(stmt);
        codec::BindFields(d->db(), stmt, 1, d->def, d->record, d->texts);
        sql::Check(d->db(), sqlite3_bind_int64(stmt, static_cast<int>(d->def.fields.size()) + 1, d->position));
        sql::Step(d->db(), stmt);
        scope.commit();
        d->remember(d->record);
        codec::Canonicalize(d->def, d->readImage.data());
        return {};
    });
}

Result KeyedFile::remove()
{
    if (Result r = d->startWrite(true); !r)
        return r;
    return Guarded([&]() -> Result {
        sqlite3_stmt *stmt = d->prepared(d->remove, keyedsql::Delete(d->def, d->schema));
        sql::ResetOnExit reset(stmt);
        sql::Check(d->db(), sqlite3_bind_int64(stmt, 1, d->position));
        sql::Step(d->db(), stmt);
        if (sqlite3_changes(d->db()) == 0)
            return Fail(RecordNotFound);
        d->position = 0;
        return {};
    });
}

} // namespace drv
