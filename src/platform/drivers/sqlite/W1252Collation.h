#pragma once

#include <sqlite3.h>

#include <cstddef>

namespace drv {

// The collation of case-insensitive keys. Two texts are equal exactly when
// their Windows-1252 upper case is equal, trailing blanks ignored ("ñ" = "Ñ",
// "é" = "É", but "é" <> "e"). They are ordered as a Spanish reader expects:
// by their letters first, an accented vowel with its vowel ("Álvarez" beside
// "Alvarez"), "Ñ" between "N" and "O", "Ü" with "U"; texts whose letters tie
// are ordered by their upper-case bytes.
//
// The name is part of every index built with it: an index made under an
// earlier order carries that order's name, reads as altered, and is rebuilt.
inline constexpr const char *kNoCaseCollation = "W1252_ES_NOCASE";
// The order before this one (upper-case byte order), still registered so
// that a file built with it can be read until its keys are rebuilt.
inline constexpr const char *kPreviousNoCaseCollation = "W1252_NOCASE";

// Registers both collations on a connection; every connection that may
// touch an index of ours needs them, or SQLite refuses to use that index.
int RegisterNoCaseCollation(sqlite3 *db);

// The comparison on UTF-8 text as stored.
int CompareNoCase(int size1, const void *text1, int size2, const void *text2);
// The same comparison on Windows-1252 bytes, as record buffers hold them.
int CompareNoCaseW1252(const char *text1, std::size_t size1, const char *text2, std::size_t size2);

} // namespace drv
