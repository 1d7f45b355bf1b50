#include "loader/FastLoadCheck.h"

#include "platform/drivers/AsciiFile.h"

namespace loader {

CheckReport checkFile(const QString &path, char separator, std::span<const std::int16_t> fields, WorkProgress &progress,
                      std::stop_token stop)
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
    long long records = 0;
    report.read = scanRecords(
        file, classifier,
        [&](std::string_view, long long) {
            // The window is told a few times a second; a store per 4096 records is plenty.
            if ((++records & 0xFFF) == 0) {
                progress.done.store(file.bytesRead(), std::memory_order_relaxed);
                if (stop.stop_requested()) {
                    report.stopped = true;
                    return false;
                }
            }
            return true;
        },
        [&](long long line, unsigned kinds, std::string_view) {
            report.lines = line;
            report.tally.note(kinds, line);
        });
    report.records = records;
    progress.done = file.bytesRead();
    return report;
}

} // namespace loader
