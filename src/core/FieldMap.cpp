/*
 * Reads the rows of one table name from IDCAMPOS. walkFieldMap opens, positions and closes the
 * thread's manager, readFieldMap is a visitor on it that copies each row before the shared buffer
 * moves on, and fieldNumbers reduces that copy to its numbers.
 */
#include "core/FieldMap.h"

#include "core/TableManagers.h"
#include "core/Thread.h"

#include <limits>

namespace traspaso {

namespace {

std::string_view withoutTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

void walkFieldMap(Thread &t, std::string_view table, const std::function<bool()> &visit)
{
    Hide::Access::IDCAMPOS &map = *t.Access.IDCAMPOS;
    IDCAMPOS::RECORD &row = t.IDCAMPOS;
    const IDCAMPOS::RECORD kept = row;

    map.open();
    if (map.UseFile() == fw::Benign) {
        row = IDCAMPOS::RECORD{};
        row.TABLA = table;
        // The lowest 16-bit value starts the walk ahead of negative order numbers too.
        row.ORDEN = std::numeric_limits<std::int16_t>::min();
        map.setKeyFrom(IDCAMPOS::IDCAMPOSTABLA);
        while (map.next() == fw::Benign) {
            // The key runs on into the next table name, so the walk has to end itself; visit is
            // not called for that foreign row.
            if (std::string_view(row.TABLA.data, row.TABLA.length()) != table || !visit())
                break;
        }
    }
    map.close();
    row = kept;
}

std::vector<MapRow> readFieldMap(Thread &t, const QByteArray &tabla)
{
    const IDCAMPOS::RECORD &row = t.IDCAMPOS;
    std::vector<MapRow> rows;
    walkFieldMap(t, withoutTrailingBlanks(std::string_view(tabla.constData(), std::size_t(tabla.size()))), [&] {
        rows.push_back({row.ORDEN, row.IDCAMPO, row.CAMPO.text()});
        return true;
    });
    return rows;
}

std::vector<std::int16_t> fieldNumbers(const std::vector<MapRow> &rows)
{
    std::vector<std::int16_t> fields;
    fields.reserve(rows.size());
    for (const MapRow &r : rows)
        fields.push_back(r.idcampo);
    return fields;
}

} // namespace traspaso
