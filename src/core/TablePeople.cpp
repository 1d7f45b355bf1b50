#include "core/TableManagers.h"

namespace Hide::Access {

people::people(Thread &t)
    : TableAccess(t, "people", t.Files.people,
                  {{::PEO::KeyId, "PEO:KeyId", true}, {::PEO::KeyLastName, "PEO:KeyLastName", false}})
{
}

void people::setReference(bool set)
{
    m_thread.Access.people = set ? this : nullptr;
}

} // namespace Hide::Access

namespace Hide::Relate {

people::people(Thread &t, std::unique_ptr<Hide::Access::people> access) : TableRelate(t, std::move(access)) { }

void people::setReference(bool set)
{
    m_thread.Relate.people = set ? this : nullptr;
}

} // namespace Hide::Relate
