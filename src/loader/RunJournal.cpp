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
        m_refused = true;
        detach();
        return false;
    }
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
    // The identifier goes on the load's last run when it follows on from it.
    bool extended = false;
    if (m_t.CARGAS.REGISTROS > 0 && person.ID == m_t.CARGAS.ULTIMO + 1) {
        m_t.CARGASREG.CARGA = m_id;
        m_t.CARGASREG.PRIMERO = person.ID;
        runs.setKeyFrom(::CARGASREG::KeyCarga);
        ::CARGASREG::RECORD &row = m_t.CARGASREG;
        if (runs.tryPrevious() == fw::Benign && row.CARGA == m_id && row.CUANTOS < ::CARGASREG::kPerRow
            && row.PRIMERO + row.CUANTOS == person.ID) {
            core::setDigestAt(row, row.CUANTOS, digest);
            ++row.CUANTOS;
            if (runs.tryUpdate() != fw::Benign)
                return lastFailure(m_t);
            extended = true;
        }
    }
    if (!extended) {
        m_t.CARGASREG = ::CARGASREG::RECORD{};
        m_t.CARGASREG.CARGA = m_id;
        m_t.CARGASREG.PRIMERO = person.ID;
        m_t.CARGASREG.CUANTOS = 1;
        core::setDigestAt(m_t.CARGASREG, 0, digest);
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
    if (loads.Fetch(::CARGAS::KeyId) == fw::Benign) {
        m_t.CARGAS.FIN = std::uint8_t(end);
        m_t.CARGAS.LINEAS = m_lines;
        loads.update();
    }
    detach();
    m_id = 0;
}

} // namespace loader
