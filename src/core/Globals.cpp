#include "core/Globals.h"

// Declared in one place so that they go in the right order: ESTTBL is freed
// after GlobalErrors, which goes after INIMgr.
static std::vector<ESTTBL::RECORD> g_esttbl;

fw::ErrorClass GlobalErrors;
fw::INIClass INIMgr;

namespace GLO {
rt::String<255> ARCTMP;
rt::String<20> TABLA;
std::int16_t IDCAMPO = 0;
rt::CString<255> NOMCAMPO;
} // namespace GLO

std::int32_t LCURRENTFDSETTING = 0;

std::vector<ESTTBL::RECORD> &ESTTBL_QUEUE()
{
    return g_esttbl;
}
