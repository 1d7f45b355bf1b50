/*
 * Zeroes what follows the text in each CSTRING field of a record image, leaving other fields
 * alone.
 */
#include "platform/drivers/RecordImage.h"

#include <cstring>

namespace drv {

void canonicalize(const TableDef &def, char *image)
{
    for (const FieldDef &field : def.fields) {
        if (field.type != FieldType::CString)
            continue;
        // A field of size 5 filled with "abcde" gives n = 4, so its last byte is zeroed.
        const std::size_t n = textLength(field, image);
        std::memset(image + field.offset + n, 0, static_cast<std::size_t>(field.size) - n);
    }
}

} // namespace drv
