#ifdef TRASPASO_SQLITE_EXTENSION
// Built into the loadable extension too, where every call into SQLite goes
// through the table of routines that the loading connection hands over.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#endif

#include "platform/drivers/sqlite/W1252Collation.h"

#include "platform/runtime/Cp1252Bytes.h"
#include "platform/runtime/Cp1252NoCase.h"

namespace drv {

namespace {

// The order of upper-case bytes, which files built before the letter order have.
int comparePrevious(void *, int size1, const void *text1, int size2, const void *text2)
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
        const unsigned char ca = cp1252::upper(cp1252::nextFromUtf8(a, endA));
        const unsigned char cb = cp1252::upper(cp1252::nextFromUtf8(b, endB));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a < endA)
        return 1;
    if (b < endB)
        return -1;
    return 0;
}

int collate(void *, int size1, const void *text1, int size2, const void *text2)
{
    return cp1252::compareNoCase(size1, text1, size2, text2);
}

} // namespace

int registerNoCaseCollation(sqlite3 *db)
{
    const int rc = sqlite3_create_collation_v2(db, kNoCaseCollation, SQLITE_UTF8, nullptr, &collate, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_create_collation_v2(db, kPreviousNoCaseCollation, SQLITE_UTF8, nullptr, &comparePrevious, nullptr);
}

} // namespace drv
