#pragma once

#include "platform/drivers/DriverTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace drv {

class KeyedSession;
class StoreFile;
class StoreSession;

// What KeyedFile::check() found in a table file.
struct FileCheck {
    enum class State {
        Missing,  // no file yet: it is made on first use
        Empty,    // a file whose creation did not finish: a read-write open completes it
        NotOurs,  // not this table (another program's, other columns, a newer layout)
        Unmarked, // this table and its keys without the store's mark, as a
                  // dump restored into a new file: a read-write open takes it
        Ours,
    };
    enum class Fault {
        KeyMissing,    // a key has no index
        KeyDiffers,    // a key's index is not the one the key defines
        KeyOutOfOrder, // its entries are out of the key's order (written under another collation)
        KeyEntries,    // it does not hold one entry for each record
        Damage,        // the file itself: rebuilding the keys does not mend it
    };
    struct Finding {
        Fault fault;
        int key = -1;       // the key's index into TableDef::keys; -1 for Damage, or a key not told
        std::string detail; // in the store's words
    };

    State state = State::Missing;
    std::string why; // NotOurs: what makes it not this table, in the store's words
    std::vector<Finding> findings;
    std::int64_t records = -1; // Unmarked and Ours

    // Something is wrong, and rebuilding the keys (rebuildKeys(), or the
    // read-write open that takes an Unmarked file) mends all of it.
    bool keysMend() const
    {
        if (findings.empty())
            return false;
        for (const Finding &f : findings) {
            if (f.fault == Fault::Damage)
                return false;
        }
        return true;
    }
};

// One handle on a keyed table file: the thread's own open state, position
// and record buffer. The record image is exactly TableDef::recordSize bytes;
// the handle reads into it and writes from it.
//
// The contract. Every store keeps it (a store implements the interfaces of
// Store.h, which these classes forward to), so a caller can count on it
// whichever store the program runs on:
// - def and record are kept by address and must outlive the handle (the
//   dictionary's are static), and the session must outlive it too.
// - A table file is one table of the store, named by its disk name, with a
//   value per field and an index per key. create() makes an empty one and
//   never replaces one; a file that is not this table is never changed.
// - A position names one record of the file for as long as it lives; 0 is
//   no record. get(position) and reset() find the record by it.
// - A key orders by its fields in turn, ascending: numbers by value, text by
//   its characters' Unicode code points, and the text of a case-insensitive
//   key (noCase) as cp1252::compareNoCase orders and equals it
//   (platform/runtime/Cp1252NoCase.h). Records whose keys are equal come in
//   the order of their positions.
// - The read sequence (set, setFrom, setLast, reset, next, previous) moves
//   only by those calls: get(), add(), put() and remove() change position()
//   and the record, never where next() goes on. next() after remove() gives
//   the record after the removed one.
// - setFrom() and reset() include the records that equal the place they
//   start from, in both directions; setFrom(-1) is set(-1). After next() has
//   met the end, previous() gives the last record, and the other way round.
// - Bursts of reads: within a burst a handle sees the file as it was when
//   the burst began; a write of this thread to the file, or the event loop
//   waiting, ends the burst, so the next read sees every committed change.
//   No read stays open across window events: KeyedSession closes every
//   read of the thread whenever its event loop is about to wait, and the
//   next read goes on from the position the handle kept.
// - Sharing: access modes say what this open does; what it lets others do
//   is not enforced, every handle lets others read and write. Handles,
//   sessions and programs work on one file at once, each handle in its own
//   order and place. Writes are durable when they return. A transaction
//   spans the files of one group (TableDef::group), all or nothing; a table
//   kept in another's file (TableDef::home) is of its home's group, and a
//   transaction over the two is all or nothing whatever the journal mode.
// - Codes: open() of a missing file FileNotFound, without making it; a file
//   the store cannot read (not one of its files, damaged, truncated)
//   DriverError with the store's own code and text; a file that is not this
//   table (another program's, other columns, a newer layout)
//   InvalidRecordDeclaration. A read-only open of a file whose creation did
//   not finish FileNotFound; a read-write one adopts it. A file that holds
//   exactly this table and its keys but not the store's mark (a dump
//   restored into a new file) is taken by a read-write open: marked, and its
//   keys rebuilt when they are not as defined; a read-only open refuses it
//   with InvalidRecordDeclaration.
//   put()/remove() with no record read RecordNotFound; put() of a record
//   changed or deleted elsewhere since it was read RecordChanged; a write
//   that would repeat a unique key DuplicateKey; a write on a read-only open
//   AccessDenied; a lock held past the busy timeout DriverError with the
//   store's own text; a key index that the table does not have DriverError.
//
// How the SQLite store (drivers/sqlite/) meets it:
// - A table file is <diskName>.db in the current directory, holding one
//   table named after the disk name, a column per field (text as UTF-8), an
//   index per key under the collation W1252_ES_NOCASE, and our marks
//   (application_id, user_version). The position is the rowid. A table with
//   a home is a second table of the home's file, under its own disk name,
//   made there on its first read-write open (a file made for it gets its
//   home's table first); the two share the session's connection.
// - A burst of reads is one SQLite statement that keeps stepping; closing
//   the reads resets it, and the next read seeks again from the key values
//   and rowid of the last record read.
// - DriverError carries SQLite's extended result code and message: a file
//   that is not a database, damaged or truncated; "database is locked" for
//   a lock held too long. A file of 0 bytes is one whose creation did not
//   finish; a database with another application_id, or no mark and a
//   schema other than exactly this table with an index named after each of
//   its keys, is not this table.
// - check() adds to what open() looks at SQLite's integrity_check (run with
//   the collation) and a walk of each key's index comparing every entry with
//   the next under the key's order: an index written by a tool that filled in
//   another collation for W1252_ES_NOCASE is found so.
// - Files of a group share one connection per session (the others
//   ATTACHed), and SQLite commits several files atomically only with
//   rollback journals: a transaction over a group in WAL mode is refused.
class KeyedFile {
public:
    KeyedFile(KeyedSession &session, const TableDef &def, void *record);
    ~KeyedFile();
    KeyedFile(const KeyedFile &) = delete;
    KeyedFile &operator=(const KeyedFile &) = delete;

    const TableDef &def() const;
    void *record() const;
    QString fileName() const; // the store's name for the file: SQLite's <diskName>.db

    // FileNotFound when the file is missing; AccessDenied when it is there
    // but may not be read, or writing is refused (read-only file or folder,
    // or another program holding it); KeysInvalid when an index is missing or
    // differs; InvalidRecordDeclaration when the file holds something that is
    // not this table. (SQLite: a read-only open of a WAL file in a folder
    // that nobody may write, with no -wal, -shm or -journal beside it, reads
    // it as a snapshot, SQLite's immutable: nothing can change it there.)
    Result open(int accessMode = ReadWrite | DenyNone);
    Result create(); // a new, empty file; never replaces an existing one
    void close();
    bool isOpen() const;
    bool isReadOnly() const;
    Result rebuildKeys(); // drops and builds every index again
    // Looks the file over, closed first, and changes nothing: whether it is
    // this table, and in it the store's own integrity check, every key's
    // index as the key defines it and its entries in the key's order. It
    // fails only when the file cannot be read (a lock held, no permission).
    Result check(FileCheck &report);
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
    friend class KeyedSession;
    friend class KeyedBulkInsert;
    std::unique_ptr<StoreFile> d;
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
    static void closeAllReads();

private:
    friend class KeyedFile;
    friend class KeyedBulkInsert;
    std::unique_ptr<StoreSession> d;
};

} // namespace drv
