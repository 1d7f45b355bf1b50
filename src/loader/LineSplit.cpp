#include "loader/LineSplit.h"

#include "core/Dictionary.h"
#include "platform/framework/files/FieldRef.h"

namespace loader {

bool detail::assignByNumber(PEO::RECORD &record, int field, std::string_view piece)
{
    fw::FieldRef ref = fw::whatField(&record, Dct::people(), field);
    if (!ref)
        return false;
    ref.assign(piece);
    return true;
}

void splitAndAssign(PEO::RECORD &record, std::string_view line, char separator,
                    std::span<const std::int16_t> fieldOfRow)
{
    splitLine(line, separator, fieldOfRow,
              [&record](int field, std::string_view piece) { assignPiece(record, field, piece); });
}

} // namespace loader
