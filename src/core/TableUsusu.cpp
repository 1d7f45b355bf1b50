#include "core/TableManagers.h"

namespace Hide::Access {

USUSU::USUSU(Thread &t)
    : TableAccess(t, "USUSU", t.Files.USUSU, t.Access.USUSU, {{::USUSU::KEYUSUARIO, "Por Usuario", false}})
{
}

} // namespace Hide::Access

namespace Hide::Relate {

USUSU::USUSU(Thread &t, std::unique_ptr<Hide::Access::USUSU> access) : TableRelate(t, std::move(access), t.Relate.USUSU)
{
}

// A user passes a new name on to the actions that refer to it, and cannot be
// deleted while one does.
void USUSU::DeferedAddRelations()
{
    AddRelation(*m_thread.Relate.USXMN, fw::RI::Cascade, fw::RI::Restrict, ::USXMN::KEYUSUARIO);
    AddRelationLink(1, 1); // USUSU:USUARIO -> USXMN:USUARIO
}

} // namespace Hide::Relate
