#pragma once

#include "core/LoadEntries.h"
#include "core/Records.h"
#include "platform/drivers/KeyedFile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace loader {

// The journal row of a fast load, on the load's own session (it runs on a
// worker thread, beside the managers): begun in a write of its own before
// the load's transaction, so that a load killed part-way leaves its row
// unfinished with nothing stored; completed with the identifiers, their
// digests and the figures inside the load's transaction, just before its
// commit; told how it ended after a roll back.
// The runs of a load's identifiers as rows of CARGASREG, each identifier
// with the digest of its record: made where the records are made (the
// load's reading thread), so that the thread that writes only writes them.
class JournalRuns {
public:
    explicit JournalRuns(std::int32_t load) : m_load(load) { }

    // A record the load stores, after those added before.
    void add(const PEO::RECORD &record);
    // The rows filled since the last take; the row being filled stays.
    std::vector<CARGASREG::RECORD> takeFilled() { return std::exchange(m_filled, {}); }
    // Every row left, the one being filled last.
    std::vector<CARGASREG::RECORD> takeAll();
    const core::IdRanges &stored() const { return m_stored; }

private:
    std::int32_t m_load;
    CARGASREG::RECORD m_row;                 // the row being filled
    std::vector<CARGASREG::RECORD> m_filled; // rows filled, not yet taken
    core::IdRanges m_stored;
};

class BulkJournal {
public:
    explicit BulkJournal(drv::KeyedSession &session);
    BulkJournal(const BulkJournal &) = delete;
    BulkJournal &operator=(const BulkJournal &) = delete;

    // Opens the journal's tables (made when missing) and writes the row of a load that begins.
    drv::Result begin(const QString &path, char separator, const std::vector<std::int16_t> &fields);
    // The tables the load's transaction takes in, once begun.
    std::vector<drv::KeyedFile *> files();
    // Rows of the load's runs (JournalRuns), for the records added so far:
    // written a few at a time as they gather. A failure is kept for
    // complete() to tell.
    void write(std::vector<CARGASREG::RECORD> &&rows);
    // In the load's transaction: the last runs, and the row completed with
    // the identifiers stored.
    drv::Result complete(long long lines, std::vector<CARGASREG::RECORD> &&rows, const core::IdRanges &stored);
    // After the load was rolled back: how it ended, nothing stored.
    drv::Result end(core::LoadEnd end, long long lines);
    std::int32_t id() const { return m_id; }

private:
    drv::Result open(drv::KeyedFile &file);
    drv::Result numberAndAdd();
    drv::Result rewrite(const std::function<void(CARGAS::RECORD &)> &change);
    void writeGathered();

    drv::KeyedSession &m_session;
    CARGAS::RECORD m_row;
    CARGASREG::RECORD m_runRow;                // the image m_runs writes from
    std::vector<CARGASREG::RECORD> m_gathered; // rows not yet written
    drv::KeyedFile m_loads;
    drv::KeyedFile m_runs;
    drv::Result m_runsWritten; // ok while every row of runs went in
    std::int32_t m_id = 0;
};

} // namespace loader
