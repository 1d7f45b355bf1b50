/*
 * Gives CARGAS a table manager with one auto-numbered key, the load's identifier, and a relation
 * manager that owns it.
 */
#include "core/TableManagers.h"

namespace Hide::Access {

CARGAS::CARGAS(Thread &t)
    : TableAccess(t, "CARGAS", t.Files.CARGAS, t.Access.CARGAS, {{::CARGAS::KeyId, "CARGAS:KeyId", true}})
{
}

} // namespace Hide::Access

namespace Hide::Relate {

CARGAS::CARGAS(Thread &t, std::unique_ptr<Hide::Access::CARGAS> access)
    : TableRelate(t, std::move(access), t.Relate.CARGAS)
{
}

} // namespace Hide::Relate
