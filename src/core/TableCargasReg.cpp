/*
 * Gives CARGASREG its two managers; the key is not auto-numbered, since several rows can carry the
 * identifier of one load.
 */
#include "core/TableManagers.h"

namespace Hide::Access {

CARGASREG::CARGASREG(Thread &t)
    : TableAccess(t, "CARGASREG", t.Files.CARGASREG, t.Access.CARGASREG,
                  {{::CARGASREG::KeyCarga, "CARGASREG:KeyCarga", false}})
{
}

} // namespace Hide::Access

namespace Hide::Relate {

CARGASREG::CARGASREG(Thread &t, std::unique_ptr<Hide::Access::CARGASREG> access)
    : TableRelate(t, std::move(access), t.Relate.CARGASREG)
{
}

} // namespace Hide::Relate
