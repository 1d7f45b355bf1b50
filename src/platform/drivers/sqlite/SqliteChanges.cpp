/*
 * Compares version numbers asked of one connection, opened at the first look that finds the file
 * and then kept; a failed look leaves the remembered number alone, so a later one still reports
 * the change.
 */
#include "platform/drivers/sqlite/SqliteChanges.h"

#include "platform/drivers/sqlite/KeyedConnection.h"

#include <QFileInfo>

namespace drv {

SqliteChanges::SqliteChanges(const TableDef &def) : m_fileName(tableFileName(def)) { }

std::int64_t SqliteChanges::current()
{
    if (!m_db) {
        if (!QFileInfo::exists(QString::fromStdString(m_fileName)))
            return -1;
        sqlite3 *raw = nullptr;
        const int rc = sqlite3_open_v2(KeyedConnection::fileUri(m_fileName, "ro").c_str(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        // Owned before rc is tested: a failed open can still hand back a handle that must be
        // closed.
        m_db.reset(raw);
        if (rc != SQLITE_OK) {
            m_db.reset();
            return -1;
        }
        sqlite3_busy_timeout(raw, 50);
    }
    try {
        if (!m_version)
            m_version = sql::prepare(m_db.get(), "PRAGMA data_version", true);
        sql::ResetOnExit reset(m_version.get());
        if (!sql::Step(m_db.get(), m_version.get()))
            return -1;
        return sqlite3_column_int64(m_version.get(), 0);
    } catch (const sql::Error &) {
        return -1;
    }
}

bool SqliteChanges::changed()
{
    const std::int64_t now = current();
    if (now < 0)
        return false;
    // From -1, a first 2 gives false, a later 3 true, 3 again false.
    const bool differs = m_seen >= 0 && now != m_seen;
    m_seen = now;
    return differs;
}

bool SqliteChanges::forget()
{
    const std::int64_t now = current();
    // Commits up to here are not reported by the next changed().
    if (now >= 0)
        m_seen = now;
    return now >= 0;
}

} // namespace drv
