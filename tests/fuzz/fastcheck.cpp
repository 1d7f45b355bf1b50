// The fast load's check against the load itself. Input: the separator, the
// map's field numbers (as in linesplit: ";234"), a line break, then the
// text file.
//
// Holds: the check's counts (lines, records, each kind with its first
// lines) are those a plain reading of the file gives, and those of a load
// of the same file into an empty PEO.db; the load stores one row per
// record, numbered from 1, each the record the rules make of its line and
// the line before, and lists each flagged line once.

#include "FuzzSupport.h"
#include "ReferencePeople.h"

#include "common/Db.h"
#include "common/Fixture.h"
#include "loader/FastLoadCheck.h"
#include "loader/FastLoadRun.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const QString kText = QStringLiteral("text.txt");
const QString kFlagged = QStringLiteral("text.observadas.txt");

void write(const QString &name, std::string_view bytes)
{
    QFile file(name);
    fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the text file is made");
    fuzz::require(file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()), "the text file is written");
}

std::string kindsOf(const loader::KindTally &t)
{
    std::string out;
    for (int i = 0; i < loader::kLineKindCount; ++i) {
        out += std::to_string(t.count[std::size_t(i)]) + "[";
        for (long long line : t.first[std::size_t(i)])
            out += std::to_string(line) + " ";
        out += "] ";
    }
    return out;
}

bool sameTally(const loader::KindTally &a, const loader::KindTally &b)
{
    return a.count == b.count && a.first == b.first && a.flaggedLines == b.flaggedLines;
}

template <int N>
std::string storedText(const rt::String<N> &field)
{
    std::string_view text(field.data, N);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return ref::toUtf8(text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    fuzz::enterScratchDirectory("fastcheck");
    fuzz::refuseMessageBoxes();
    initServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<fuzz::MappedInput> mapped =
        fuzz::mappedInput(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!mapped)
        return 0;
    const char separator = mapped->separator;
    const std::vector<std::int16_t> &fields = mapped->fields;
    const std::string_view file = mapped->text;
    write(kText, file);

    // What a plain reading of the file gives.
    loader::KindTally tally;
    std::vector<PEO::RECORD> rows;
    PEO::RECORD record = ref::before();
    long long lines = 0;
    unsigned kinds = 0;
    for (const ref::Record &r : ref::records(file, 255)) {
        if (!r.continues) {
            if (lines > 0)
                tally.note(kinds, lines);
            ++lines;
            kinds = 0;
        } else {
            kinds |= loader::LongLine;
        }
        const std::string_view clipped = loader::clipLine(r.text);
        kinds |= ref::referenceKinds(clipped, separator, fields);
        record = ref::referenceRecord(record, clipped, separator, fields);
        record.ID = std::int32_t(rows.size() + 1);
        rows.push_back(record);
    }
    if (lines > 0)
        tally.note(kinds, lines);

    loader::WorkProgress checking;
    const loader::CheckReport report = loader::checkFile(kText, separator, fields, checking, {});
    fuzz::require(report.opened.ok() && report.read.ok() && !report.stopped, "the check reads the file");
    fuzz::require(report.bytes == qint64(file.size()) && checking.done == report.bytes, "the check reads every byte");
    fuzz::require(report.lines == lines && report.records == qint64(rows.size()),
                  "the check counts the lines and records there are", [&] {
                      return std::to_string(report.lines) + " lines " + std::to_string(report.records)
                          + " records, expected " + std::to_string(lines) + " " + std::to_string(rows.size());
                  });
    fuzz::require(sameTally(report.tally, tally), "the check finds the kinds of line there are",
                  [&] { return kindsOf(report.tally) + "\nexpected\n" + kindsOf(tally); });

    QFile::remove(QStringLiteral("PEO.db"));
    QFile::remove(QStringLiteral("PEO.db-wal"));
    QFile::remove(QStringLiteral("PEO.db-shm"));
    QFile::remove(kFlagged);
    loader::LoadRequest request;
    request.path = kText;
    request.separator = separator;
    request.fields = fields;
    request.buffer = ref::before();
    request.flaggedPath = kFlagged;
    request.expectedLines = report.lines;
    loader::LoadProgress loading;
    const loader::LoadOutcome out = loader::runFastLoad(request, loading, {});
    fuzz::require(out.end == loader::LoadEnd::Done, "the load ends well",
                  [&] { return std::to_string(int(out.end)) + " " + out.failure.driverText.toStdString(); });
    fuzz::require(out.lines == report.lines && out.records == report.records, "the load reads what the check counted",
                  [&] { return std::to_string(out.lines) + " lines " + std::to_string(out.records) + " records"; });
    fuzz::require(sameTally(out.tally, report.tally), "the load flags the lines the check flagged",
                  [&] { return kindsOf(out.tally) + "\nchecked\n" + kindsOf(report.tally); });
    fuzz::require(out.records == 0 ? out.firstId == 0 && out.lastId == 0
                                   : out.firstId == 1 && out.lastId == out.records,
                  "the records are numbered from 1");
    const PEO::RECORD last = rows.empty() ? ref::before() : rows.back();
    ref::requireRecord(out.buffer, last, "the load leaves the record as the last line made it");

    Db db(QStringLiteral("PEO.db"));
    sqlite3_stmt *stmt = nullptr;
    fuzz::require(
        sqlite3_prepare_v2(db.db, "SELECT ID, FIRSTNAME, LASTNAME, GENDER FROM PEO ORDER BY rowid", -1, &stmt, nullptr)
            == SQLITE_OK,
        "the rows can be read");
    std::size_t n = 0;
    for (; sqlite3_step(stmt) == SQLITE_ROW; ++n) {
        fuzz::require(n < rows.size(), "no more rows than records");
        std::string got = std::to_string(sqlite3_column_int64(stmt, 0));
        for (int c = 1; c <= 3; ++c)
            got += "|"
                + std::string(reinterpret_cast<const char *>(sqlite3_column_blob(stmt, c)),
                              std::size_t(sqlite3_column_bytes(stmt, c)));
        const PEO::RECORD &r = rows[n];
        const std::string want = std::to_string(r.ID) + "|" + storedText(r.FIRSTNAME) + "|" + storedText(r.LASTNAME)
            + "|" + storedText(r.GENDER);
        fuzz::require(got == want, "a row is the record its line makes", [&] {
            return "row " + std::to_string(n) + ": " + fuzz::shown(got) + " expected " + fuzz::shown(want);
        });
    }
    sqlite3_finalize(stmt);
    fuzz::require(n == rows.size(), "one row per record", [&] { return std::to_string(n) + " rows"; });

    QFile flagged(kFlagged);
    fuzz::require(flagged.open(QIODevice::ReadOnly), "the flagged lines are written");
    fuzz::require(flagged.readAll().count('\n') == 1 + report.tally.flaggedLines, "each flagged line is listed once");
    return 0;
}
