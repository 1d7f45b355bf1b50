#pragma once

#include <sqlite3.h>

namespace drv {

// The collation of case-insensitive keys in a SQLite file: the order of
// cp1252::compareNoCase (platform/runtime/Cp1252NoCase.h) on the stored
// UTF-8 text.
//
// The name is part of every index built with it: an index made under an
// earlier order carries that order's name, reads as altered, and is rebuilt.
inline constexpr const char *kNoCaseCollation = "W1252_ES_NOCASE";
// The order before this one (upper-case byte order), still registered so
// that a file built with it can be read until its keys are rebuilt.
inline constexpr const char *kPreviousNoCaseCollation = "W1252_NOCASE";

// Registers both collations on a connection; every connection that may
// touch an index of ours needs them, or SQLite refuses to use that index.
int registerNoCaseCollation(sqlite3 *db);

} // namespace drv
