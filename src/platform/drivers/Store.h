#pragma once

#include "platform/drivers/DriverTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// What a store implements, so that KeyedFile, KeyedSession, KeyedBulkInsert
// and TableChanges run on it and their callers never know which store they
// talk to. Each call keeps the promises that the public class makes for its
// call of the same name (KeyedFile.h, KeyedBulk.h, TableChanges.h); the
// public classes only forward, so a store is free in how it keeps them.
namespace drv {

struct FileCheck;
class StoreBulkInsert;

// A store's handle on one table file, behind KeyedFile.
class StoreFile {
public:
    StoreFile(const TableDef &def, char *record) : m_def(def), m_record(record) { }
    virtual ~StoreFile() = default;
    StoreFile(const StoreFile &) = delete;
    StoreFile &operator=(const StoreFile &) = delete;

    const TableDef &def() const { return m_def; }
    char *record() const { return m_record; }

    virtual QString fileName() const = 0;
    virtual Result open(int accessMode) = 0;
    virtual Result create() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isReadOnly() const = 0;
    virtual Result rebuildKeys() = 0;
    // By default what any store can tell through its own calls: what a
    // read-only open says of the file, and its records; a store with more
    // to look at (an integrity check, the order of its indexes) overrides it.
    virtual Result check(FileCheck &report);
    // A driver option that KeyedFile::send() has recognised as well formed.
    virtual Result send(std::string_view command) = 0;

    virtual void set(int key) = 0;
    virtual void setFrom(int key) = 0;
    virtual void setLast(int key) = 0;
    virtual Result reset(int key, RecordPosition position) = 0;
    virtual Result next() = 0;
    virtual Result previous() = 0;
    virtual Result get(int key) = 0;
    virtual Result get(RecordPosition position) = 0;
    virtual RecordPosition position() const = 0;
    virtual Result records(std::int64_t &count) = 0;

    virtual Result add() = 0;
    virtual Result put() = 0;
    virtual Result remove() = 0;

private:
    const TableDef &m_def;
    char *const m_record;
};

// A store's connections and transactions for one logical thread, behind
// KeyedSession. Its handles may outlive it: once it is gone they are closed
// and every call on them fails with FileNotOpen.
class StoreSession {
public:
    StoreSession() = default;
    virtual ~StoreSession() = default;
    StoreSession(const StoreSession &) = delete;
    StoreSession &operator=(const StoreSession &) = delete;

    // A closed handle of this session on the file of def, reading into record.
    virtual std::unique_ptr<StoreFile> newFile(const TableDef &def, char *record) = 0;
    // A load into file; a file of another session is refused when it begins.
    virtual std::unique_ptr<StoreBulkInsert> newBulkInsert(StoreFile &file) = 0;

    // files may hold null or another session's handles: FileNotOpen.
    virtual Result begin(const std::vector<StoreFile *> &files, int timeoutMs) = 0;
    virtual Result commit() = 0;
    virtual Result rollback() = 0;
    virtual bool inTransaction() const = 0;
    virtual void setTimeouts(int accessCheckMs, int busyMs) = 0;

    // Ends every read of this session's handles; each goes on from where it
    // was at its next read. Called whenever the thread's event loop is
    // about to wait.
    virtual void closeReads() = 0;
};

// A store's load of many records in one transaction, behind KeyedBulkInsert.
// KeyedBulkInsert rolls back, when it goes, a load that is still active.
class StoreBulkInsert {
public:
    StoreBulkInsert() = default;
    virtual ~StoreBulkInsert() = default;
    StoreBulkInsert(const StoreBulkInsert &) = delete;
    StoreBulkInsert &operator=(const StoreBulkInsert &) = delete;

    // alongside: other files of the session, of the loaded file's group, that
    // the load's transaction takes in too (written through their own handles).
    virtual Result begin(int timeoutMs, const std::vector<StoreFile *> &alongside) = 0;
    virtual std::optional<std::int64_t> lastAutoNumber() const = 0;
    virtual bool tableWasEmpty() const = 0;
    virtual Result add(const void *image) = 0;
    virtual Result commit() = 0;
    virtual Result rollback() = 0;
    virtual bool active() const = 0;
    // See KeyedBulkInsert::refusedRecord(); a store that refuses a record at its add() has none.
    virtual std::optional<std::int64_t> refusedRecord() const { return std::nullopt; }
};

// A store's watch on one table file, behind TableChanges.
class StoreChanges {
public:
    StoreChanges() = default;
    virtual ~StoreChanges() = default;
    StoreChanges(const StoreChanges &) = delete;
    StoreChanges &operator=(const StoreChanges &) = delete;

    virtual bool changed() = 0;
    virtual bool forget() = 0;
};

class Store {
public:
    virtual ~Store() = default;

    virtual std::unique_ptr<StoreSession> newSession() = 0;
    virtual std::unique_ptr<StoreChanges> newChanges(const TableDef &def) = 0;
    // Reaches the store once, as the program does before its first window
    // (a server is connected to, its schema made when it is missing).
    virtual Result check() { return {}; }
};

// Sets up, once per thread that runs a Qt event loop, the closing of every
// read of that thread's sessions when the loop is about to wait. A store
// calls it as a read starts, so that a session made before the loop was
// there is covered too.
void closeReadsWhenIdle();

// The store that every KeyedSession and TableChanges of the process works
// on: the one place where the store is chosen.
Store &currentStore();
// Chooses it for every session and watcher made from now on; the program
// does so once at start. Until then it is the SQLite files.
void chooseStore(Store &store);

// The table files as SQLite files in the current directory (drivers/sqlite/).
Store &sqliteStore();

// The table files on the PostgreSQL server that the libpq connection string
// names (drivers/postgres/), in the schema its schema= names, or else
// schema, or else "traspaso"; one store per string and schema, kept for the
// process. Nothing is connected yet. Null, with a line for the user in why,
// for a string that is refused: one libpq cannot read, or one that holds a
// password (which belongs in libpq's own files, and the line says so).
Store *postgresStore(const QString &server, const QString &schema, QString &why);

// Copies the tables of the files in the current directory into the schema
// of the server store, all in one transaction, each row at its position:
// refused when the schema already holds tables of ours. A table without a
// file is made empty. copied gets the rows of each table, in order.
Result copyFilesToServer(Store &server, const std::vector<const TableDef *> &tables,
                         std::vector<std::int64_t> &copied);

} // namespace drv
