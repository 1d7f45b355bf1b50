/*
 * Orders UTF-8 text by its Windows-1252 upper-case bytes. CompareNoCase() drops trailing blanks,
 * then walks both texts one decoded character at a time until two differ or one ends. Collate()
 * hands SQLite that same comparison, so an index and a direct call agree.
 */
#include "platform/drivers/W1252Collation.h"

#include "platform/runtime/Cp1252.h"

namespace drv {

namespace {

// One character of stored text as a Windows-1252 byte, decoded the way
// cp1252::FromUtf8 decodes it (an invalid sequence counts byte by byte).
unsigned char NextByte(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char b = *p;
    if (b < 0x80) {
        ++p;
        return b;
    }
    char32_t cp = 0;
    int len = 0;
    if ((b & 0xE0) == 0xC0) {
        cp = b & 0x1F;
        len = 2;
    } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0F;
        len = 3;
    } else if ((b & 0xF8) == 0xF0) {
        cp = b & 0x07;
        len = 4;
    }
    // The length is tested before the continuation bytes are read, so a sequence cut off at the
    // end stays inside the text. For "ñ", C3 B1, the lead byte gives 3 and the loop makes 3 * 64 +
    // 0x31 = 0xF1.
    bool ok = len != 0 && end - p >= len;
    for (int k = 1; ok && k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            ok = false;
        else
            cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (!ok) {
        ++p;
        return b;
    }
    p += len;
    // The range is tested first because the cast to char16_t would drop the upper bits.
    return cp > 0xFFFF ? '?' : cp1252::FromUnicode(static_cast<char16_t>(cp));
}

int Collate(void *, int size1, const void *text1, int size2, const void *text2)
{
    return CompareNoCase(size1, text1, size2, text2);
}

} // namespace

int CompareNoCase(int size1, const void *text1, int size2, const void *text2)
{
    const auto *a = static_cast<const unsigned char *>(text1);
    const auto *b = static_cast<const unsigned char *>(text2);
    while (size1 > 0 && a[size1 - 1] == ' ')
        --size1;
    while (size2 > 0 && b[size2 - 1] == ' ')
        --size2;
    const unsigned char *endA = a + size1;
    const unsigned char *endB = b + size2;
    while (a < endA && b < endB) {
        const unsigned char ca = cp1252::Upper(NextByte(a, endA));
        const unsigned char cb = cp1252::Upper(NextByte(b, endB));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // One text is the start of the other, and the longer sorts after: "AB" before "ABC".
    if (a < endA)
        return 1;
    if (b < endB)
        return -1;
    return 0;
}

int RegisterNoCaseCollation(sqlite3 *db)
{
    return sqlite3_create_collation_v2(db, kNoCaseCollation, SQLITE_UTF8, nullptr, &Collate, nullptr);
}

} // namespace drv
