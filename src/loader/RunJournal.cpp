/*
 * Keeps, while records are added to the people table, one CARGAS row for the run and CARGASREG
 * rows that each cover a stretch of consecutive identifiers with their digests. begin inserts the
 * CARGAS row and registers the object with the people manager, which then hands its records to
 * added. The row buffers are the thread's own, so added and end fetch the CARGAS row by m_id
 * before changing it. end stores the outcome and detaches; without it the destructor still
 * detaches, but no outcome is written.
 */
#include "loader/RunJournal.h"

#include "core/TableManagers.h"
#include "core/Thread.h"

namespace loader {

namespace {

// The failure a manager's try operation left as the thread's last error.
drv::Result lastFailure(const Thread &t)
{
    const rt::RuntimeError &e = t.lastError();
    drv::Result r{e.code ? e.code : drv::DriverError, e.text, e.driverCode.toInt(), e.driverText};
    return r;
}

} // namespace

RunJournal::RunJournal(Thread &t) : m_t(t) { }

RunJournal::~RunJournal()
{
    detach();
}

void RunJournal::detach()
{
    // A companion other than this object is left in place.
    if (m_t.Access.people && m_t.Access.people->addCompanion() == this)
        m_t.Access.people->setAddCompanion(nullptr);
    if (m_id)
        core::setRunning(m_id, false);
    if (m_opened) {
        m_opened = false;
        m_t.Relate.CARGASREG->close();
        m_t.Relate.CARGAS->close();
    }
}

bool RunJournal::begin(const QString &path, char separator, char mode, const std::vector<std::int16_t> &fields)
{
    fw::FileManager &people = *m_t.Access.people;
    if (people.UseFile() != fw::Benign || people.file().isReadOnly())
        return false;
    m_t.Relate.CARGAS->open();
    m_t.Relate.CARGASREG->open();
    m_opened = true;
    // Both tables ready (made when missing), as every record will need them.
    files();
    core::beginRow(m_t.CARGAS, path, separator, mode, fields);
    if (m_t.Access.CARGAS->insert() != fw::Benign) {
        // Tells this failure from the return above, after which refused() stays false.
        m_refused = true;
        detach();
        return false;
    }
    // Stays 0 until the insert has succeeded, so detach() marks nothing as ended for a run that
    // got no row.
    m_id = m_t.CARGAS.ID;
    core::setRunning(m_id, true);
    people.setAddCompanion(this);
    return true;
}

std::vector<drv::KeyedFile *> RunJournal::files()
{
    m_t.Access.CARGAS->UseFile();
    m_t.Access.CARGASREG->UseFile();
    return {&m_t.Access.CARGAS->file(), &m_t.Access.CARGASREG->file()};
}

drv::Result RunJournal::added(const void *record)
{
    const auto &person = *static_cast<const PEO::RECORD *>(record);
    const std::uint64_t digest = core::recordDigest(person);
    fw::FileManager &loads = *m_t.Access.CARGAS;
    fw::FileManager &runs = *m_t.Access.CARGASREG;
    m_t.CARGAS.ID = m_id;
    if (loads.tryFetch(::CARGAS::KeyId) != fw::Benign)
        return lastFailure(m_t);
    // The run that starts last at or before the identifier: it holds it
    // already (the number given again after its record was deleted: the
    // new digest, counted once), or it ends just before it and grows.
    ::CARGASREG::RECORD &row = m_t.CARGASREG;
    row = ::CARGASREG::RECORD{};
    row.CARGA = m_id;
    row.PRIMERO = person.ID;
    runs.setKeyFrom(::CARGASREG::KeyCarga);
    const bool read = runs.tryPrevious() == fw::Benign;
    if (!read && m_t.lastError().code != drv::NoMoreRecords)
        return lastFailure(m_t);
    // The row read may belong to another run when this one has none at or before the identifier.
    const bool before = read && row.CARGA == m_id;
    // With PRIMERO 100 and CUANTOS 5 the row covers 100 to 104: identifier 102 replaces the digest
    // at index 2, 105 goes to index 5 and makes CUANTOS 6 if kPerRow allows, and 107 begins a row
    // of its own.
    if (before && person.ID < row.PRIMERO + row.CUANTOS) {
        core::setDigestAt(row, person.ID - row.PRIMERO, digest);
        if (runs.tryUpdate() != fw::Benign)
            return lastFailure(m_t);
        m_t.CARGAS.LINEAS = m_lines;
        if (loads.tryUpdate() != fw::Benign)
            return lastFailure(m_t);
        return {};
    }
    if (before && row.CUANTOS < ::CARGASREG::kPerRow && row.PRIMERO + row.CUANTOS == person.ID) {
        core::setDigestAt(row, row.CUANTOS, digest);
        ++row.CUANTOS;
        if (runs.tryUpdate() != fw::Benign)
            return lastFailure(m_t);
    } else {
        row = ::CARGASREG::RECORD{};
        row.CARGA = m_id;
        row.PRIMERO = person.ID;
        row.CUANTOS = 1;
        core::setDigestAt(row, 0, digest);
        if (runs.tryInsert() != fw::Benign)
            return lastFailure(m_t);
    }
    core::addStored(m_t.CARGAS, person.ID);
    m_t.CARGAS.LINEAS = m_lines;
    if (loads.tryUpdate() != fw::Benign)
        return lastFailure(m_t);
    return {};
}

void RunJournal::end(core::LoadEnd end)
{
    if (!m_id)
        return;
    if (m_t.Access.people->addCompanion() == this)
        m_t.Access.people->setAddCompanion(nullptr);
    fw::FileManager &loads = *m_t.Access.CARGAS;
    m_t.CARGAS.ID = m_id;
    // Fetched again so that the update keeps the totals added() stored, whatever the buffer holds
    // by now.
    if (loads.Fetch(::CARGAS::KeyId) == fw::Benign) {
        m_t.CARGAS.FIN = std::uint8_t(end);
        m_t.CARGAS.LINEAS = m_lines;
        loads.update();
    }
    detach();
    // Cleared last, because detach() needs it to end the run's running mark.
    m_id = 0;
}

} // namespace loader
