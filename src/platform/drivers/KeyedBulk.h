#pragma once

#include "platform/drivers/DriverTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace drv {

class KeyedFile;
class KeyedSession;
class StoreBulkInsert;

// Many records added to one keyed table in a single transaction of the
// file's session: a whole text file goes in, or nothing does.
//
// - begin() takes the file's write lock, as KeyedSession::begin does
//   (waiting at most timeoutMs for another writer, TransactionFailed when it
//   cannot). From then on no other program or thread can write the table,
//   and every other reader sees it as it was until commit().
// - When the table is empty at begin(), a store may set its indexes aside
//   and build them after the last record, with the definitions the file was
//   made with, so that the next open finds them as they must be (the SQLite
//   store does). A table that holds records keeps its indexes, and the
//   records go in through them.
// - Between begin() and the first add() the file may be read through its
//   handle, in file order: it shows the table as the load found it, which
//   nobody can change before the load ends.
// - add() writes one record image (the SQLite store through one prepared
//   statement); numbers are stored as the image holds them (the caller
//   numbers the records).
// - commit() builds the indexes set aside and commits; a failure of either
//   rolls everything back. The destructor rolls back what was not committed,
//   and a process killed in between leaves the file as it was.
//
// The file must be open for writing in the session, and both must outlive
// this object, which stays on the thread that made it.
class KeyedBulkInsert {
public:
    KeyedBulkInsert(KeyedSession &session, KeyedFile &file);
    ~KeyedBulkInsert();
    KeyedBulkInsert(const KeyedBulkInsert &) = delete;
    KeyedBulkInsert &operator=(const KeyedBulkInsert &) = delete;

    // alongside: other files of the session, of the loaded file's group (a
    // table kept in its file: TableDef::home), that the load's transaction
    // takes in too. Written through their own handles between begin() and
    // commit(), before, after or between the add()s, they are committed with
    // the records or rolled back with them.
    Result begin(int timeoutMs, const std::vector<KeyedFile *> &alongside = {});
    // After begin(): the value of the auto-numbered key's last record in
    // that key's order, where the next number is counted from; empty when
    // no record has one (or the table has no such key).
    std::optional<std::int64_t> lastAutoNumber() const;
    bool tableWasEmpty() const;

    Result add(const void *image);
    Result commit();
    Result rollback();
    bool active() const;
    // After an add() or commit() that failed: the record the table refused,
    // counted from 1 in this load's add() calls, when the store streams the
    // records and told of it after that record's own add() had returned.
    std::optional<std::int64_t> refusedRecord() const;

private:
    std::unique_ptr<StoreBulkInsert> d;
};

} // namespace drv
