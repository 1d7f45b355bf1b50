#pragma once

#include "core/Thread.h"
#include "platform/framework/files/FileManager.h"
#include "platform/framework/files/RelationManager.h"

#include <QString>

#include <memory>
#include <type_traits>
#include <vector>

// The thread's reference to one manager (Access:T or Relate:T), whatever
// the manager's own class: set when the manager starts, cleared when it ends.
template <class Base>
class ManagerReference {
public:
    // Implicit, so that each manager hands over t.Access.T or t.Relate.T as it is.
    template <class Manager>
    ManagerReference(Manager *&slot) : m_slot(&slot), m_assign(&assign<Manager>)
    {
        static_assert(std::is_base_of_v<Base, Manager>);
    }
    void set(Base *manager) const { m_assign(m_slot, manager); }
    void clear() const { m_assign(m_slot, nullptr); }

private:
    template <class Manager>
    static void assign(void *slot, Base *manager)
    {
        *static_cast<Manager **>(slot) = static_cast<Manager *>(manager);
    }
    void *m_slot;
    void (*m_assign)(void *, Base *);
};

// What every table manager of the dictionary does alike: its buffer, name,
// error manager and keys, lazy opening, and the per-thread reference to it.
class TableAccess : public fw::FileManager {
public:
    void Init() override;
    void Kill() override;
    fw::Level UseFile(fw::UseType use = fw::UseType::Uses) override;

protected:
    struct KeyRegistration {
        int key;
        const char *description;
        bool autoNumber;
    };
    TableAccess(Thread &t, const char *name, drv::KeyedFile &file, ManagerReference<TableAccess> reference,
                std::vector<KeyRegistration> keys);
    virtual fw::FileManager *aliased() { return nullptr; }

    Thread &m_thread;

private:
    const char *m_label;
    drv::KeyedFile &m_handle;
    ManagerReference<TableAccess> m_reference;
    std::vector<KeyRegistration> m_keyRegistrations;
};

// What every relation manager of the dictionary does alike; it owns its table manager.
class TableRelate : public fw::RelationManager {
public:
    // Initialises the table manager, then the framework part with transactions on.
    virtual void Init();
    void Kill() override;
    TableAccess &access() const { return *m_access; }

protected:
    TableRelate(Thread &t, std::unique_ptr<TableAccess> access, ManagerReference<TableRelate> reference);

    Thread &m_thread;

private:
    std::unique_ptr<TableAccess> m_access;
    ManagerReference<TableRelate> m_reference;
};

namespace Hide::Access {

class people final : public TableAccess {
public:
    explicit people(Thread &t);
};

class A_PEOPLE final : public TableAccess {
public:
    explicit A_PEOPLE(Thread &t);

protected:
    fw::FileManager *aliased() override;
};

class IDCAMPOS final : public TableAccess {
public:
    explicit IDCAMPOS(Thread &t);
    fw::Level ValidateFieldServer(unsigned id, bool handleErrors) override;
};

class MENUS final : public TableAccess {
public:
    explicit MENUS(Thread &t);
};

class USUSU final : public TableAccess {
public:
    explicit USUSU(Thread &t);
};

class USXMN final : public TableAccess {
public:
    explicit USXMN(Thread &t);
    fw::Level ValidateFieldServer(unsigned id, bool handleErrors) override;

private:
    fw::Level lookUp(fw::FileManager &parent, int key, int thisField, const char *description, const char *table,
                     bool handleErrors);
};

class CARGAS final : public TableAccess {
public:
    explicit CARGAS(Thread &t);
};

class CARGASREG final : public TableAccess {
public:
    explicit CARGASREG(Thread &t);
};

} // namespace Hide::Access

namespace Hide::Relate {

class people final : public TableRelate {
public:
    people(Thread &t, std::unique_ptr<Hide::Access::people> access);
};

class A_PEOPLE final : public TableRelate {
public:
    A_PEOPLE(Thread &t, std::unique_ptr<Hide::Access::A_PEOPLE> access);
    void Init() override;
};

class IDCAMPOS final : public TableRelate {
public:
    IDCAMPOS(Thread &t, std::unique_ptr<Hide::Access::IDCAMPOS> access);
};

class MENUS final : public TableRelate {
public:
    MENUS(Thread &t, std::unique_ptr<Hide::Access::MENUS> access);
    void DeferedAddRelations() override;
};

class USUSU final : public TableRelate {
public:
    USUSU(Thread &t, std::unique_ptr<Hide::Access::USUSU> access);
    void DeferedAddRelations() override;
};

class USXMN final : public TableRelate {
public:
    USXMN(Thread &t, std::unique_ptr<Hide::Access::USXMN> access);
    void DeferedAddRelations() override;
};

class CARGAS final : public TableRelate {
public:
    CARGAS(Thread &t, std::unique_ptr<Hide::Access::CARGAS> access);
};

class CARGASREG final : public TableRelate {
public:
    CARGASREG(Thread &t, std::unique_ptr<Hide::Access::CARGASREG> access);
};

} // namespace Hide::Relate

// The manager objects of one thread, in the order DctInit builds them.
struct Thread::Managers {
    std::unique_ptr<Hide::Relate::people> people;
    std::unique_ptr<Hide::Relate::USXMN> USXMN;
    std::unique_ptr<Hide::Relate::USUSU> USUSU;
    std::unique_ptr<Hide::Relate::MENUS> MENUS;
    std::unique_ptr<Hide::Relate::IDCAMPOS> IDCAMPOS;
    std::unique_ptr<Hide::Relate::A_PEOPLE> A_PEOPLE;
    std::unique_ptr<Hide::Relate::CARGAS> CARGAS;
    std::unique_ptr<Hide::Relate::CARGASREG> CARGASREG;
};
