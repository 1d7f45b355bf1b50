#pragma once

#include "core/Records.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

// People written out as the loader reads them in: one line per person, the
// values in the field map's order joined by the separator, so that a load
// with the same map and separator gives the same people back. Plain code,
// no widget and no table.
namespace people {

enum class Encoding { Utf8, Windows1252 };

// Why a person's line would not load back as the same record, one bit each.
enum ExportFlag : unsigned {
    HoldsSeparator = 1u << 0, // a value holds the separator: the load cuts it there
    HoldsLineEnd = 1u << 1,   // a value holds a carriage return or a line feed: the load starts a line there
    EmptyLine = 1u << 2,      // the line is empty: the load stores the record before again
    LongLine = 1u << 3,       // longer than 255 characters: the load makes two records of it
};
inline constexpr int kExportFlagCount = 4;
// The reasons as the user reads them, for the file of flagged people.
QString exportFlagsText(unsigned flags, char separator);

// The separators the loader offers, in its order.
inline constexpr std::array<char, 3> kSeparators = {':', ';', '_'};

// One person's line along the map's field numbers: the identifier as its
// number, a text without its trailing blanks, nothing for a number that
// names no field (the load drops that piece, but it keeps its place).
class ExportFormat {
public:
    ExportFormat(char separator, std::span<const std::int16_t> fields);

    char separator() const { return m_separator; }
    // Appends the line, in Windows-1252, without a line end.
    void appendLine(std::string &out, const PEO::RECORD &person) const;
    // What keeps the line from loading back the same; 0 when nothing does.
    unsigned flags(const PEO::RECORD &person) const;

private:
    char m_separator;
    std::vector<std::int16_t> m_fields;
};

// How many of the people would not load back the same with each separator
// (in kSeparators' order).
std::array<long long, kSeparators.size()> flaggedBySeparator(std::span<const PEO::RECORD> people,
                                                             std::span<const std::int16_t> fields);

struct ExportRequest {
    QString path;
    char separator = ';';
    Encoding encoding = Encoding::Utf8;
    std::vector<std::int16_t> fields; // the map rows' field numbers, in order
    QString flaggedPath;              // the file of flagged people, made anew
};

enum class ExportEnd { Done, Stopped, Failed };

struct ExportOutcome {
    ExportEnd end = ExportEnd::Done;
    QString error;       // for Failed: why the file could not be written
    long long written = 0;
    long long flagged = 0;       // people whose lines would not load back the same
    bool flaggedWritten = false; // their list is there
    QString flaggedError;        // why it is not
    // A Windows-1252 file whose bytes happen to be valid UTF-8 with letters
    // beyond ASCII: the loader would read it as UTF-8.
    bool readsAsUtf8 = false;
    double seconds = 0;
};

// Writes the people, in their order, to request.path: every one of them, or
// (after a stop or a failure) no file at all, and an existing file is left
// as it was. The flagged people go, each with its line number and reasons,
// to request.flaggedPath. `done` counts the people written so far. Runs on
// any thread.
ExportOutcome writeExport(std::span<const PEO::RECORD> people, const ExportRequest &request,
                          std::atomic<long long> &done, std::stop_token stop);

// Where the flagged people of an export go: beside it, named after it.
QString flaggedPeoplePath(const QString &exportFile);

} // namespace people
