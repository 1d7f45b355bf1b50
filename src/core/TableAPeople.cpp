#include "core/TableManagers.h"

namespace Hide::Access {

A_PEOPLE::A_PEOPLE(Thread &t)
    : TableAccess(t, "A_PEOPLE", t.Files.A_PEOPLE,
                  {{::A_PEO::KeyId, "A_PEO:KeyId", true}, {::A_PEO::KeyLastName, "A_PEO:KeyLastName", false}})
{
}

void A_PEOPLE::setReference(bool set)
{
    m_thread.Access.A_PEOPLE = set ? this : nullptr;
}

// The alias validates its fields through the people manager.
fw::FileManager *A_PEOPLE::aliased()
{
    return m_thread.Access.people;
}

} // namespace Hide::Access

namespace Hide::Relate {

A_PEOPLE::A_PEOPLE(Thread &t, std::unique_ptr<Hide::Access::A_PEOPLE> access) : TableRelate(t, std::move(access)) { }

void A_PEOPLE::Init()
{
    TableRelate::Init();
    if (m_thread.Relate.people)
        SetAlias(*m_thread.Relate.people);
}

void A_PEOPLE::setReference(bool set)
{
    m_thread.Relate.A_PEOPLE = set ? this : nullptr;
}

} // namespace Hide::Relate
