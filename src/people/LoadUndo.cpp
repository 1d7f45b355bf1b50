#include "people/LoadUndo.h"

#include "core/TableManagers.h"
#include "core/Thread.h"
#include "platform/framework/files/Transaction.h"
#include "platform/framework/messages/FailureMessages.h"

#include <functional>
#include <limits>
#include <map>

namespace people {

namespace {

// As the relation managers wait for other writers before a transaction starts.
constexpr int kWriterWaitMs = 2000;

enum class Visit { Next, Stop };

// Reads, run by run in identifier order, the people whose identifiers are
// the load's, each in the thread's people buffer while `visit` runs (which
// may delete it); counts the identifiers no longer in the table. False when
// a read failed (the manager reports it) or `visit` stopped.
bool walk(Thread &t, const core::LoadMembers &members, std::int64_t &absent, const std::function<Visit()> &visit)
{
    fw::FileManager &people = *t.Access.people;
    absent = 0;
    for (const core::LoadMembers::Run &run : members.runs()) {
        std::int64_t present = 0;
        t.PEO = PEO::RECORD{};
        t.PEO.ID = run.first;
        people.setKeyFrom(PEO::KeyId);
        for (;;) {
            if (people.next() != fw::Benign) {
                if (t.lastError().code != drv::NoMoreRecords)
                    return false;
                break;
            }
            if (t.PEO.ID > run.last())
                break;
            ++present;
            if (visit() == Visit::Stop)
                return false;
        }
        absent += std::int64_t(run.digests.size()) - present;
    }
    return true;
}

// Keeps the relation manager open while it lives.
class OpenRelation {
public:
    explicit OpenRelation(fw::RelationManager &relation) : m_relation(relation) { m_relation.open(); }
    ~OpenRelation() { m_relation.close(); }
    OpenRelation(const OpenRelation &) = delete;
    OpenRelation &operator=(const OpenRelation &) = delete;

private:
    fw::RelationManager &m_relation;
};

} // namespace

bool readMembers(Thread &t, std::int32_t load, core::LoadMembers &members)
{
    members = core::LoadMembers();
    const OpenRelation open(*t.Relate.CARGASREG);
    fw::FileManager &rows = *t.Access.CARGASREG;
    t.CARGASREG = CARGASREG::RECORD{};
    t.CARGASREG.CARGA = load;
    t.CARGASREG.PRIMERO = std::numeric_limits<std::int32_t>::min();
    rows.setKeyFrom(CARGASREG::KeyCarga);
    for (;;) {
        if (rows.next() != fw::Benign)
            return t.lastError().code == drv::NoMoreRecords;
        if (t.CARGASREG.CARGA != load)
            return true;
        members.addRow(t.CARGASREG);
    }
}

bool survey(Thread &t, const core::LoadMembers &members, LoadStanding &standing)
{
    standing = LoadStanding();
    const OpenRelation people(*t.Relate.people);
    return walk(t, members, standing.deleted, [&] {
        if (members.belongs(t.PEO))
            ++standing.unchanged;
        else
            standing.changed.push_back(t.PEO);
        return Visit::Next;
    });
}

UndoOutcome undoLoad(Thread &t, std::int32_t load, const core::LoadMembers &members,
                     const std::vector<PEO::RECORD> &alsoRemove, bool *alreadyUndone)
{
    UndoOutcome out;
    if (alreadyUndone)
        *alreadyUndone = false;
    std::map<std::int32_t, std::uint64_t> confirmed;
    for (const PEO::RECORD &r : alsoRemove)
        confirmed[std::int32_t(r.ID)] = core::recordDigest(r); // a copy: the record's fields are packed

    const OpenRelation people(*t.Relate.people);
    const OpenRelation loads(*t.Relate.CARGAS);
    fw::FileManager &peopleFile = *t.Access.people;
    fw::FileManager &loadsFile = *t.Access.CARGAS;
    // Both ready before the transaction: a table cannot join one under way.
    if (peopleFile.UseFile() != fw::Benign || loadsFile.UseFile() != fw::Benign)
        return out;
    fw::Transaction transaction(t.Session);
    if (const drv::Result r = transaction.begin({&peopleFile.file(), &loadsFile.file()}, kWriterWaitMs); !r) {
        peopleFile.SetErrors(r);
        peopleFile.Throw(fw::failureMessage(fw::TableOperation::Transaction, r));
        return out;
    }
    t.CARGAS.ID = load;
    if (loadsFile.Fetch(CARGAS::KeyId) != fw::Benign)
        return out;
    if (!t.CARGAS.DESHECHA.isBlank()) {
        if (alreadyUndone)
            *alreadyUndone = true;
        return out;
    }
    std::int64_t absent = 0;
    const bool walked = walk(t, members, absent, [&] {
        const auto it = confirmed.find(std::int32_t(t.PEO.ID));
        const bool goes =
            members.belongs(t.PEO) || (it != confirmed.end() && it->second == core::recordDigest(t.PEO));
        if (!goes) {
            ++out.kept;
            return Visit::Next;
        }
        // Deleted through the relation manager, whose rules and messages apply.
        if (t.Relate.people->deleteRecord(false) != fw::Benign)
            return Visit::Stop;
        ++out.removed;
        return Visit::Next;
    });
    if (!walked)
        return out;
    t.CARGAS.ID = load;
    if (loadsFile.Fetch(CARGAS::KeyId) != fw::Benign)
        return out;
    t.CARGAS.DESHECHA = core::nowText();
    t.CARGAS.DESHECHOS = std::int32_t(out.removed);
    if (loadsFile.update() != fw::Benign)
        return out;
    if (const drv::Result r = transaction.commit(); !r) {
        peopleFile.SetErrors(r);
        peopleFile.Throw(fw::failureMessage(fw::TableOperation::Delete));
        return out;
    }
    out.done = true;
    return out;
}

} // namespace people
