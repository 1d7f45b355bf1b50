/*
 * Builds, starts and tears down one thread's table managers, a Relate object per table that is
 * given its own Access object. DctInit creates the whole set, publishes plain pointers to it in
 * the thread's Relate, hands ownership to the thread and only then calls FilesInit. DctKill undoes
 * this through the same owner, so it must come last, once the thread is done with its tables.
 */
#include "core/TableManagers.h"

// Declared here because DctInit calls it before its definition further down.
void FilesInit(Thread &t);

// Meant for a thread that holds no managers: assigning a new set over an old one would destroy the
// old without its Kill calls.
void DctInit(Thread &t)
{
    auto m = std::make_unique<Thread::Managers>();
    m->people = std::make_unique<Hide::Relate::people>(t, std::make_unique<Hide::Access::people>(t));
    m->USXMN = std::make_unique<Hide::Relate::USXMN>(t, std::make_unique<Hide::Access::USXMN>(t));
    m->USUSU = std::make_unique<Hide::Relate::USUSU>(t, std::make_unique<Hide::Access::USUSU>(t));
    m->MENUS = std::make_unique<Hide::Relate::MENUS>(t, std::make_unique<Hide::Access::MENUS>(t));
    m->IDCAMPOS = std::make_unique<Hide::Relate::IDCAMPOS>(t, std::make_unique<Hide::Access::IDCAMPOS>(t));
    m->A_PEOPLE = std::make_unique<Hide::Relate::A_PEOPLE>(t, std::make_unique<Hide::Access::A_PEOPLE>(t));
    m->CARGAS = std::make_unique<Hide::Relate::CARGAS>(t, std::make_unique<Hide::Access::CARGAS>(t));
    m->CARGASREG = std::make_unique<Hide::Relate::CARGASREG>(t, std::make_unique<Hide::Access::CARGASREG>(t));

    // These pointers own nothing and are good only while the thread's managers live. Moving the
    // set into the thread below moves just the outer pointer, so the addresses taken here stay
    // valid.
    t.Relate.people = m->people.get();
    t.Relate.USXMN = m->USXMN.get();
    t.Relate.USUSU = m->USUSU.get();
    t.Relate.MENUS = m->MENUS.get();
    t.Relate.IDCAMPOS = m->IDCAMPOS.get();
    t.Relate.A_PEOPLE = m->A_PEOPLE.get();
    t.Relate.CARGAS = m->CARGAS.get();
    t.Relate.CARGASREG = m->CARGASREG.get();

    t.managers = std::move(m);
    // Comes after the move, since FilesInit reaches the managers through t.managers, and after the
    // pointers are set, so every table can be found through t.Relate while the Init calls run.
    FilesInit(t);
}

// People comes before its alias, whose managers refer to people's.
void FilesInit(Thread &t)
{
    // Dereferenced without a test: the thread must already own its managers.
    Thread::Managers &m = *t.managers;
    m.people->Init();
    m.USXMN->Init();
    m.USUSU->Init();
    m.MENUS->Init();
    m.IDCAMPOS->Init();
    m.A_PEOPLE->Init();
    m.CARGAS->Init();
    m.CARGASREG->Init();
}

// Each manager gets its Kill call while the object still exists and is destroyed right after it,
// before the next table's turn.
void DctKill(Thread &t)
{
    // Makes a second call, or one for a thread that was never set up, do nothing.
    if (!t.managers)
        return;
    Thread::Managers &m = *t.managers;
    m.people->Kill();
    m.people.reset();
    m.USXMN->Kill();
    m.USXMN.reset();
    m.USUSU->Kill();
    m.USUSU.reset();
    m.MENUS->Kill();
    m.MENUS.reset();
    m.IDCAMPOS->Kill();
    m.IDCAMPOS.reset();
    m.A_PEOPLE->Kill();
    m.A_PEOPLE.reset();
    m.CARGAS->Kill();
    m.CARGAS.reset();
    m.CARGASREG->Kill();
    m.CARGASREG.reset();
    t.managers.reset();
}
