/*
 * Runs the life cycle that the table and relation managers share. A relation manager owns its
 * table manager, initialises it before itself and destroys it in Kill. The table manager publishes
 * itself in the thread's slot at the end of Init, but its keys wait for the first UseFile.
 */
#include "core/TableManagers.h"

#include "core/Globals.h"

TableAccess::TableAccess(Thread &t, const char *name, drv::KeyedFile &file, ManagerReference<TableAccess> reference,
                         std::vector<KeyRegistration> keys)
    : m_thread(t), m_label(name), m_handle(file), m_reference(reference), m_keyRegistrations(std::move(keys))
{
}

void TableAccess::Init()
{
    setName(QString::fromLatin1(m_label));
    FileManager::Init(m_thread.Session, m_handle, m_thread.Errors());
    setAliasedFile(aliased());
    m_reference.set(this);
}

void TableAccess::Kill()
{
    FileManager::Kill();
    m_reference.clear();
}

// The first use, of whatever kind, fixes the open settings and registers the keys.
fw::Level TableAccess::UseFile(fw::UseType use)
{
    if (!initialisedForUse()) {
        initUse();
        for (const KeyRegistration &k : m_keyRegistrations)
            AddKey(k.key, QString::fromUtf8(k.description), k.autoNumber);
    }
    return FileManager::UseFile(use);
}

TableRelate::TableRelate(Thread &t, std::unique_ptr<TableAccess> access, ManagerReference<TableRelate> reference)
    : m_thread(t), m_access(std::move(access)), m_reference(reference)
{
}

void TableRelate::Init()
{
    m_access->Init();
    RelationManager::Init(*m_access, true);
}

void TableRelate::Kill()
{
    m_access->Kill();
    RelationManager::Kill();
    m_reference.clear();
    // Released last, because RelationManager was initialised with this object; access() must not
    // be called afterwards.
    m_access.reset();
}
