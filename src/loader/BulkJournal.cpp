/*
 * Keeps the journal of a fast load: one CARGAS row for the load itself, and CARGASREG rows for the
 * runs of consecutive record numbers it stored, with a digest for each record. begin must succeed
 * first, as it opens both tables and sets the number by which the load's row is found again.
 * JournalRuns packs stored records into run rows, write gathers these and adds them in groups, and
 * complete or end finally rewrites the load's row. A failed run write is kept in m_runsWritten,
 * stops later ones and is returned by complete.
 */
#include "loader/BulkJournal.h"

#include "core/Dictionary.h"

namespace loader {

namespace {

// As the managers wait for other writers, before a transaction starts.
constexpr int kWriterWaitMs = 2000;
constexpr int kNumberAttempts = 3;
// Rows of runs written together: a server's COPY of the load stops for each
// write of another table, so writes come in few, larger steps.
constexpr std::size_t kRowsPerWrite = 64;

} // namespace

BulkJournal::BulkJournal(drv::KeyedSession &session)
    : m_session(session), m_loads(session, Dct::CARGAS(), &m_row), m_runs(session, Dct::CARGASREG(), &m_runRow)
{
}

drv::Result BulkJournal::open(drv::KeyedFile &file)
{
    drv::Result r = file.open(drv::ReadWrite | drv::DenyNone);
    // Missing, it is made empty, as the managers make it on first use.
    if (r.code == drv::FileNotFound && file.create())
        r = file.open(drv::ReadWrite | drv::DenyNone);
    // If the file could not be created, this is still FileNotFound.
    return r;
}

drv::Result BulkJournal::begin(const QString &path, char separator, const std::vector<std::int16_t> &fields)
{
    if (drv::Result r = open(m_loads); !r)
        return r;
    if (drv::Result r = open(m_runs); !r)
        return r;
    core::beginRow(m_row, path, separator, core::kFastLoadMode, fields);
    return numberAndAdd();
}

// The row gets the next number of its key and is added, in a transaction of
// its own so that no other writer takes the same number.
drv::Result BulkJournal::numberAndAdd()
{
    // Reading the last row overwrites m_row, the handle's buffer, so the new row is set aside and
    // put back afterwards.
    const CARGAS::RECORD row = m_row;
    drv::Result r;
    for (int attempt = 0; attempt < kNumberAttempts; ++attempt) {
        // Each attempt waits for a third of the time, 666 ms.
        r = m_session.begin({&m_loads}, kWriterWaitMs / kNumberAttempts);
        if (!r)
            continue;
        m_loads.setLast(::CARGAS::KeyId);
        const drv::Result last = m_loads.previous();
        // After a last row numbered 41 the load gets 42; in an empty table it gets 1.
        const std::int32_t next = last ? m_row.ID + 1 : 1;
        m_row = row;
        m_row.ID = next;
        // Only the end of the table means that it is empty. After another read error, 1 would be a
        // guess, so the attempt fails.
        if (!last && last.code != drv::NoMoreRecords)
            r = last;
        else
            r = m_loads.add();
        if (r)
            r = m_session.commit();
        else
            m_session.rollback();
        if (r) {
            m_id = next;
            return r;
        }
        // A number already taken is worth another attempt; other failures here are final.
        if (r.code != drv::DuplicateKey)
            return r;
    }
    return r;
}

std::vector<drv::KeyedFile *> BulkJournal::files()
{
    return {&m_loads, &m_runs};
}

// Reads the row again by its number before changing it, so fields that `change` leaves alone keep
// their stored values.
drv::Result BulkJournal::rewrite(const std::function<void(CARGAS::RECORD &)> &change)
{
    m_row.ID = m_id;
    if (drv::Result r = m_loads.get(::CARGAS::KeyId); !r)
        return r;
    change(m_row);
    return m_loads.put();
}

void JournalRuns::add(const PEO::RECORD &record)
{
    CARGASREG::RECORD &row = m_row;
    // A run row grows only while numbers follow on and it has room. With PRIMERO 100 and CUANTOS 3
    // the next must be 103; a 105 closes the row and opens one at 105.
    if (row.CUANTOS > 0 && (row.CUANTOS == CARGASREG::kPerRow || row.PRIMERO + row.CUANTOS != record.ID)) {
        m_filled.push_back(row);
        row.CUANTOS = 0;
    }
    if (row.CUANTOS == 0) {
        row = CARGASREG::RECORD{};
        row.CARGA = m_load;
        row.PRIMERO = record.ID;
    }
    // CUANTOS before the increment is the record's place in the row.
    core::setDigestAt(row, row.CUANTOS, core::recordDigest(record));
    ++row.CUANTOS;
    m_stored.add(record.ID);
}

std::vector<CARGASREG::RECORD> JournalRuns::takeAll()
{
    if (m_row.CUANTOS > 0)
        m_filled.push_back(m_row);
    // Marks the open row as handed over, so it is not delivered twice.
    m_row.CUANTOS = 0;
    return takeFilled();
}

void BulkJournal::write(std::vector<CARGASREG::RECORD> &&rows)
{
    if (!m_runsWritten)
        return;
    if (m_gathered.empty())
        m_gathered = std::move(rows);
    else
        m_gathered.insert(m_gathered.end(), rows.begin(), rows.end());
    if (m_gathered.size() >= kRowsPerWrite)
        writeGathered();
}

void BulkJournal::writeGathered()
{
    // The first failure stops the loop, and the rows left are dropped with the rest.
    for (const CARGASREG::RECORD &row : m_gathered) {
        if (!m_runsWritten)
            break;
        m_runRow = row;
        m_runsWritten = m_runs.add();
    }
    m_gathered.clear();
}

drv::Result BulkJournal::complete(long long lines, std::vector<CARGASREG::RECORD> &&rows,
                                  const core::IdRanges &stored)
{
    write(std::move(rows));
    writeGathered();
    // The load is marked completed only after its run rows are in; on a failure its row stays
    // untouched.
    if (!m_runsWritten)
        return m_runsWritten;
    return rewrite([&](CARGAS::RECORD &row) {
        core::setStored(row, stored);
        row.LINEAS = std::int32_t(lines);
        row.FIN = std::uint8_t(core::LoadEnd::Completed);
    });
}

drv::Result BulkJournal::end(core::LoadEnd end, long long lines)
{
    // Run rows still waiting are discarded, not written.
    m_gathered.clear();
    return rewrite([&](CARGAS::RECORD &row) {
        row.LINEAS = std::int32_t(lines);
        row.FIN = std::uint8_t(end);
    });
}

} // namespace loader
