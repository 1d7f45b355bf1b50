#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "platform/drivers/sqlite/RecordCodec.h"
#include "platform/drivers/sqlite/Sqlite.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace drv {

// The sequential reading of one handle: an order (a key, or -1 for file
// order) and a place in it. While next()/previous() come in a burst, one
// statement keeps stepping; closeRead() ends it, and the following read seeks
// again from the key values and rowid of the last record read ("keyset"),
// so no read holds the file open in between.
class KeyedCursor {
public:
    explicit KeyedCursor(const TableDef &def);
    ~KeyedCursor();
    KeyedCursor(const KeyedCursor &) = delete;
    KeyedCursor &operator=(const KeyedCursor &) = delete;

    void attach(sqlite3 *db, const std::string &schema);
    void detach(); // finalizes every statement; the connection is going away

    void set(int key);
    void setLast(int key);
    void setFrom(int key, const char *image);
    // next() gives the record at position (its key values are given), then
    // the ones after it; previous() gives it, then the ones before it.
    void resetTo(int key, codec::KeyValues values, RecordPosition position);

    // True with the record in image; false at the end. Throws sql::Error.
    bool next(char *image, RecordPosition &position) { return step(true, image, position); }
    bool previous(char *image, RecordPosition &position) { return step(false, image, position); }
    void closeRead();

    // A statement of this handle's table in the given order, prepared once.
    sqlite3_stmt *statement(int key, keyedsql::Read read);

private:
    enum class Anchor { Start, End, Values };

    // A read the live statement goes on with when it runs out.
    struct Continuation {
        keyedsql::Read read;
        codec::KeyValues values;
        std::optional<RecordPosition> rowid;
    };

    bool step(bool forward, char *image, RecordPosition &position);
    bool startRead(bool forward);
    std::vector<Continuation> beyondEqualRun(bool forward) const;
    void bind(sqlite3_stmt *stmt, const codec::KeyValues &values, std::optional<RecordPosition> rowid);
    void stopLive();
    const KeyDef *keyDef() const;

    const TableDef &m_def;
    sqlite3 *m_db = nullptr;
    std::string m_schema;
    std::vector<std::array<sql::StmtPtr, keyedsql::kReadCount>> m_statements; // [key + 1][read]

    int m_key = -1;
    Anchor m_anchor = Anchor::Start;
    codec::KeyValues m_values;
    RecordPosition m_afterRowid = 0;  // next() gives records after (values, this)
    RecordPosition m_beforeRowid = 0; // previous() gives records before (values, this)

    sqlite3_stmt *m_live = nullptr;
    bool m_liveForward = true;
    std::vector<Continuation> m_then; // what the live statement goes on with, in turn
    bool m_onRow = false;
    // The last record read, for the rare seek that cannot take its values
    // from a live row (a step that failed).
    std::vector<char> m_lastImage;
    RecordPosition m_lastRowid = 0;
};

} // namespace drv
