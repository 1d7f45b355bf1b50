#pragma once

#include "core/Records.h"
#include "platform/drivers/AsciiFile.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/framework/messages/ErrorClass.h"
#include "platform/framework/messages/ErrorStatusClass.h"
#include "platform/runtime/FixedString.h"
#include "platform/runtime/LogicalThread.h"

#include <memory>

namespace Hide::Access {
class people;
class A_PEOPLE;
class IDCAMPOS;
class MENUS;
class USUSU;
class USXMN;
class CARGAS;
class CARGASREG;
} // namespace Hide::Access

namespace Hide::Relate {
class people;
class A_PEOPLE;
class IDCAMPOS;
class MENUS;
class USUSU;
class USXMN;
class CARGAS;
class CARGASREG;
} // namespace Hide::Relate

class Thread;

// Builds and initialises the thread's table managers; DctKill ends them.
void DctInit(Thread &t);
void DctKill(Thread &t);

// Its construction builds the thread's managers (for every thread but the
// first, whose managers the program body builds); its destruction ends them.
class Dictionary {
public:
    explicit Dictionary(Thread &t);
    ~Dictionary();
    Dictionary(const Dictionary &) = delete;
    Dictionary &operator=(const Dictionary &) = delete;

private:
    Thread &m_thread;
};

// Everything one logical thread has of its own. The members are declared in
// the order in which a thread gets them, so they go in the reverse order:
// the managers, then the error details, then the table handles, then the
// loader's text files.
class Thread : public rt::LogicalThread {
public:
    explicit Thread(std::size_t stackSize);
    ~Thread() override;

    drv::KeyedSession Session;

    // The loader's text files and the viewer's file name.
    drv::AsciiFile ARCTMP_FILE{255};
    drv::AsciiFile ASCIIFILE1{255};
    ARCTMP::RECORD ARCTMP;
    A1::RECORD A1;
    rt::String<260> ASCIIFILENAME1;

    // Record buffers.
    PEO::RECORD PEO;
    A_PEO::RECORD A_PEO;
    IDCAMPOS::RECORD IDCAMPOS;
    MENUS::RECORD MENUS;
    USUSU::RECORD USUSU;
    USXMN::RECORD USXMN;
    CARGAS::RECORD CARGAS;
    CARGASREG::RECORD CARGASREG;

    // What the forms of this thread confirmed last, for their history key.
    struct {
        PEO::RECORD PEO;
        IDCAMPOS::RECORD IDCAMPOS;
    } History;

    // The thread's own handles on the table files.
    struct FileHandles {
        explicit FileHandles(Thread &t);
        drv::KeyedFile people;
        drv::KeyedFile USXMN;
        drv::KeyedFile USUSU;
        drv::KeyedFile MENUS;
        drv::KeyedFile IDCAMPOS;
        drv::KeyedFile A_PEOPLE;
        drv::KeyedFile CARGAS;
        drv::KeyedFile CARGASREG;
    } Files;

    fw::ErrorStatusClass GlobalErrorStatus{*this};

    struct {
        rt::CString<20> OPERACION{"M"}; // loader mode: "M" manual, "A" automatic
    } GLO;

    // Set by DctInit, cleared as each manager ends.
    struct {
        Hide::Access::people *people = nullptr;
        Hide::Access::A_PEOPLE *A_PEOPLE = nullptr;
        Hide::Access::IDCAMPOS *IDCAMPOS = nullptr;
        Hide::Access::MENUS *MENUS = nullptr;
        Hide::Access::USUSU *USUSU = nullptr;
        Hide::Access::USXMN *USXMN = nullptr;
        Hide::Access::CARGAS *CARGAS = nullptr;
        Hide::Access::CARGASREG *CARGASREG = nullptr;
    } Access;
    struct {
        Hide::Relate::people *people = nullptr;
        Hide::Relate::A_PEOPLE *A_PEOPLE = nullptr;
        Hide::Relate::IDCAMPOS *IDCAMPOS = nullptr;
        Hide::Relate::MENUS *MENUS = nullptr;
        Hide::Relate::USUSU *USUSU = nullptr;
        Hide::Relate::USXMN *USXMN = nullptr;
        Hide::Relate::CARGAS *CARGAS = nullptr;
        Hide::Relate::CARGASREG *CARGASREG = nullptr;
    } Relate;

    // The thread's view of the message service.
    fw::Errors Errors();

    // The manager objects, owned here between DctInit and DctKill.
    struct Managers;
    std::unique_ptr<Managers> managers;

    Dictionary dictionary{*this};
};
