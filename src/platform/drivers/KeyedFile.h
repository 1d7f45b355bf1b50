#pragma once

#include "platform/drivers/DriverTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace drv {

class KeyedSession;

// One handle on a keyed table file: the thread's own open state, position
// and record buffer. The record image is exactly TableDef::recordSize bytes;
// the handle reads into it and writes from it.
//
// The store is one SQLite file per disk name in the current directory
// (<diskName>.db), one table named after the disk name, a column per field,
// an index per key. Reads never stay open across window events: the session
// closes them whenever the event loop is about to wait, and the next read
// continues from the position it kept.
//
// What a caller can count on besides the declarations below:
// - def and record are kept by address and must outlive the handle (the
//   dictionary's are static), and the session must outlive it too.
// - The read sequence (set, setFrom, setLast, reset, next, previous) moves
//   only by those calls: get(), add(), put() and remove() change position()
//   and the record, never where next() goes on. next() after remove() gives
//   the record after the removed one.
// - setFrom() and reset() include the records that equal the place they
//   start from, in both directions; setFrom(-1) is set(-1). After next() has
//   met the end, previous() gives the last record, and the other way round.
// - Within a burst of reads a handle sees the file as it was when the burst
//   began; a write of this thread to the file, or the event loop waiting,
//   ends the burst, so the next read sees every committed change.
// - Codes: open() of a missing file FileNotFound, without making it; a file
//   SQLite cannot read (not a database, damaged, truncated) DriverError with
//   SQLite's code; a database that is not this table (another
//   application_id, no mark and a schema, other columns, a newer layout)
//   InvalidRecordDeclaration; such files are never changed. A read-only open
//   of an empty (0-byte) file FileNotFound; a read-write one adopts it.
//   put()/remove() with no record read RecordNotFound; put() of a record
//   changed or deleted elsewhere RecordChanged; a write that would repeat a
//   unique key DuplicateKey; a write on a read-only open AccessDenied; a
//   lock held past the busy timeout DriverError with SQLite's "database is
//   locked"; a key index that the table does not have DriverError.
class KeyedFile {
public:
    KeyedFile(KeyedSession &session, const TableDef &def, void *record);
    ~KeyedFile();
    KeyedFile(const KeyedFile &) = delete;
    KeyedFile &operator=(const KeyedFile &) = delete;

    const TableDef &def() const;
    void *record() const;
    QString fileName() const; // <diskName>.db

    // FileNotFound when the file is missing; AccessDenied when it is there
    // but may not be read, or writing is refused (read-only file or folder,
    // or another program holding it); KeysInvalid when an index is missing or
    // differs; InvalidRecordDeclaration when the file holds something that is
    // not this table. A read-only open of a WAL file in a folder that nobody
    // may write, with no -wal, -shm or -journal beside it, reads it as a
    // snapshot (SQLite's immutable): nothing can change it there.
    Result open(int accessMode = ReadWrite | DenyNone);
    Result create(); // a new, empty file; never replaces an existing one
    void close();
    bool isOpen() const;
    bool isReadOnly() const;
    Result rebuildKeys(); // drops and builds every index again
    // Driver options: "Recover=<seconds>", "QUICKSCAN=on|off".
    Result send(std::string_view command);

    // Reading. A key is an index into TableDef::keys; -1 is file order.
    void set(int key);                     // before the first record of that order
    void setFrom(int key);                 // next() gives the first record >= the buffer's key values
    void setLast(int key);                 // previous() gives the last record
    Result reset(int key, RecordPosition); // next() gives that record, then the ones after it
    Result next();                         // NoMoreRecords at the end
    Result previous();
    Result get(int key); // the record whose key equals the buffer's key values
    Result get(RecordPosition position);
    RecordPosition position() const; // of the record last read or written
    Result records(std::int64_t &count);

    // Writing. put() refuses with RecordChanged when the stored record is no
    // longer the one that was read; remove() deletes the record last read.
    Result add();
    Result put();
    Result remove();

private:
    Result step(bool forward);
    friend class KeyedSession;
    friend class KeyedBulkInsert;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A logical thread's connections to the table files, and its transactions.
class KeyedSession {
public:
    KeyedSession();
    ~KeyedSession();
    KeyedSession(const KeyedSession &) = delete;
    KeyedSession &operator=(const KeyedSession &) = delete;

    // One transaction over open files of one group, waiting at most
    // timeoutMs for other writers. TransactionFailed when it cannot start.
    Result begin(const std::vector<KeyedFile *> &files, int timeoutMs);
    Result commit();
    Result rollback();
    bool inTransaction() const;

    // How long each step of an open waits for another program's lock before
    // it reports AccessDenied (default 1000 ms), and how long any other
    // operation waits for a lock before it fails with DriverError (5000 ms).
    void setTimeouts(int accessCheckMs, int busyMs);

    // Closes every read that is open in any session of the process.
    static void CloseAllReads();

private:
    friend class KeyedFile;
    friend void CloseReadsOfFile(const std::string &diskName);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace drv
