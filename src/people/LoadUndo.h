#pragma once

#include "core/LoadEntries.h"
#include "core/Records.h"

#include <cstdint>
#include <vector>

class Thread;

namespace people {

// Reads the load's runs from CARGASREG through the thread's managers, which
// report what fails; false then.
bool readMembers(Thread &t, std::int32_t load, core::LoadMembers &members);

// What the people table holds now of one load's records, read through the
// thread's people manager.
struct LoadStanding {
    std::int64_t unchanged = 0;       // the load's records, as it stored them
    std::vector<PEO::RECORD> changed; // its identifiers, whose values were changed since
    std::int64_t deleted = 0;         // its identifiers that are in the table no more
};

// False when a read failed (the manager has said why).
bool survey(Thread &t, const core::LoadMembers &members, LoadStanding &standing);

struct UndoOutcome {
    bool done = false;      // committed
    std::int64_t removed = 0;
    std::int64_t kept = 0;  // changed records left in the table
};

// Takes the load back in one transaction over the people and the journal:
// removes the records that are still the load's, and those changed records
// that are still exactly as in `alsoRemove` (the user saw them so and said
// they go too); any other record, a changed one, or one changed since the
// user was asked, stays. The row is marked undone, with the time and the
// count, in the same transaction. A table that another writer holds is
// waited for as long as the managers wait, then refused with their message
// ("Transacción Cancelada"); any failure rolls everything back, told by the
// manager that met it. A row undone meanwhile (another window) is refused
// too: alreadyUndone is then set.
UndoOutcome undoLoad(Thread &t, std::int32_t load, const core::LoadMembers &members,
                     const std::vector<PEO::RECORD> &alsoRemove, bool *alreadyUndone = nullptr);

} // namespace people
