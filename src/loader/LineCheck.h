#pragma once

#include "loader/LineSplit.h"
#include "platform/drivers/AsciiFile.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a look at a text file tells before it is loaded: which of its lines
// the field map treats specially. Plain code over the lines, no widget and
// no table, shared by the check and by the load that follows it.
namespace loader {

// The kinds of line, one bit each.
enum LineKind : unsigned {
    FewerPieces = 1u << 0,  // fewer pieces than map rows: the fields not reached keep the line before's values
    MorePieces = 1u << 1,   // more pieces than map rows: the rest are ignored
    EmptyLine = 1u << 2,    // empty, or blanks only: the record before is stored again
    PieceTooLong = 1u << 3, // a piece longer than its text field: it is cut
    LongLine = 1u << 4,     // longer than a record: split into several records
    IdNotNumber = 1u << 5,  // the identifier's piece is not a number
    ControlBytes = 1u << 6, // NUL, tabs or other control characters: binary data
    InTable = 1u << 7,        // its first and last name are those of a person in the table
    RepeatedInFile = 1u << 8, // its first and last name are those of an earlier line
};
inline constexpr int kLineKindCount = 9;

// What the user reads for the kind of bit `index` (0 for FewerPieces, ...).
QString kindText(int index);
// The kinds of a line as one text, for the file of flagged lines.
QString kindsText(unsigned kinds);

// Sorts one record, trailing blanks removed, along the map's field numbers
// exactly as the split hands its pieces out.
class LineClassifier {
public:
    LineClassifier(char separator, std::span<const std::int16_t> fields);
    unsigned classify(std::string_view line) const;

private:
    char m_separator;
    std::vector<std::int16_t> m_fields;
    std::array<std::size_t, 5> m_width{}; // text width of people fields 1..4; 0 for the identifier
};

// Whether a piece is a number: blanks around it, a sign, digits.
bool isNumber(std::string_view piece);

// How many lines of each kind, and the first line numbers of each.
struct KindTally {
    static constexpr std::size_t kFirstLines = 10;
    std::array<long long, kLineKindCount> count{};
    std::array<std::vector<long long>, kLineKindCount> first;

    void note(unsigned kinds, long long line);
    long long flaggedLines = 0; // lines of any kind
};

// Reads the open file record by record, as the load reads it, and hands
// each record with its trailing blanks removed to onRecord(record, line);
// a false from it stops the scan. Once a line of the file has been read
// whole (all its records), onLine(line, kinds, text) gets its number,
// counted from 1, its kinds and its text (its records joined, Windows-1252).
// Ends at the end of the file (an ok result) or at a failed read.
template <typename OnRecord, typename OnLine>
drv::Result scanRecords(drv::AsciiFile &file, const LineClassifier &classifier, OnRecord &&onRecord, OnLine &&onLine)
{
    long long line = 0;
    unsigned kinds = 0;
    std::string text;
    auto lineDone = [&] {
        if (line > 0)
            onLine(line, kinds, std::string_view(text));
    };
    for (;;) {
        std::string_view record;
        bool continues = false;
        const drv::Result r = file.next(record, &continues);
        if (!r) {
            lineDone();
            return r.code == drv::NoMoreRecords ? drv::Result{} : r;
        }
        if (!continues || line == 0) {
            lineDone();
            ++line;
            kinds = 0;
            text.clear();
        } else {
            kinds |= LongLine;
        }
        text.append(record);
        const std::string_view clipped = clipLine(record);
        kinds |= classifier.classify(clipped);
        if (!onRecord(clipped, line))
            return {};
    }
}

} // namespace loader
