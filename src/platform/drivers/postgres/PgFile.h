#pragma once

#include "platform/drivers/Store.h"
#include "platform/drivers/postgres/PgCursor.h"

#include <optional>
#include <string>

namespace drv {

class PgSession;

// A handle on one table file kept as a table on the server, reached through
// its session's connection and read through a cursor of its own. The record
// last read or written is known by its position and its row version (the
// server's xmin): put() changes it only while that version is still the one
// stored, so a change made elsewhere since is never overwritten.
class PgFile final : public StoreFile {
public:
    PgFile(PgSession &session, const TableDef &def, char *record);
    ~PgFile() override;

    QString fileName() const override;
    Result open(int accessMode) override;
    Result create() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool isReadOnly() const override { return m_readOnly; }
    Result rebuildKeys() override;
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

    Result add() override;
    Result put() override;
    Result remove() override;

    PgSession *session() const { return m_session; }
    void sessionEnded() { m_session = nullptr; }
    void closeRead() { m_cursor.closeRead(); }
    const std::string &schema() const { return m_schema; }

private:
    Result step(bool forward);
    Result attach(bool wantWrite, bool checkKeys);
    // The open's checks, throwing pg::Error.
    Result verify(bool wantWrite, bool checkKeys);
    void detach();
    Result startWrite(bool onRecord);
    bool hasKey(int key, bool fileOrder) const;
    bool choose(int key);
    // A write statement: inside a transaction under a savepoint of its own,
    // so that a refusal (a duplicate key) leaves the transaction going.
    template <class Work>
    Result write(Work &&work);
    const std::string &sql(std::string &slot, const std::string &text);

    PgSession *m_session; // null once the session has ended
    std::string m_schema;
    std::string m_table; // the bare name
    PgCursor m_cursor;
    bool m_open = false;
    bool m_readOnly = false;
    std::optional<int> m_badKey;

    RecordPosition m_position = 0;
    std::string m_version; // xmin of the record last read or written

    std::string m_insertSql;
    std::string m_updateSql;
    std::string m_deleteSql;
    std::string m_byRowidSql;
    std::string m_countSql;
    std::vector<std::string> m_equalSql; // per key
};

} // namespace drv
