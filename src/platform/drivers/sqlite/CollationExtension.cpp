// The collations of the table files as a SQLite loadable extension, so that
// the sqlite3 tool, Python and other programs can count, check and write a
// table file: `.load traspaso_collation` or load_extension() registers
// W1252_ES_NOCASE and the byte order before it on that connection, with the
// very code the program's own connections use.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "platform/drivers/sqlite/W1252Collation.h"

// SQLite finds the entry point from the file's name: traspaso_collation.so
// gives sqlite3_traspasocollation_init.
extern "C" __attribute__((visibility("default"))) int sqlite3_traspasocollation_init(sqlite3 *db, char **error,
                                                                                     const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    const int rc = drv::registerNoCaseCollation(db);
    if (rc != SQLITE_OK && error)
        *error = sqlite3_mprintf("traspaso_collation: the collations cannot be registered (%s)", sqlite3_errstr(rc));
    return rc;
}
