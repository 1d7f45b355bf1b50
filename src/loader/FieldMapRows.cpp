#include "loader/FieldMapRows.h"

#include "core/TableManagers.h"
#include "core/Thread.h"
#include "loader/LineSplit.h"

#include <limits>

namespace loader {

std::vector<MapRow> ReadFieldMap(Thread &t, const QByteArray &tabla)
{
    Hide::Access::IDCAMPOS &map = *t.Access.IDCAMPOS;
    IDCAMPOS::RECORD &row = t.IDCAMPOS;
    const std::string_view table = ClipLine(std::string_view(tabla.constData(), std::size_t(tabla.size())));
    const IDCAMPOS::RECORD kept = row;
    std::vector<MapRow> rows;

    map.Open();
    if (map.UseFile() == fw::Benign) {
        row = IDCAMPOS::RECORD{};
        row.TABLA = table;
        row.ORDEN = std::numeric_limits<std::int16_t>::min();
        map.SetKeyFrom(IDCAMPOS::IDCAMPOSTABLA);
        while (map.Next() == fw::Benign) {
            if (std::string_view(row.TABLA.data, row.TABLA.length()) != table)
                break;
            rows.push_back({row.ORDEN, row.IDCAMPO, row.CAMPO.text()});
        }
    }
    map.Close();
    row = kept;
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
