#pragma once

#include "loader/LineCheck.h"
#include "platform/drivers/DriverTypes.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <span>
#include <stop_token>

namespace loader {

class TableNames;

// How far a worker has come, read by the window while the worker writes it.
struct WorkProgress {
    std::atomic<long long> done{0};  // bytes of the file for a check, lines for a load
    std::atomic<long long> total{0}; // the same unit; 0 while unknown
};

// What the check of a text file found.
struct CheckReport {
    drv::Result opened;   // not ok: the file could not be opened ("archivo NO abierto")
    drv::Result read;     // not ok: a read failed part-way; the counts are those before it
    bool stopped = false; // the window went before the check was done
    bool utf8 = false;    // the file is read as UTF-8, else as Windows-1252 bytes
    long long bytes = 0;
    long long lines = 0;   // lines of the file
    long long records = 0; // records they make (a long line makes several)
    KindTally tally;
    // The names were compared: with the table's people (tablePeople of them,
    // unless tableRead failed, and then only line with line).
    bool namesCompared = false;
    drv::Result tableRead;
    long long tablePeople = 0;
};

// Reads the file once, as the load would read it (opened as the load opens
// it, read-write and denying others writing, so that a file the load would
// refuse is refused here), and counts its lines of each kind along the map.
// Given the table's names, and a map that names both the first and the last
// name, the lines are also compared by those names with the people of the
// table and with the lines before them.
// Runs on any thread; `stop` ends it early.
CheckReport checkFile(const QString &path, char separator, std::span<const std::int16_t> fields, WorkProgress &progress,
                      std::stop_token stop, TableNames *tableNames = nullptr);

} // namespace loader
