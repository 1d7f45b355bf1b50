/*
 * Opens the first table's file as "main" and puts it at the front of m_schemas; use() then finds
 * or attaches further files and counts their users, and release() counts down and detaches.
 * Cursors are held as borrowed pointers, so that closeReads() can end their running statements
 * before ATTACH or DETACH, and the destructor can detach them while the database handle still
 * exists. Waiting for locks goes through a busy handler whose state lives in the connection
 * itself.
 */
#include "platform/drivers/sqlite/KeyedConnection.h"

#include "platform/drivers/sqlite/KeyedCursor.h"
#include "platform/drivers/sqlite/KeyedSchema.h"
#include "platform/drivers/sqlite/W1252Collation.h"

#include <algorithm>
#include <thread>

namespace drv {

std::string tableFileName(const TableDef &def)
{
    return std::string(fileOwner(def).diskName) + ".db";
}

std::string KeyedConnection::fileUri(const std::string &fileName, const char *mode, bool immutable)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // Bytes outside the plain set become % and two hex digits, so that a ?, # or % in a name is
    // not read as URI syntax: a space, 0x20, gives %20. The byte is unsigned because a negative
    // char would index before the start of hex.
    for (unsigned char c : fileName) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 0xF]);
        }
    }
    return uri + "?mode=" + mode + (immutable ? "&immutable=1" : "");
}

KeyedConnection::KeyedConnection(const TableDef &def, int busyMs, Reach reach)
{
    sqlite3 *raw = nullptr;
    const bool snapshot = reach == Reach::Snapshot;
    const bool create = reach == Reach::Create;
    const int access = snapshot ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const std::string uri = fileUri(tableFileName(def), snapshot ? "ro" : create ? "rwc" : "rw", snapshot);
    // NOMUTEX leaves out SQLite's own locking of the handle, so two threads must not use this
    // connection at the same time.
    const int rc = sqlite3_open_v2(uri.c_str(), &raw, access | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite can hand back a handle even when opening fails; m_db takes it before rc is tested, so
    // the throw below does not leak it.
    m_db.reset(raw);
    if (rc != SQLITE_OK)
        throw sql::Error::fromDb(raw, rc);
    sqlite3_extended_result_codes(raw, 1);
    setBusyTimeout(busyMs);
    sql::check(raw, registerNoCaseCollation(raw));
    schema::configureConnection(raw, "main"); // reads the schema, so after the busy timeout
    // Opening counts no user: the first file also needs a use(), which finds this entry.
    m_schemas.push_back({fileOwner(def).diskName, "main", 0});
}

KeyedConnection::~KeyedConnection()
{
    for (KeyedCursor *cursor : m_cursors)
        cursor->detach();
}

std::string KeyedConnection::use(const TableDef &def)
{
    // A table kept in another's file is reached under that file's schema.
    const char *diskName = fileOwner(def).diskName;
    for (Schema &schema : m_schemas) {
        if (schema.diskName == diskName) {
            ++schema.users;
            return schema.name;
        }
    }
    // ATTACH is refused inside a transaction and while a statement runs.
    closeReads();
    sql::StmtPtr attach = sql::prepare(m_db.get(), "ATTACH DATABASE ?1 AS ?2");
    const std::string uri = fileUri(tableFileName(def), "rw");
    sql::check(m_db.get(), sqlite3_bind_text(attach.get(), 1, uri.c_str(), -1, SQLITE_TRANSIENT));
    sql::check(m_db.get(), sqlite3_bind_text(attach.get(), 2, diskName, -1, SQLITE_STATIC));
    sql::Step(m_db.get(), attach.get());
    try {
        schema::configureConnection(m_db.get(), diskName);
    } catch (const sql::Error &) {
        // The file is attached but not yet in m_schemas, so a later use() would try to attach it
        // under a name already taken. The result is ignored to let the first error through.
        sqlite3_exec(m_db.get(), ("DETACH DATABASE " + sql::quote(diskName)).c_str(), nullptr, nullptr, nullptr);
        throw;
    }
    m_schemas.push_back({diskName, diskName, 1});
    return diskName;
}

void KeyedConnection::release(const std::string &diskName)
{
    auto it = std::find_if(m_schemas.begin(), m_schemas.end(), [&](const Schema &s) { return s.diskName == diskName; });
    if (it == m_schemas.end())
        return;
    if (it->users > 0)
        --it->users;
    // SQLite cannot detach main, nor any file inside a transaction. Such an entry stays with 0
    // users, and a later use() takes it up again without an ATTACH.
    if (it->users > 0 || it == m_schemas.begin() || inTransaction())
        return;
    closeReads();
    sql::StmtPtr detach = sql::prepare(m_db.get(), "DETACH DATABASE ?1");
    sql::check(m_db.get(), sqlite3_bind_text(detach.get(), 1, it->name.c_str(), -1, SQLITE_TRANSIENT));
    try {
        sql::Step(m_db.get(), detach.get());
        m_schemas.erase(it);
    } catch (const sql::Error &) {
        // Still attached; harmless, and used again if the file is opened again.
    }
}

bool KeyedConnection::hasFile(const std::string &diskName) const
{
    return std::any_of(m_schemas.begin(), m_schemas.end(), [&](const Schema &s) { return s.diskName == diskName; });
}

bool KeyedConnection::idle() const
{
    return std::all_of(m_schemas.begin(), m_schemas.end(), [](const Schema &s) { return s.users == 0; });
}

std::vector<std::string> KeyedConnection::schemaNames() const
{
    std::vector<std::string> names;
    for (const Schema &schema : m_schemas)
        names.push_back(schema.name);
    return names;
}

void KeyedConnection::addCursor(KeyedCursor *cursor)
{
    m_cursors.push_back(cursor);
}

void KeyedConnection::removeCursor(KeyedCursor *cursor)
{
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
}

void KeyedConnection::closeReads()
{
    for (KeyedCursor *cursor : m_cursors)
        cursor->closeRead();
}

void KeyedConnection::setBusyTimeout(int ms)
{
    m_busyWait.ms = ms;
    // With ms at 0 or below there is no handler and a lock is reported at once. SQLite keeps the
    // address of m_busyWait, so the connection must not move in memory.
    sqlite3_busy_handler(m_db.get(), ms > 0 ? &BusyWait::retry : nullptr, &m_busyWait);
}

// SQLite passes how often it has already called for the same lock; 0 starts the clock. With ms =
// 5000, the first call at least 5000 ms later returns 0, which makes SQLite give up.
int KeyedConnection::BusyWait::retry(void *wait, int count)
{
    auto *w = static_cast<BusyWait *>(wait);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        w->since = now;
    else if (now - w->since >= std::chrono::milliseconds(w->ms))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

} // namespace drv
