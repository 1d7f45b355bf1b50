/*
 * Reads a text file once and tallies its lines by kind. The table's names, when wanted, are
 * fetched before the scan starts. During the scan, records go to the first callback and finished
 * lines to the second. With names to compare, both hand over to the comparison, which was given
 * the report's tally; otherwise each line's kinds are noted directly.
 */
#include "loader/FastLoadCheck.h"

#include "loader/DuplicateNames.h"
#include "loader/NameComparison.h"
#include "platform/drivers/AsciiFile.h"

#include <optional>

namespace loader {

CheckReport checkFile(const QString &path, char separator, std::span<const std::int16_t> fields, WorkProgress &progress,
                      std::stop_token stop, TableNames *tableNames)
{
    CheckReport report;
    drv::AsciiFile file(255);
    file.setName(path);
    report.opened = file.open(drv::ReadWrite | drv::DenyWrite);
    if (!report.opened)
        return report;
    report.utf8 = file.isUtf8();
    report.bytes = file.size();
    progress.total = report.bytes;
    const LineClassifier classifier(separator, fields);
    std::optional<DuplicateFinder> duplicates;
    if (tableNames && mapComparesNames(fields)) {
        const TableNames::Snapshot table = tableNames->current(stop);
        report.tableRead = table.read;
        report.tablePeople = table.people;
        // After a failed read table.names is empty, and the lines are then compared only with one
        // another.
        duplicates.emplace(separator, fields, table.names);
        report.namesCompared = true;
    }
    std::optional<NameComparison> comparison;
    if (duplicates)
        comparison.emplace(*duplicates, report.tally);
    long long records = 0;
    report.read = scanRecords(
        file, classifier,
        [&](std::string_view record, long long) {
            if (comparison)
                comparison->record(record);
            // The window is told a few times a second; a store per 4096 records is plenty.
            if ((++records & 0xFFF) == 0) {
                progress.done.store(file.bytesRead(), std::memory_order_relaxed);
                if (stop.stop_requested()) {
                    report.stopped = true;
                    // Returning false ends the scan, so the counts are those up to here.
                    return false;
                }
            }
            return true;
        },
        [&](long long line, unsigned kinds, std::string_view) {
            report.lines = line;
            if (comparison)
                comparison->line(line, kinds);
            else
                report.tally.note(kinds, line);
        });
    // Needed after a stop or a failed read too, before the report is returned with its tally.
    if (comparison)
        comparison->finish();
    report.records = records;
    progress.done = file.bytesRead();
    return report;
}

} // namespace loader
