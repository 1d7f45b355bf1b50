#include "core/TableManagers.h"

namespace Hide::Access {

MENUS::MENUS(Thread &t)
    : TableAccess(t, "MENUS", t.Files.MENUS, t.Access.MENUS, {{::MENUS::KEYIDMENU, "Por Id. Menu", false}})
{
}

} // namespace Hide::Access

namespace Hide::Relate {

MENUS::MENUS(Thread &t, std::unique_ptr<Hide::Access::MENUS> access) : TableRelate(t, std::move(access), t.Relate.MENUS)
{
}

// A menu entry passes a new identifier on to the actions that refer to it,
// and cannot be deleted while one does.
void MENUS::DeferedAddRelations()
{
    AddRelation(*m_thread.Relate.USXMN, fw::RI::Cascade, fw::RI::Restrict, ::USXMN::KEYIDMENU);
    AddRelationLink(1, 2); // MENUS:IDMENU -> USXMN:IDMENU
}

} // namespace Hide::Relate
