#pragma once

#include "core/Records.h"
#include "loader/FastLoadCheck.h"
#include "loader/LineCheck.h"
#include "platform/drivers/DriverTypes.h"
#include "platform/framework/messages/Severity.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

namespace loader {

class TableNames;

// What a fast load is given.
struct LoadRequest {
    QString path; // the text file
    char separator = ';';
    std::vector<std::int16_t> fields; // the map rows' field numbers, in order
    PEO::RECORD buffer;               // the people record as the line before left it
    QString flaggedPath;              // the file of flagged lines, made anew
    long long expectedLines = 0;      // the check's count, for the time left
    // Lines whose first and last name are a person's of the table, or an
    // earlier line's, are not stored (the map must name both names). The
    // names kept here serve when the table has not changed since they were
    // read; else the load reads them.
    bool skipDuplicates = false;
    TableNames *tableNames = nullptr;
};

enum class LoadEnd {
    Done,
    Stopped,          // the user stopped it
    FileNotOpened,    // the text file could not be opened ("archivo NO abierto")
    FileFailed,       // a read of the text file failed
    FileChanged,      // the text file changed while it was read
    TableFailed,      // the table could not be reached or written; `message` says how the managers tell it
    NumbersExhausted, // the identifiers would go past the highest a record can hold
};

struct LoadOutcome {
    LoadEnd end = LoadEnd::Done;
    drv::Result failure;       // the file's or the table's result
    fw::MessageId message = 0; // for TableFailed: the managers' message
    long long failedLine = 0;  // the line the failure came at, when it came at one
    long long lines = 0;       // lines of the file read
    long long records = 0;     // records stored (a long line makes several)
    long long skipped = 0;     // records left out as duplicates
    std::int64_t firstId = 0;  // identifiers stored, first and last
    std::int64_t lastId = 0;
    std::int32_t journalId = 0; // the load's row in the journal, 0 when it has none
    double seconds = 0;          // from the open of the text file to the commit
    PEO::RECORD buffer;          // the record after the last line, as the next line would find it
    KindTally tally;             // the lines flagged
    bool flaggedWritten = false; // the file of flagged lines is there
    QString flaggedError;        // why it is not
};

enum class LoadPhase : int { Opening, Loading, BuildingKeys, Committing };

struct LoadProgress : WorkProgress {
    std::atomic<int> phase{int(LoadPhase::Opening)};
    // Set before a stop that comes from the window closing: the journal says "closed".
    std::atomic<bool> closing{false};
};

// Called on the worker after every batch of lines, with the lines done so far.
using LoadObserver = std::function<void(long long lines)>;

// The whole text file into the people table in one transaction, each line
// split along the map into a record carried on from line to line (a short
// line keeps the values of the line before in the fields it does not reach,
// an empty one repeats the record before), numbered on from the table's
// highest identifier: every line of the file is stored, or none is. Opens
// the text file as the loader does (read-write, denying others writing) and
// the table through a session of its own: it runs on a worker thread, and
// `stop` ends it with nothing stored. The lines the check would flag go,
// each with its number and reason, to request.flaggedPath once the records
// are committed. With request.skipDuplicates the table's names are read
// inside the load's transaction, so that no person added meanwhile is missed.
// The load leaves its row in the journal of loads (see BulkJournal): its
// identifiers and figures are written in its transaction.
LoadOutcome runFastLoad(const LoadRequest &request, LoadProgress &progress, std::stop_token stop,
                        const LoadObserver &observer = {});

// Where the flagged lines of a loaded file go: beside the table files (the
// current directory), named after the file.
QString flaggedLinesPath(const QString &loadedFile);

} // namespace loader
