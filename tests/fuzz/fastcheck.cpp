// The fast load's check against the load itself, and both comparing names
// with the table's people. Input: the separator, the map's field numbers (as
// in linesplit: ";234"), a line break, then the text: the table's file up to
// its first form feed (0x0C) and the new file after it; a text without one
// is both files (the same file loaded twice).
//
// Holds: the check's counts (lines, records, each kind with its first
// lines) are those a plain reading of the table's file gives, and those of
// a load of it into an empty PEO.db; the load stores one row per record,
// numbered from 1, each the record the rules make of its line and the line
// before, and lists each flagged line once. Then the new file, checked with
// the table's names and loaded with duplicates left out, is held to a plain
// comparison: a record that reaches both names' map rows is compared by the
// names it would store (the Windows-1252 upper case, trailing blanks
// aside) with the table's people ("ya está en la tabla") and with the
// records before it ("repetida en el archivo"); the check tallies those
// kinds, the load stores exactly the other records, numbered on from the
// table's, and counts the ones it left out.

#include "FuzzSupport.h"
#include "ReferencePeople.h"

#include "common/Db.h"
#include "common/Fixture.h"
#include "loader/DuplicateNames.h"
#include "loader/FastLoadCheck.h"
#include "loader/FastLoadRun.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString kTableText = QStringLiteral("tabla.txt");
const QString kTableFlagged = QStringLiteral("tabla.observadas.txt");
const QString kNewText = QStringLiteral("nuevo.txt");
const QString kNewFlagged = QStringLiteral("nuevo.observadas.txt");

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

// A person as the comparison sees one: both names in upper case, trailing blanks aside.
using NamePair = std::pair<std::string, std::string>;

NamePair personOf(const PEO::RECORD &r)
{
    return {ref::upperClipped({r.FIRSTNAME.data, ref::kFirstName}), ref::upperClipped({r.LASTNAME.data, ref::kLastName})};
}

// The map row of a field, the first that names it; -1 when none does.
int rowOf(const std::vector<std::int16_t> &fields, std::int16_t field)
{
    const auto at = std::find(fields.begin(), fields.end(), field);
    return at == fields.end() ? -1 : int(at - fields.begin());
}

// What a plain reading of a file gives: with `table`, records are compared
// by name and the duplicates left out of `stored`.
struct Expected {
    long long lines = 0;
    long long records = 0;
    long long skipped = 0;
    loader::KindTally tally;
    std::vector<PEO::RECORD> stored;
    PEO::RECORD last; // the record after the last line
};

Expected expected(std::string_view file, char separator, const std::vector<std::int16_t> &fields,
                  const std::set<NamePair> *table, std::int32_t firstId)
{
    Expected e;
    const int firstRow = rowOf(fields, 2), lastRow = rowOf(fields, 3);
    const bool compares = table && firstRow >= 0 && lastRow >= 0;
    std::set<NamePair> earlier;
    PEO::RECORD record = ref::before();
    unsigned kinds = 0;
    for (const ref::Record &r : ref::records(file, 255)) {
        if (!r.continues) {
            if (e.lines > 0)
                e.tally.note(kinds, e.lines);
            ++e.lines;
            kinds = 0;
        } else {
            kinds |= loader::LongLine;
        }
        ++e.records;
        const std::string_view clipped = loader::clipLine(r.text);
        kinds |= ref::referenceKinds(clipped, separator, fields);
        record = ref::referenceRecord(record, clipped, separator, fields);
        // Reaching both rows, the record itself gave both names the record holds.
        if (compares && ref::split(clipped, separator).size() > std::size_t(std::max(firstRow, lastRow))) {
            const NamePair person = personOf(record);
            const unsigned found = table->contains(person)    ? loader::InTable
                                 : !earlier.insert(person).second ? loader::RepeatedInFile
                                                                   : 0u;
            if (found) {
                kinds |= found;
                ++e.skipped;
                continue;
            }
        }
        record.ID = firstId + std::int32_t(e.stored.size());
        e.stored.push_back(record);
    }
    if (e.lines > 0)
        e.tally.note(kinds, e.lines);
    e.last = record;
    return e;
}

void requireCheck(const QString &path, std::string_view file, char separator, const std::vector<std::int16_t> &fields,
                  const Expected &e, loader::TableNames *names, long long tablePeople)
{
    loader::WorkProgress checking;
    const loader::CheckReport report = loader::checkFile(path, separator, fields, checking, {}, names);
    fuzz::require(report.opened.ok() && report.read.ok() && !report.stopped, "the check reads the file");
    fuzz::require(report.bytes == qint64(file.size()) && checking.done == report.bytes, "the check reads every byte");
    fuzz::require(report.lines == e.lines && report.records == e.records,
                  "the check counts the lines and records there are", [&] {
                      return std::to_string(report.lines) + " lines " + std::to_string(report.records)
                          + " records, expected " + std::to_string(e.lines) + " " + std::to_string(e.records);
                  });
    fuzz::require(sameTally(report.tally, e.tally), "the check finds the kinds of line there are",
                  [&] { return kindsOf(report.tally) + "\nexpected\n" + kindsOf(e.tally); });
    const bool compares = names && rowOf(fields, 2) >= 0 && rowOf(fields, 3) >= 0;
    fuzz::require(report.namesCompared == compares, "the names are compared when the map names both");
    if (compares)
        fuzz::require(report.tableRead.ok() && report.tablePeople == tablePeople, "the check reads the table's people",
                      [&] { return std::to_string(report.tablePeople) + " people, expected " + std::to_string(tablePeople); });
}

void removeTable()
{
    for (const char *name : {"PEO.db", "PEO.db-wal", "PEO.db-shm"})
        QFile::remove(QString::fromLatin1(name));
}

void requireLoad(const QString &path, const QString &flaggedPath, char separator,
                 const std::vector<std::int16_t> &fields, const Expected &e, bool skip, loader::TableNames *names,
                 std::int32_t firstId);

// PEO.db with no people, as a load of an empty file leaves it (its tables,
// and the journal's with that load), written anew for each input: making
// the tables costs more than the rest of a load.
void emptyTable()
{
    static const QByteArray made = [] {
        removeTable();
        const QString nothing = QStringLiteral("vacio.txt");
        write(nothing, {});
        requireLoad(nothing, QStringLiteral("vacio.observadas.txt"), ';', {2, 3}, expected({}, ';', {2, 3}, nullptr, 1), false, nullptr, 1);
        QFile file(QStringLiteral("PEO.db"));
        fuzz::require(file.open(QIODevice::ReadOnly), "the empty table is made");
        return file.readAll();
    }();
    removeTable();
    write(QStringLiteral("PEO.db"), {made.constData(), std::size_t(made.size())});
}

void requireLoad(const QString &path, const QString &flaggedPath, char separator,
                 const std::vector<std::int16_t> &fields, const Expected &e, bool skip, loader::TableNames *names,
                 std::int32_t firstId)
{
    QFile::remove(flaggedPath);
    loader::LoadRequest request;
    request.path = path;
    request.separator = separator;
    request.fields = fields;
    request.buffer = ref::before();
    request.flaggedPath = flaggedPath;
    request.expectedLines = e.lines;
    request.skipDuplicates = skip;
    request.tableNames = names;
    loader::LoadProgress loading;
    const loader::LoadOutcome out = loader::runFastLoad(request, loading, {});
    fuzz::require(out.end == loader::LoadEnd::Done, "the load ends well",
                  [&] { return std::to_string(int(out.end)) + " " + out.failure.driverText.toStdString(); });
    const long long stored = qint64(e.stored.size());
    fuzz::require(out.lines == e.lines && out.records == stored && out.skipped == e.skipped,
                  "the load reads every line and stores the records not left out", [&] {
                      return std::to_string(out.lines) + " lines " + std::to_string(out.records) + " records "
                          + std::to_string(out.skipped) + " skipped, expected " + std::to_string(e.lines) + " "
                          + std::to_string(stored) + " " + std::to_string(e.skipped);
                  });
    fuzz::require(sameTally(out.tally, e.tally), "the load flags the lines the check flagged",
                  [&] { return kindsOf(out.tally) + "\nexpected\n" + kindsOf(e.tally); });
    fuzz::require(stored == 0 ? out.firstId == 0 && out.lastId == 0
                              : out.firstId == firstId && out.lastId == firstId + stored - 1,
                  "the records are numbered on from the table's", [&] {
                      return std::to_string(out.firstId) + ".." + std::to_string(out.lastId) + " from "
                          + std::to_string(firstId);
                  });
    ref::requireRecord(out.buffer, e.last, "the load leaves the record as the last line made it");

    QFile flagged(flaggedPath);
    fuzz::require(flagged.open(QIODevice::ReadOnly), "the flagged lines are written");
    fuzz::require(flagged.readAll().count('\n') == 1 + e.tally.flaggedLines, "each flagged line is listed once");
}

// The rows of PEO.db, in the order they were stored, are `rows`.
void requireRows(const std::vector<PEO::RECORD> &rows)
{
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
    const std::size_t split = mapped->text.find('\f');
    const std::string_view tableFile = mapped->text.substr(0, split);
    const std::string_view newFile = split == std::string_view::npos ? tableFile : mapped->text.substr(split + 1);

    // The table's file, checked and loaded into an empty table.
    write(kTableText, tableFile);
    const Expected table = expected(tableFile, separator, fields, nullptr, 1);
    requireCheck(kTableText, tableFile, separator, fields, table, nullptr, 0);
    emptyTable();
    requireLoad(kTableText, kTableFlagged, separator, fields, table, false, nullptr, 1);

    // The new file against the people it stored.
    std::set<NamePair> people;
    for (const PEO::RECORD &r : table.stored)
        people.insert(personOf(r));
    write(kNewText, newFile);
    const std::int32_t firstId = std::int32_t(table.stored.size()) + 1;
    const Expected fresh = expected(newFile, separator, fields, &people, firstId);
    loader::TableNames names;
    const long long tablePeople = qint64(table.stored.size());
    requireCheck(kNewText, newFile, separator, fields, fresh, &names, tablePeople);
    // The load reads the table's names itself, or takes those the check read
    // (when the table is unchanged): the new file's length picks which.
    requireLoad(kNewText, kNewFlagged, separator, fields, fresh, true, newFile.size() % 2 ? &names : nullptr, firstId);
    // The table's rows, then the new file's that were kept.
    std::vector<PEO::RECORD> rows = table.stored;
    rows.insert(rows.end(), fresh.stored.begin(), fresh.stored.end());
    requireRows(rows);
    return 0;
}
