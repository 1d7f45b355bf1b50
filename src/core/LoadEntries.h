#pragma once

#include "core/Records.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// What the journal of loads (CARGAS and its runs of identifiers, CARGASREG)
// holds, as every writer and reader of it sees it: how a load ended, the
// digest of a record, the identifiers of a load in runs, the texts of a row.
namespace core {

// CARGAS:FIN. A row is written Unfinished when its load begins; a load that
// never got to tell its end (the program killed) stays so.
enum class LoadEnd : std::uint8_t { Unfinished = 0, Completed = 1, Stopped = 2, Closed = 3, Failed = 4 };
QString loadEndText(LoadEnd end);

// CARGAS:MODO of the fast load; the loader's runs keep GLO:OPERACION's "M" or "A".
inline constexpr char kFastLoadMode = 'R';
QString loadModeText(char mode);

// A digest of the record's values as stored (its image as it reads back):
// 64-bit FNV-1a folded to 48 bits, the same in every build, so that a digest
// written today still says tomorrow whether the record was changed. Two
// different records share one once in 2^48 (about 3 * 10^14).
std::uint64_t recordDigest(const PEO::RECORD &record);

// Identifiers as ranges of consecutive ones, in the order they came.
class IdRanges {
public:
    void add(std::int32_t id);
    std::int64_t count() const { return m_count; }
    std::int32_t first() const { return m_ranges.empty() ? 0 : m_ranges.front().first; }
    std::int32_t last() const { return m_ranges.empty() ? 0 : m_ranges.back().second; }
    // "1-40, 43, 50-51", cut at maxChars with "…".
    QString text(int maxChars) const;

private:
    std::vector<std::pair<std::int32_t, std::int32_t>> m_ranges;
    std::int64_t m_count = 0;
};

// The identifiers of one load with the digest of each, in runs of
// consecutive identifiers, in the order they were stored.
class LoadMembers {
public:
    struct Run {
        std::int32_t first = 0;
        std::vector<std::uint64_t> digests; // of first, first + 1, ...
        std::int32_t last() const { return first + std::int32_t(digests.size()) - 1; }
    };

    // Appends; an identifier that follows on from the last one extends its
    // run. One the load had already (given again after a delete, and stored
    // again by the same run) takes the new digest.
    void add(std::int32_t id, std::uint64_t digest);
    // A row of CARGASREG, appended as a run (joined to the last run when it follows on).
    void addRow(const CARGASREG::RECORD &row);
    const std::vector<Run> &runs() const { return m_runs; }
    std::int64_t count() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The digest stored for the identifier, or null when it is not the load's.
    const std::uint64_t *digestOf(std::int32_t id) const;
    // Whether the record is the load's: its identifier is, and its values still give the digest.
    bool belongs(const PEO::RECORD &record) const;

private:
    std::vector<Run> m_runs;
    std::int64_t m_count = 0;
    bool m_sorted = true; // runs in ascending order, for the look-up
};

// The digest of the n-th identifier of a row (from 0).
std::uint64_t digestAt(const CARGASREG::RECORD &row, int n);
void setDigestAt(CARGASREG::RECORD &row, int n, std::uint64_t digest);

// The field map as text: "1=PEO:FIRSTNAME, 2=PEO:LASTNAME", each value's
// order with the field it goes to.
QString mapText(const std::vector<std::int16_t> &fields);

// The start of a load's row: now, the file (its whole path, size and time),
// the separator, the mode and the map; nothing stored yet.
void beginRow(CARGAS::RECORD &row, const QString &path, char separator, char mode,
              const std::vector<std::int16_t> &fields);
// The row's figures from the identifiers the load stored.
void setStored(CARGAS::RECORD &row, const IdRanges &stored);
// The row's figures with one more record stored, the identifier after those
// the row counts already.
void addStored(CARGAS::RECORD &row, std::int32_t id);

// The loads of this program that are running now: a load is marked while
// its run goes on, so that nobody takes it back meanwhile.
void setRunning(std::int32_t load, bool running);
bool isRunning(std::int32_t load);

// A date and time as the journal keeps them, "yyyy-MM-dd HH:mm:ss", local time.
QString nowText();

} // namespace core
