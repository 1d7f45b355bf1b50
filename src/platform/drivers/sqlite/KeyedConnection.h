#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/drivers/sqlite/Sqlite.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace drv {

class KeyedCursor;

// The file that holds a table: <diskName>.db in the current directory, the
// disk name being its home's for a table kept in another's file.
std::string tableFileName(const TableDef &def);

// One SQLite connection of a session: the first file opened on it is the
// main database, the other files of its group are attached under their disk
// names, so that one transaction spans them.
class KeyedConnection {
public:
    // Shared: read and write, alongside other programs. Snapshot: read only,
    // as a file that nothing changes (SQLite's immutable), which needs no
    // -shm beside a WAL file: only for a file that no program can write.
    // Create: as Shared, and the file made when it is missing; only for the
    // connection of its own that makes a table's file, never a session's.
    enum class Reach { Shared, Snapshot, Create };

    // Opens the table's file as the main database; never creates it but with
    // Reach::Create. busyMs: how long its statements wait for another
    // program's lock.
    KeyedConnection(const TableDef &def, int busyMs, Reach reach = Reach::Shared);
    ~KeyedConnection();
    KeyedConnection(const KeyedConnection &) = delete;
    KeyedConnection &operator=(const KeyedConnection &) = delete;

    sqlite3 *db() const { return m_db.get(); }

    // The schema under which the file of def is reached, attaching it when
    // it is not there yet; counts one more user of it.
    std::string use(const TableDef &def);
    // One user fewer of the file of that disk name (a home's, for a table
    // kept in another's file); an attached file nobody uses is detached.
    void release(const std::string &diskName);
    bool idle() const;
    bool inTransaction() const { return sqlite3_get_autocommit(m_db.get()) == 0; }
    int schemaCount() const { return static_cast<int>(m_schemas.size()); }
    bool hasFile(const std::string &diskName) const;
    std::vector<std::string> schemaNames() const;

    void addCursor(KeyedCursor *cursor);
    void removeCursor(KeyedCursor *cursor);
    // Ends every read of this connection: no lock outlives a burst of reads.
    void closeReads();

    // How long a statement waits for another program's lock before SQLite
    // reports it busy.
    void setBusyTimeout(int ms);

    // file:<name>?mode=rw, so that neither open nor ATTACH makes a missing file.
    static std::string fileUri(const std::string &fileName, const char *mode, bool immutable = false);

private:
    struct Schema {
        std::string diskName;
        std::string name;
        int users = 0;
    };

    // SQLite's own wait backs off to 100 ms between tries and so misses the
    // short gaps between another program's commits; this one tries again
    // every millisecond until its time is up.
    struct BusyWait {
        int ms = 0;
        std::chrono::steady_clock::time_point since;
        static int retry(void *wait, int count);
    };

    BusyWait m_busyWait;
    sql::DbPtr m_db;
    std::vector<Schema> m_schemas;
    std::vector<KeyedCursor *> m_cursors;
};

} // namespace drv
