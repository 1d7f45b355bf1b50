#pragma once

#include "platform/drivers/DriverTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
// - add() hands on one record image; numbers are stored as the image holds
//   them (the caller numbers the records). A store may write a few records
//   at once after their add()s have returned (the SQLite store writes 32 to
//   a statement into a table whose indexes it set aside, a server streams
//   them), and tells of a record it refuses at
//   a later add() or at commit(): refusedRecord().
// - commit() builds the indexes set aside and commits; a failure of either
//   rolls everything back. The destructor rolls back what was not committed,
//   and a process killed in between leaves the file as it was. Work a store
//   keeps off the commit's path it does when the object goes, the load
//   committed by then (the SQLite store copies the log of a WAL file into
//   the file, which SQLite would otherwise do inside the commit).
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
    // The same, with the record's texts made beforehand (StoredTexts), so
    // that the thread that writes only hands them on.
    Result add(const void *image, std::span<const std::string_view> texts);
    Result commit();
    Result rollback();
    bool active() const;
    // After an add() or commit() that failed: the record the table refused,
    // counted from 1 in this load's add() calls, when the store wrote it
    // after that record's own add() had returned.
    std::optional<std::int64_t> refusedRecord() const;

private:
    std::unique_ptr<StoreBulkInsert> d;
};

// The text fields of records as a table file keeps them: UTF-8, without
// their padding (a STRING's trailing blanks, a CSTRING's terminator and what
// follows it). Made where the records are made, on a thread of their own,
// for KeyedBulkInsert::add(image, texts).
class StoredTexts {
public:
    explicit StoredTexts(const TableDef &def) : m_def(&def) { }
    StoredTexts(const StoredTexts &) = delete;
    StoredTexts &operator=(const StoredTexts &) = delete;
    StoredTexts(StoredTexts &&other) noexcept;
    StoredTexts &operator=(StoredTexts &&other) noexcept;

    // The texts of one more record image.
    void add(const void *image);
    // Records held.
    std::size_t size() const;
    // After the last add(), on the thread that made the texts: each
    // record's texts laid out, so that of() only points at them.
    void seal();
    // Record i's texts, one per field of the table (empty for a number),
    // valid until the next add() or clear().
    std::span<const std::string_view> of(std::size_t record);
    void clear();

private:
    const TableDef *m_def;
    std::string m_bytes;
    std::vector<std::size_t> m_ends; // where each field of each record ends in m_bytes
    std::vector<std::string_view> m_views; // into m_bytes, a field's after another's, once sealed
};

} // namespace drv
