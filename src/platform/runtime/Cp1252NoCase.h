#pragma once

#include <cstddef>
#include <string>

// The order of case-insensitive keys, on Windows-1252 text. Two texts are
// equal exactly when their Windows-1252 upper case is equal, trailing blanks
// ignored ("ñ" = "Ñ", "é" = "É", but "é" <> "e"). They are ordered as a
// Spanish reader expects: by their letters first, an accented vowel with its
// vowel ("Álvarez" beside "Alvarez"), "Ñ" between "N" and "O", "Ü" with "U";
// texts whose letters tie are ordered by their upper-case bytes.
//
// Every store keeps its keys in this order, and the lists sort records in
// memory by it, so that both agree.
namespace cp1252 {

// The comparison on UTF-8 text, as a store keeps it; negative, zero or
// positive. Each character counts as its Windows-1252 byte, decoded as
// FromUtf8 decodes it.
int CompareNoCase(int size1, const void *text1, int size2, const void *text2);
// The same comparison on Windows-1252 bytes, as record buffers hold them.
int CompareNoCaseW1252(const char *text1, std::size_t size1, const char *text2, std::size_t size2);

// A key whose bytes, compared as unsigned bytes one by one (memcmp, a
// server's bytea), order and equal texts exactly as CompareNoCaseW1252 does:
// for a store that cannot call that comparison, but can index a value.
std::string noCaseSortKey(const char *text, std::size_t size);

} // namespace cp1252
