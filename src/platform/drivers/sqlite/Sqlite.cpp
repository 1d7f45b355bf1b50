/*
 * Turns SQLite's result codes into exceptions and ties transactions to scopes. Calls that fail end
 * in an Error with the extended code and message, so callers need not test codes. Transaction and
 * WriteScope begin in their constructors and roll back in their destructors unless commit() has
 * succeeded.
 */
#include "platform/drivers/sqlite/Sqlite.h"

#include <utility>

namespace drv::sql {

Error::Error(int extendedCode, std::string text) : m_extended(extendedCode), m_text(std::move(text)) { }

Error Error::fromDb(sqlite3 *db, int rc)
{
    // The connection's message can belong to an older call when rc came from
    // elsewhere (sqlite3_open_v2 leaves it right, sqlite3_bind_* too).
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    // The low byte of an extended code is its primary code: 2067, a unique constraint, has 19. If
    // the two differ, rc and its generic text are used.
    const bool sameCall = (extended & 0xFF) == (rc & 0xFF);
    std::string text = db && sameCall ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return Error(sameCall ? extended : rc, std::move(text));
}

void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw Error::fromDb(db, rc);
}

StmtPtr prepare(sqlite3 *db, std::string_view sql, bool persistent)
{
    sqlite3_stmt *raw = nullptr;
    // No tail pointer is passed, so only the first statement of the text is compiled.
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &raw, nullptr);
    StmtPtr stmt(raw);
    if (rc != SQLITE_OK)
        throw Error::fromDb(db, rc);
    return stmt;
}

void exec(sqlite3 *db, const std::string &sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw Error(sqlite3_extended_errcode(db), std::move(text));
    }
}

bool Step(sqlite3 *db, sqlite3_stmt *stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Taken before the reset, which is itself a call on the connection and could change its
    // message.
    Error error = Error::fromDb(db, rc);
    sqlite3_reset(stmt);
    throw error;
}

long long queryInt(sqlite3 *db, const std::string &sql)
{
    StmtPtr stmt = prepare(db, sql);
    // No row at all gives 0, the same as a stored 0 or NULL.
    return Step(db, stmt.get()) ? sqlite3_column_int64(stmt.get(), 0) : 0;
}

std::string queryText(sqlite3 *db, const std::string &sql)
{
    StmtPtr stmt = prepare(db, sql);
    if (!Step(db, stmt.get()))
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0))) : std::string();
}

std::string quote(std::string_view identifier)
{
    std::string out;
    out.reserve(identifier.size() + 2);
    out.push_back('"');
    for (char c : identifier) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

Transaction::Transaction(sqlite3 *db, Mode mode) : m_db(db)
{
    exec(m_db, mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction()
{
    // Calls SQLite directly, since exec() could throw out of a destructor.
    if (!m_done)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    exec(m_db, "COMMIT");
    // Set only once COMMIT has succeeded; when it throws, the destructor still rolls back.
    m_done = true;
}

// Autocommit is off exactly while a transaction is open, and BEGIN would fail inside one.
WriteScope::WriteScope(sqlite3 *db) : m_db(db), m_nested(sqlite3_get_autocommit(db) == 0)
{
    exec(m_db, m_nested ? "SAVEPOINT drv_write" : "BEGIN IMMEDIATE");
}

WriteScope::~WriteScope()
{
    if (m_done)
        return;
    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it.
    if (m_nested)
        sqlite3_exec(m_db, "ROLLBACK TO drv_write; RELEASE drv_write", nullptr, nullptr, nullptr);
    else
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteScope::commit()
{
    // Releasing a nested scope makes nothing durable yet: the outer transaction can still roll it
    // back.
    exec(m_db, m_nested ? "RELEASE drv_write" : "COMMIT");
    m_done = true;
}

} // namespace drv::sql
