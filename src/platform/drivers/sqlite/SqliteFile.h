#pragma once

#include "platform/drivers/Store.h"
#include "platform/drivers/sqlite/HeldRows.h"
#include "platform/drivers/sqlite/KeyedConnection.h"
#include "platform/drivers/sqlite/KeyedCursor.h"
#include "platform/drivers/sqlite/Sqlite.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drv {

class SqliteSession;

// A handle on one table file kept as <diskName>.db: the table is reached
// through the session's connection for the file's group, under the schema
// the connection gives it, and read through a cursor of its own.
class SqliteFile final : public StoreFile {
public:
    SqliteFile(SqliteSession &session, const TableDef &def, char *record);
    ~SqliteFile() override;

    QString fileName() const override;
    Result open(int accessMode) override;
    Result create() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool isReadOnly() const override { return m_readOnly; }
    Result rebuildKeys() override;
    Result check(FileCheck &report) override;
    Result send(std::string_view command) override;

    void set(int key) override;
    void setFrom(int key) override;
    void setLast(int key) override;
    Result reset(int key, RecordPosition position) override;
    Result next() override { return step(true); }
    Result previous() override { return step(false); }
    Result get(int key) override;
    Result get(RecordPosition position) override;
    RecordPosition position() const override { return m_position; }
    Result records(std::int64_t &count) override;
    Result rewriteCount(std::int64_t &count) override;
    Result rewrittenSince(std::int64_t count, std::vector<RecordPosition> &positions, bool &told) override;

    Result add() override;
    Result put() override;
    Result remove() override;

    // What the session and a bulk insert reach the file through.
    SqliteSession *session() const { return m_session; }
    void sessionEnded() { m_session = nullptr; }
    const std::shared_ptr<KeyedConnection> &connection() const { return m_connection; }
    sqlite3 *db() const { return m_connection->db(); }
    const std::string &schema() const { return m_schema; }

private:
    Result step(bool forward);
    // The record's fields bound to the statement's parameters from 1 on.
    void bindRecord(sqlite3_stmt *stmt);
    // The statement in slot, reset; its SQL made and prepared only the first time.
    template <typename MakeSql>
    sqlite3_stmt *prepared(sql::StmtPtr &slot, MakeSql &&makeSql)
    {
        if (!slot)
            slot = sql::prepare(db(), makeSql(), true);
        sqlite3_reset(slot.get());
        sqlite3_clear_bindings(slot.get());
        return slot.get();
    }
    // Whether the file is there to be reached: FileNotFound, or why it cannot be.
    Result findFile() const;
    // Reaches the file through the session's connection and checks that it
    // is ours (and its keys, when checkKeys); on failure nothing stays attached.
    Result attach(bool wantWrite, bool checkKeys, KeyedConnection::Reach reach = KeyedConnection::Reach::Shared);
    // Whether no program can be writing the file: nobody may write its
    // folder, and no journal or shared memory of a program that has it open
    // lies beside it.
    bool nobodyCanWrite() const;
    Result verify(bool wantWrite, bool checkKeys); // throws sql::Error
    // Gives a file made before rewrites were counted its count, when it can.
    void adoptRewriteCount();
    // The statement, prepared once; false while the file lacks what it reads.
    bool preparedIfThere(sql::StmtPtr &stmt, const std::string &text);
    void detach();
    // Before any write: no read of this thread may hold the file.
    void closeReadsForWrite();
    Result startWrite(bool onRecord);
    void remember(const char *image);
    // Whether the table has the key; -1, file order, counts where fileOrder is allowed.
    bool hasKey(int key, bool fileOrder) const;
    // Where set(), setFrom() and setLast() choose the order of the reads.
    bool choose(int key);

    SqliteSession *m_session; // null once the session has ended

    std::shared_ptr<KeyedConnection> m_connection;
    std::string m_schema;
    KeyedCursor m_cursor;
    bool m_open = false;
    bool m_readOnly = false;
    std::optional<int> m_badKey; // a key given to set() that the table does not have

    RecordPosition m_position = 0;
    // The record as last read or written: put() refuses when the stored one differs.
    std::vector<char> m_readImage;
    // The values of the record last written, bound where they lie: declared
    // before the statements that point into them, so that those go first.
    HeldRows m_written;

    sql::StmtPtr m_insert;
    sql::StmtPtr m_update;
    sql::StmtPtr m_remove;
    sql::StmtPtr m_byRowid;
    sql::StmtPtr m_count;
    sql::StmtPtr m_rewrites;
    sql::StmtPtr m_rewrittenSince;
};

} // namespace drv
