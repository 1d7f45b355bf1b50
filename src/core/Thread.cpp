/*
 * Ties the life of a thread's table managers to the thread object, whose dictionary member is
 * declared last and so starts them once the record buffers and file handles exist.
 */
#include "core/Thread.h"

#include "core/Dictionary.h"
#include "core/Globals.h"
#include "core/TableManagers.h"

Thread::FileHandles::FileHandles(Thread &t)
    : people(t.Session, Dct::people(), &t.PEO), USXMN(t.Session, Dct::USXMN(), &t.USXMN),
      USUSU(t.Session, Dct::USUSU(), &t.USUSU), MENUS(t.Session, Dct::MENUS(), &t.MENUS),
      IDCAMPOS(t.Session, Dct::IDCAMPOS(), &t.IDCAMPOS), A_PEOPLE(t.Session, Dct::A_PEOPLE(), &t.A_PEO),
      CARGAS(t.Session, Dct::CARGAS(), &t.CARGAS), CARGASREG(t.Session, Dct::CARGASREG(), &t.CARGASREG)
{
}

Thread::Thread(std::size_t stackSize) : rt::LogicalThread(stackSize), Files(*this) { }

Thread::~Thread() = default;

fw::Errors Thread::Errors()
{
    return fw::Errors(GlobalErrors, GlobalErrorStatus);
}

Dictionary::Dictionary(Thread &t) : m_thread(t)
{
    if (t.number() != 1)
        DctInit(t);
}

Dictionary::~Dictionary()
{
    // Runs for the first thread too, although the constructor built nothing for it.
    DctKill(m_thread);
}
