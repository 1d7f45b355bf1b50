#include "loader/AsignarValores.h"

#include "core/TableManagers.h"
#include "core/Thread.h"
#include "loader/LineSplit.h"

#include <limits>

namespace {

std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

} // namespace

void ASIGNAR(Thread &t, std::string_view valor)
{
    loader::AssignPiece(t.PEO, t.IDCAMPOS.IDCAMPO, valor);
}

void ASIGNARVALORES(Thread &t, const QByteArray &linea, char separador, const QByteArray &tabla)
{
    Hide::Access::IDCAMPOS &map = *t.Access.IDCAMPOS;
    IDCAMPOS::RECORD &row = t.IDCAMPOS;
    // Clipping again changes nothing for a line the load run clipped already.
    const std::string_view line = loader::ClipLine(view(linea));
    const std::string_view table = loader::ClipLine(view(tabla));
    const IDCAMPOS::RECORD kept = row;

    map.Open();
    if (map.UseFile() == fw::Benign) {
        row = IDCAMPOS::RECORD{};
        row.TABLA = table;
        row.ORDEN = std::numeric_limits<std::int16_t>::min();
        map.SetKeyFrom(IDCAMPOS::IDCAMPOSTABLA);
        loader::LineSplitter pieces(line, separador);
        while (map.Next() == fw::Benign) {
            if (std::string_view(row.TABLA.data, row.TABLA.length()) != table || line.empty())
                break;
            ASIGNAR(t, pieces.next());
            if (pieces.done())
                break;
        }
    }
    map.Close();
    row = kept;
}
