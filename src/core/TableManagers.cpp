#include "core/TableManagers.h"

#include "core/Globals.h"

TableAccess::TableAccess(Thread &t, const char *name, drv::KeyedFile &file, std::vector<KeyRegistration> keys)
    : m_thread(t), m_label(name), m_handle(file), m_keyRegistrations(std::move(keys))
{
}

void TableAccess::Init()
{
    m_usedOnce = false;
    SetName(QString::fromLatin1(m_label));
    FileManager::Init(m_thread.Session, m_handle, m_thread.Errors());
    SetAliasedFile(aliased());
    setReference(true);
}

void TableAccess::Kill()
{
    FileManager::Kill();
    setReference(false);
}

fw::Level TableAccess::UseFile(fw::UseType use)
{
    if (use != fw::UseType::Initialize)
        UseFile(fw::UseType::Initialize);
    if (use == fw::UseType::Initialize && !m_usedOnce) {
        m_usedOnce = true;
        InitUse();
        for (const KeyRegistration &k : m_keyRegistrations)
            AddKey(k.key, QString::fromUtf8(k.description), k.autoNumber);
    }
    return FileManager::UseFile(use);
}

TableRelate::TableRelate(Thread &t, std::unique_ptr<TableAccess> access) : m_thread(t), m_access(std::move(access)) { }

void TableRelate::Init()
{
    m_access->Init();
    RelationManager::Init(*m_access, true);
}

void TableRelate::Kill()
{
    m_access->Kill();
    RelationManager::Kill();
    setReference(false);
    m_access.reset();
}
