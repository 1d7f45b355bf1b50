#pragma once

#include "core/LoadEntries.h"
#include "core/Records.h"
#include "platform/drivers/KeyedFile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace loader {

// The journal row of a fast load, on the load's own session (it runs on a
// worker thread, beside the managers): begun in a write of its own before
// the load's transaction, so that a load killed part-way leaves its row
// unfinished with nothing stored; completed with the identifiers, their
// digests and the figures inside the load's transaction, just before its
// commit; told how it ended after a roll back.
class BulkJournal {
public:
    explicit BulkJournal(drv::KeyedSession &session);
    BulkJournal(const BulkJournal &) = delete;
    BulkJournal &operator=(const BulkJournal &) = delete;

    // Opens the journal's tables (made when missing) and writes the row of a load that begins.
    drv::Result begin(const QString &path, char separator, const std::vector<std::int16_t> &fields);
    // The tables the load's transaction takes in, once begun.
    std::vector<drv::KeyedFile *> files();
    // A record the load adds, as it adds it: its identifier and digest go
    // into the load's runs, written as each row of them fills. A failure is
    // kept for complete() to tell.
    void note(const PEO::RECORD &record);
    // In the load's transaction: the runs of identifiers, and the row completed.
    drv::Result complete(long long lines);
    // After the load was rolled back: how it ended, nothing stored.
    drv::Result end(core::LoadEnd end, long long lines);
    std::int32_t id() const { return m_id; }

private:
    drv::Result open(drv::KeyedFile &file);
    drv::Result numberAndAdd();
    drv::Result rewrite(const std::function<void(CARGAS::RECORD &)> &change);
    void writeRun();

    drv::KeyedSession &m_session;
    CARGAS::RECORD m_row;
    CARGASREG::RECORD m_runRow; // the row of the run being filled
    drv::KeyedFile m_loads;
    drv::KeyedFile m_runs;
    core::IdRanges m_stored;
    drv::Result m_runsWritten; // ok while every row of runs went in
    std::int32_t m_id = 0;
};

} // namespace loader
