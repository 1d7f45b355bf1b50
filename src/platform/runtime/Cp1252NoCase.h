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
int compareNoCase(int size1, const void *text1, int size2, const void *text2);
// The same comparison on Windows-1252 bytes, as record buffers hold them.
int compareNoCaseW1252(const char *text1, std::size_t size1, const char *text2, std::size_t size2);

// A key whose bytes, compared as unsigned bytes one by one (memcmp, a
// server's bytea), order and equal texts exactly as CompareNoCaseW1252 does:
// for a store that cannot call that comparison, but can index a value.
// Trailing blanks dropped, it is each character's primary + 1 (the dense
// rank, from 1, of its upper case's weight) as a UTF-8 code point; then,
// when any character has a secondary (how many upper-case bytes of the same
// weight lie below its upper case), 0x01 and each secondary + 1 as a code
// point, up to the last that is not zero. Written as UTF-8, a server's SQL
// function can make the same bytes from the stored text.
std::string noCaseSortKey(const char *text, std::size_t size);
// The same key appended to `key`, for a caller that makes millions of them.
void appendNoCaseSortKey(std::string &key, const char *text, std::size_t size);

} // namespace cp1252
