#pragma once

#include "platform/drivers/Store.h"

#include <optional>
#include <string>

namespace drv {

class PgFile;
class PgSession;

// A load into a table on the server in one transaction of the file's
// session, through COPY in its binary form. The table is locked against
// other writers for the whole load (readers go on seeing it as it was). An
// empty table's indexes are dropped and built again after the last row,
// within the same transaction, so that a failure or a lost server leaves
// them and the table as they were; while they are away, readers of that
// table wait for the commit.
class PgBulkInsert final : public StoreBulkInsert {
public:
    PgBulkInsert(PgSession &session, StoreFile &file);
    ~PgBulkInsert() override;

    Result begin(int timeoutMs) override;
    std::optional<std::int64_t> lastAutoNumber() const override { return m_last; }
    bool tableWasEmpty() const override { return m_empty; }
    Result add(const void *image) override;
    Result commit() override;
    Result rollback() override;
    bool active() const override { return m_active; }

private:
    void prepare();
    void flush();
    void endCopy(const char *failure);

    PgSession &m_session;
    StoreFile &m_file;
    PgFile *m_own = nullptr;
    std::string m_buffer;
    std::optional<std::int64_t> m_last;
    bool m_empty = false;
    bool m_active = false;
    bool m_copying = false;
};

} // namespace drv
