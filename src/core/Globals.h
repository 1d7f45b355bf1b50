#pragma once

#include "core/Records.h"
#include "platform/framework/files/INIClass.h"
#include "platform/framework/messages/ErrorClass.h"
#include "platform/runtime/FixedString.h"

#include <cstdint>
#include <vector>

// Process-wide objects: one copy, shared by every logical thread. All
// logical threads run on the GUI thread, so the plain values need no lock;
// the two managers serialise themselves.
extern fw::ErrorClass GlobalErrors;
extern fw::INIClass INIMgr;

namespace GLO {
extern rt::String<255> ARCTMP;    // the text file to load, shared by every loader window
extern rt::String<20> TABLA;      // target table of the field map being edited
extern std::int16_t IDCAMPO;      // the field picked; -1 when the picker was left without a choice
extern rt::CString<255> NOMCAMPO; // the name of that field
} // namespace GLO

// The field picker's list of the people record's fields.
std::vector<ESTTBL::RECORD> &ESTTBL_QUEUE();

// The desktop's full-window dragging as it was when the program started.
extern std::int32_t LCURRENTFDSETTING;
