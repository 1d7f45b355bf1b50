/*
 * Gives the alias A_PEOPLE a table manager and a relation manager of its own, with the two A_PEO
 * keys, the identifier one auto-numbered.
 */
#include "core/TableManagers.h"

namespace Hide::Access {

A_PEOPLE::A_PEOPLE(Thread &t)
    : TableAccess(t, "A_PEOPLE", t.Files.A_PEOPLE, t.Access.A_PEOPLE,
                  {{::A_PEO::KeyId, "A_PEO:KeyId", true}, {::A_PEO::KeyLastName, "A_PEO:KeyLastName", false}})
{
}

// The alias validates its fields through the people manager.
fw::FileManager *A_PEOPLE::aliased()
{
    return m_thread.Access.people;
}

} // namespace Hide::Access

namespace Hide::Relate {

A_PEOPLE::A_PEOPLE(Thread &t, std::unique_ptr<Hide::Access::A_PEOPLE> access)
    : TableRelate(t, std::move(access), t.Relate.A_PEOPLE)
{
}

void A_PEOPLE::Init()
{
    TableRelate::Init();
    // The link is made only when the people manager already stands in the thread's slot.
    if (m_thread.Relate.people)
        SetAlias(*m_thread.Relate.people);
}

} // namespace Hide::Relate
