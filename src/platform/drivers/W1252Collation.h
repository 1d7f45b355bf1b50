#pragma once

#include <sqlite3.h>

namespace drv {

// The collation of case-insensitive keys: text compared as Windows-1252
// upper case ("ñ" = "Ñ", "é" = "É"), trailing blanks ignored, ordered by the
// upper-case byte values.
inline constexpr const char *kNoCaseCollation = "W1252_NOCASE";

// Registers the collation on a connection; every connection that may touch
// an index of ours needs it, or SQLite refuses to use that index.
int RegisterNoCaseCollation(sqlite3 *db);

// The comparison itself, on UTF-8 text as stored.
int CompareNoCase(int size1, const void *text1, int size2, const void *text2);

} // namespace drv
