#include "platform/drivers/TableChanges.h"

#include "platform/drivers/sqlite/KeyedConnection.h"
#include "platform/drivers/sqlite/Sqlite.h"

#include <QFileInfo>

#include <string>

namespace drv {

struct TableChanges::Impl {
    std::string fileName;
    sql::DbPtr db;
    sql::StmtPtr version;
    std::int64_t seen = -1; // -1: no look yet

    // The version now, or -1 when the file cannot be asked.
    std::int64_t current()
    {
        if (!db) {
            if (!QFileInfo::exists(QString::fromStdString(fileName)))
                return -1;
            sqlite3 *raw = nullptr;
            const int rc = sqlite3_open_v2(KeyedConnection::Uri(fileName, "ro").c_str(), &raw,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
            db.reset(raw);
            if (rc != SQLITE_OK) {
                db.reset();
                return -1;
            }
            sqlite3_busy_timeout(raw, 50);
        }
        try {
            if (!version)
                version = sql::Prepare(db.get(), "PRAGMA data_version", true);
            sql::ResetOnExit reset(version.get());
            if (!sql::Step(db.get(), version.get()))
                return -1;
            return sqlite3_column_int64(version.get(), 0);
        } catch (const sql::Error &) {
            return -1;
        }
    }
};

TableChanges::TableChanges(const TableDef &def) : d(std::make_unique<Impl>())
{
    d->fileName = TableFileName(def);
}

TableChanges::~TableChanges() = default;

bool TableChanges::Changed()
{
    const std::int64_t now = d->current();
    if (now < 0)
        return false;
    const bool changed = d->seen >= 0 && now != d->seen;
    d->seen = now;
    return changed;
}

bool TableChanges::Forget()
{
    const std::int64_t now = d->current();
    if (now >= 0)
        d->seen = now;
    return now >= 0;
}

} // namespace drv
