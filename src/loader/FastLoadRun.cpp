#include "loader/FastLoadRun.h"

#include "core/Dictionary.h"
#include "core/FlaggedLinesFile.h"
#include "loader/BulkJournal.h"
#include "loader/DuplicateNames.h"
#include "loader/LineSplit.h"
#include "loader/RecordQueue.h"
#include "platform/drivers/AsciiFile.h"
#include "platform/drivers/KeyedBulk.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/framework/messages/FailureMessages.h"
#include "platform/runtime/Cp1252.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <limits>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace loader {

namespace {

// How long the load waits for another writer of the table, as the managers do.
constexpr int kWriterWaitMs = 2000;
constexpr int kBusyMs = 5000;
// Lines between two looks at the stop flag and two reports of progress.
constexpr long long kBatch = 1024;

// The start of a line of the flagged-lines file: "línea 7: <kinds>: ".
std::string flaggedWhy(long long line, unsigned kinds)
{
    std::string why = "línea " + std::to_string(line) + ": " + kindsText(kinds).toStdString();
    if (kinds & (InTable | RepeatedInFile))
        why += " (no se guardó)";
    return why + ": ";
}

} // namespace

QString flaggedLinesPath(const QString &loadedFile)
{
    // Only the file's own name: the result stays in the current directory.
    return QFileInfo(loadedFile).completeBaseName() + QStringLiteral(".observadas.txt");
}

namespace {

// The reading half of a load, on a thread of its own: the text file line by
// line, each line split into the record carried on from the line before and
// numbered, in batches for the writing half.
struct Reader {
    Reader(drv::AsciiFile &file, const LoadRequest &load, std::int64_t firstId, RecordQueue &batches,
           std::stop_token stopToken, core::FlaggedLinesFile &flaggedLines, DuplicateFinder *duplicateFinder,
           std::int32_t journalId)
        : text(file), request(load), next(firstId), queue(batches), stop(std::move(stopToken)), flagged(flaggedLines),
          duplicates(duplicateFinder), runs(journalId), record(load.buffer)
    {
    }

    // The batch made ready for the writing half, which then only binds and steps.
    bool hand(RecordBatch &batch)
    {
        batch.texts.seal();
        batch.runs = runs.takeFilled();
        return queue.push(std::move(batch));
    }

    void run()
    {
        const LineClassifier classifier(request.separator, request.fields);
        RecordBatch batch;
        batch.records.reserve(kBatch);
        batch.lines.reserve(kBatch);
        read = scanRecords(
            text, classifier,
            [&](std::string_view line, long long number) {
                splitAndAssign(record, line, request.separator, request.fields);
                // A duplicate still carries its values on to the lines after it; it is only not stored.
                if (const unsigned found = duplicates ? duplicates->classify(line) : 0u) {
                    lineDuplicates |= found;
                    if ((++skipped & 0x3FF) == 0 && stop.stop_requested()) {
                        end = LoadEnd::Stopped;
                        return false;
                    }
                    return true;
                }
                if (next > std::numeric_limits<std::int32_t>::max()) {
                    end = LoadEnd::NumbersExhausted;
                    failedLine = number;
                    return false;
                }
                record.ID = std::int32_t(next++);
                batch.records.push_back(record);
                batch.texts.add(&record);
                batch.lines.push_back(number);
                runs.add(record);
                if (batch.records.size() < std::size_t(kBatch))
                    return true;
                if (stop.stop_requested()) {
                    end = LoadEnd::Stopped;
                    return false;
                }
                if (!hand(batch))
                    return false; // the writing half has given up
                batch.clear();
                batch.records.reserve(kBatch);
                batch.lines.reserve(kBatch);
                return true;
            },
            [&](long long number, unsigned kinds, std::string_view line) {
                kinds |= std::exchange(lineDuplicates, 0u);
                lines = number;
                tally.note(kinds, number);
                if (kinds)
                    flagged.add(flaggedWhy(number, kinds), line);
            });
        if (!end && read && !batch.records.empty())
            hand(batch);
        queue.close();
    }

    drv::AsciiFile &text;
    const LoadRequest &request;
    std::int64_t next;
    RecordQueue &queue;
    std::stop_token stop;
    core::FlaggedLinesFile &flagged;
    DuplicateFinder *duplicates;
    JournalRuns runs; // the journal's rows of the records handed on

    PEO::RECORD record;
    unsigned lineDuplicates = 0;
    long long skipped = 0;
    drv::Result read;
    std::optional<LoadEnd> end;
    long long failedLine = 0;
    long long lines = 0;
    KindTally tally;
};

} // namespace

LoadOutcome runFastLoad(const LoadRequest &request, LoadProgress &progress, std::stop_token stop,
                        const LoadObserver &observer, const LoadEnded &ended)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    LoadOutcome out;
    out.buffer = request.buffer;
    auto finish = [&](LoadEnd end) {
        out.end = end;
        out.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        if (end != LoadEnd::Done) {
            out.records = 0;
            out.skipped = 0;
            out.firstId = out.lastId = 0;
            out.buffer = request.buffer;
        }
        if (ended)
            ended(out);
        return out;
    };
    progress.phase = int(LoadPhase::Opening);
    progress.total = request.expectedLines;

    drv::AsciiFile text(255);
    text.setName(request.path);
    if (drv::Result r = text.open(drv::ReadWrite | drv::DenyWrite); !r) {
        out.failure = r;
        return finish(LoadEnd::FileNotOpened);
    }
    const long long sizeAtStart = text.size();

    PEO::RECORD image;
    drv::KeyedSession session;
    session.setTimeouts(kWriterWaitMs, kBusyMs);
    drv::KeyedFile table(session, Dct::people(), &image);
    drv::Result opened = table.open(drv::ReadWrite | drv::DenyNone);
    // A missing table is made empty, as the managers make it on first use.
    if (opened.code == drv::FileNotFound && table.create())
        opened = table.open(drv::ReadWrite | drv::DenyNone);
    if (drv::Result r = opened; !r) {
        out.failure = r;
        out.message = fw::failureMessage(fw::TableOperation::OpenForLoad, r);
        return finish(LoadEnd::TableFailed);
    }
    BulkJournal journal(session);
    if (drv::Result r = journal.begin(request.path, request.separator, request.fields); !r) {
        out.failure = r;
        out.message = fw::failureMessage(fw::TableOperation::OpenForLoad, r);
        return finish(LoadEnd::TableFailed);
    }
    out.journalId = journal.id();
    drv::KeyedBulkInsert bulk(session, table);
    if (drv::Result r = bulk.begin(kWriterWaitMs, journal.files()); !r) {
        journal.end(core::LoadEnd::Failed, 0);
        out.failure = r;
        out.message = fw::failureMessage(fw::TableOperation::Transaction, r);
        return finish(LoadEnd::TableFailed);
    }
    const std::optional<std::int64_t> last = bulk.lastAutoNumber();
    out.firstId = last ? *last + 1 : 1;

    std::optional<DuplicateFinder> duplicates;
    if (request.skipDuplicates && mapComparesNames(request.fields)) {
        std::shared_ptr<const NameIndex> names = request.tableNames ? request.tableNames->unchanged() : nullptr;
        if (!names) {
            auto read = std::make_shared<NameIndex>();
            long long people = 0;
            if (drv::Result r = addTableNames(table, *read, stop, people); !r) {
                out.failure = r;
                out.message = fw::failureMessage(fw::TableOperation::Read, r);
                return finish(LoadEnd::TableFailed);
            }
            if (stop.stop_requested())
                return finish(LoadEnd::Stopped);
            names = std::move(read);
        }
        duplicates.emplace(request.separator, request.fields, std::move(names));
    }

    // The lines the check flags, kept only when the records are committed.
    core::FlaggedLinesFile flagged(request.flaggedPath,
                                   QStringLiteral("Líneas observadas al cargar %1")
                                       .arg(QDir::toNativeSeparators(QFileInfo(request.path).absoluteFilePath())));
    RecordQueue queue(4);
    Reader reader(text, request, out.firstId, queue, stop, flagged, duplicates ? &*duplicates : nullptr,
                  journal.id());
    progress.phase = int(LoadPhase::Loading);
    // Left by any path, the reading half is told to give up and waited for:
    // the queue it may be waiting on is cancelled when a stop is asked of it.
    std::jthread reading([&reader, &queue](std::stop_token readingStop) {
        const std::stop_callback giveUp(readingStop, [&queue] { queue.cancel(); });
        reader.run();
    });

    // The writing half, here: the batches into the table as they come.
    bool failed = false;
    RecordBatch batch;
    // The lines of each batch's records, for a store that tells of a refused record only later.
    std::vector<std::vector<long long>> recordLines;
    auto refusedLine = [&](long long otherwise) {
        const std::optional<std::int64_t> refused = bulk.refusedRecord();
        if (!refused || *refused < 1)
            return otherwise;
        std::int64_t index = *refused - 1;
        for (const std::vector<long long> &lines : recordLines) {
            if (index < std::int64_t(lines.size()))
                return lines[std::size_t(index)];
            index -= std::int64_t(lines.size());
        }
        return otherwise;
    };
    while (!failed && queue.pop(batch)) {
        recordLines.push_back(std::move(batch.lines));
        const std::vector<long long> &lines = recordLines.back();
        for (std::size_t i = 0; i < batch.records.size(); ++i) {
            if (drv::Result r = bulk.add(&batch.records[i], batch.texts.of(i)); !r) {
                out.failure = r;
                out.message = fw::failureMessage(fw::TableOperation::Insert, r);
                out.failedLine = refusedLine(lines[i]);
                failed = true;
                break;
            }
        }
        if (failed)
            break;
        out.lastId = batch.records.back().ID;
        out.records += std::int64_t(batch.records.size());
        journal.write(std::move(batch.runs));
        progress.done.store(lines.back(), std::memory_order_relaxed);
        if (observer)
            observer(lines.back());
        if (stop.stop_requested())
            break;
    }
    reading.request_stop();
    reading.join();
    out.lines = reader.lines;
    out.tally = reader.tally;
    out.skipped = reader.skipped;

    auto fail = [&](LoadEnd end) {
        bulk.rollback();
        flagged.cancel();
        const bool stopped = end == LoadEnd::Stopped;
        journal.end(!stopped               ? core::LoadEnd::Failed
                        : progress.closing ? core::LoadEnd::Closed
                                           : core::LoadEnd::Stopped,
                    out.lines);
        return finish(end);
    };
    if (failed)
        return fail(LoadEnd::TableFailed);
    if (reader.end) {
        out.failedLine = reader.failedLine;
        return fail(*reader.end);
    }
    if (stop.stop_requested())
        return fail(LoadEnd::Stopped);
    if (!reader.read) {
        out.failure = reader.read;
        out.failedLine = out.lines + 1;
        return fail(LoadEnd::FileFailed);
    }
    // A file cut short (or grown) under the load is not the file that was read to its end.
    if (text.size() != sizeAtStart || text.bytesRead() != sizeAtStart)
        return fail(LoadEnd::FileChanged);
    progress.done = out.lines;
    if (observer)
        observer(out.lines);

    progress.phase = int(bulk.tableWasEmpty() ? LoadPhase::BuildingKeys : LoadPhase::Committing);
    if (drv::Result r = journal.complete(out.lines, reader.runs.takeAll(), reader.runs.stored()); !r) {
        out.failure = r;
        // A server tells of a refused record at the journal's write, which ends the load's COPY.
        out.failedLine = refusedLine(0);
        out.message = fw::failureMessage(fw::TableOperation::Insert, r);
        return fail(LoadEnd::TableFailed);
    }
    if (drv::Result r = bulk.commit(); !r) {
        out.failure = r;
        out.failedLine = refusedLine(0);
        out.message = fw::failureMessage(fw::TableOperation::Insert);
        return fail(LoadEnd::TableFailed);
    }
    text.close();
    out.buffer = reader.record;
    out.flaggedWritten = flagged.commit();
    out.flaggedError = flagged.error();
    if (out.records == 0)
        out.firstId = 0;
    return finish(LoadEnd::Done);
}

} // namespace loader
