/*
 * Feeds the pieces of one text line to the people fields that the field map names, one piece for
 * each map row visited.
 */
#include "loader/AsignarValores.h"

#include "core/TableManagers.h"
#include "core/Thread.h"
#include "loader/FieldMapRows.h"
#include "loader/LineSplit.h"

namespace {

std::string_view view(const QByteArray &bytes)
{
    // The view owns nothing and holds only while the byte array lives unchanged.
    return {bytes.constData(), std::size_t(bytes.size())};
}

} // namespace

void ASIGNAR(Thread &t, std::string_view valor)
{
    loader::assignPiece(t.PEO, t.IDCAMPOS.IDCAMPO, valor);
}

void ASIGNARVALORES(Thread &t, const QByteArray &linea, char separador, const QByteArray &tabla)
{
    // Clipping again changes nothing for a line the load run clipped already.
    const std::string_view line = loader::clipLine(view(linea));
    loader::LineSplitter pieces(line, separador);
    loader::walkFieldMap(t, loader::clipLine(view(tabla)), [&] {
        if (line.empty())
            return false;
        ASIGNAR(t, pieces.next());
        // False ends the walk, so a line of two pieces visits two rows at most.
        return !pieces.done();
    });
}
