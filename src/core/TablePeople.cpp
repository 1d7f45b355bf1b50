/*
 * Gives people its two managers, with an auto-numbered key by identifier and a second key by last
 * name.
 */
#include "core/TableManagers.h"

namespace Hide::Access {

people::people(Thread &t)
    : TableAccess(t, "people", t.Files.people, t.Access.people,
                  {{::PEO::KeyId, "PEO:KeyId", true}, {::PEO::KeyLastName, "PEO:KeyLastName", false}})
{
}

} // namespace Hide::Access

namespace Hide::Relate {

people::people(Thread &t, std::unique_ptr<Hide::Access::people> access)
    : TableRelate(t, std::move(access), t.Relate.people)
{
}

} // namespace Hide::Relate
