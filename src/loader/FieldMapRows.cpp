/*
 * Reads one table's rows of the field map in key order through the thread's shared IDCAMPOS
 * record, and turns them into plain rows and field numbers.
 */
#include "loader/FieldMapRows.h"

#include "core/TableManagers.h"
#include "core/Thread.h"
#include "loader/LineSplit.h"

#include <limits>

namespace loader {

void WalkFieldMap(Thread &t, std::string_view table, const std::function<bool()> &visit)
{
    Hide::Access::IDCAMPOS &map = *t.Access.IDCAMPOS;
    IDCAMPOS::RECORD &row = t.IDCAMPOS;
    const IDCAMPOS::RECORD kept = row;

    map.Open();
    if (map.UseFile() == fw::Benign) {
        row = IDCAMPOS::RECORD{};
        row.TABLA = table;
        // The lowest possible ORDEN starts the walk ahead of the table's first row, even if that
        // row's order is negative.
        row.ORDEN = std::numeric_limits<std::int16_t>::min();
        map.SetKeyFrom(IDCAMPOS::IDCAMPOSTABLA);
        while (map.Next() == fw::Benign) {
            // A row of another table ends the walk, as does a visit that returns false.
            if (std::string_view(row.TABLA.data, row.TABLA.length()) != table || !visit())
                break;
        }
    }
    map.Close();
    // Next() overwrites the shared record, so its earlier content is put back.
    row = kept;
}

std::vector<MapRow> ReadFieldMap(Thread &t, const QByteArray &tabla)
{
    const IDCAMPOS::RECORD &row = t.IDCAMPOS;
    std::vector<MapRow> rows;
    WalkFieldMap(t, ClipLine(std::string_view(tabla.constData(), std::size_t(tabla.size()))), [&] {
        rows.push_back({row.ORDEN, row.IDCAMPO, row.CAMPO.text()});
        return true;
    });
    return rows;
}

std::vector<std::int16_t> FieldNumbers(const std::vector<MapRow> &rows)
{
    std::vector<std::int16_t> fields;
    fields.reserve(rows.size());
    for (const MapRow &r : rows)
        fields.push_back(r.idcampo);
    return fields;
}

} // namespace loader
