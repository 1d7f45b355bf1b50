#pragma once

#include "platform/drivers/Store.h"
#include "platform/drivers/postgres/PgClient.h"

#include <optional>
#include <string>
#include <vector>

namespace drv {

class PgFile;
class PgSession;

// A load into a table on the server in one transaction of the file's
// session, through COPY in its binary form, straight into the table and
// its indexes. The table is locked against other writers for the whole load
// and readers go on seeing it as it was: an empty table's indexes are not
// set aside, since dropping them would shut every other station's reader
// out of the table until the commit. A failure, a stop or a lost server
// leaves the table as it was. A write through another handle of the session
// in the middle (the load's journal) ends the COPY before it, and the next
// record starts another, in the same transaction.
class PgBulkInsert final : public StoreBulkInsert {
public:
    PgBulkInsert(PgSession &session, StoreFile &file);
    ~PgBulkInsert() override;

    Result begin(int timeoutMs, const std::vector<StoreFile *> &alongside) override;
    std::optional<std::int64_t> lastAutoNumber() const override { return m_last; }
    bool tableWasEmpty() const override { return m_empty; }
    Result add(const void *image) override;
    Result commit() override;
    Result rollback() override;
    bool active() const override { return m_active; }
    std::optional<std::int64_t> refusedRecord() const override { return m_refused; }

private:
    void prepare();
    void startCopy();
    // Ends the COPY under way, its rows kept in the transaction.
    void pause();
    void flush();
    void endCopy(const char *failure);
    // Throws the server's verdict on the COPY, keeping the row it names.
    [[noreturn]] void failCopy(const PGresult *result);

    PgSession &m_session;
    StoreFile &m_file;
    PgFile *m_own = nullptr;
    std::string m_buffer;
    std::optional<std::int64_t> m_last;
    std::optional<std::int64_t> m_refused;
    std::optional<pg::Error> m_failure; // a COPY ended for another write, and refused
    std::int64_t m_rowsBefore = 0;      // rows of the COPYs already ended
    std::int64_t m_rows = 0;            // rows of the COPY under way
    bool m_empty = false;
    bool m_active = false;
    bool m_copying = false;
};

} // namespace drv
