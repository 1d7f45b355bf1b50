/*
 * Compiles the assignment of a line's pieces to a people record for each available scan, with the
 * reflection path for field numbers that assignPiece does not handle inline.
 */
#include "loader/LineSplit.h"

#include "core/Dictionary.h"
#include "platform/framework/files/FieldRef.h"

namespace loader {

// Returns false and leaves the record alone when the number names no field.
bool detail::assignByNumber(PEO::RECORD &record, int field, std::string_view piece)
{
    fw::FieldRef ref = fw::whatField(&record, Dct::people(), field);
    if (!ref)
        return false;
    ref.assign(piece);
    return true;
}

// One function per line of a load: everything it calls is folded into it.
template <SplitScan Scan>
[[gnu::flatten]] void splitAndAssignBy(PEO::RECORD &record, std::string_view line, char separator,
                      std::span<const std::int16_t> fieldOfRow)
{
    // assignPiece's result is dropped: a row with an invalid number loses its piece and the line
    // goes on.
    splitLine<Scan>(line, separator, fieldOfRow,
                    [&record](int field, std::string_view piece) { assignPiece(record, field, piece); });
}

// The template's body is only here, so each scan callers use must be instantiated here to link.
template void splitAndAssignBy<SplitScan::Memchr>(PEO::RECORD &, std::string_view, char,
                                                  std::span<const std::int16_t>);
#if TRASPASO_SPLIT_SSE2
template void splitAndAssignBy<SplitScan::Sse2>(PEO::RECORD &, std::string_view, char, std::span<const std::int16_t>);
#endif

void splitAndAssign(PEO::RECORD &record, std::string_view line, char separator,
                    std::span<const std::int16_t> fieldOfRow)
{
    splitAndAssignBy<kSplitScan>(record, line, separator, fieldOfRow);
}

} // namespace loader
