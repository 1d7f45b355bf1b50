#pragma once

#include <QString>
#include <QStringList>

// Which store a suite runs on. CTest runs every store-dependent suite twice:
// as it is, on the SQLite files, and with TRASPASO_TEST_SERVER set to the
// connection string of the run's throw-away cluster, on the server. There
// every ScratchDir also makes a schema of its own for its case and chooses
// it (and drops it at the end), and Db and rawQuery read that schema, so a
// case reads the same on both stores: the schema also has SQLite's hex(),
// typeof(), ifnull() and group_concat() for the cases' own SQL. Programs a suite starts inherit the
// choice (useTestStore()).
namespace teststore {

// Whether this run is the server's.
bool onServer();
// The run's connection string, and the schema the current case works in.
QString server();
QString schema();
// Why the server cannot be used: empty when it can (or the run is the files').
QString unavailable();

// The store's name for the file of a table: "PEO.db", or "<schema>.peo".
QString fileName(const char *diskName);

// Whether the store holds the table of that disk name: its file, or its
// table in the case's schema.
bool tableExists(const char *diskName);
// The case's tables on the server, as their files would be named ("PEO.db").
QStringList serverTables();

// For a program that a suite starts: works on the store and schema of the
// suite's current case.
void useTestStore();

// Makes a new schema for a case and chooses it; drops it again.
void beginCase();
void endCase();

} // namespace teststore

// At the top of a case whose behaviour is the SQLite store's own (its
// files, journals, locks): the server's run skips it, saying why.
#define SQLITE_ONLY(why)                                                                                               \
    do {                                                                                                               \
        if (teststore::onServer())                                                                                     \
            QSKIP("the SQLite store's own behaviour: " why);                                                           \
    } while (false)

// In initTestCase of a suite that runs on both stores: the server's run is
// skipped, in one line, when no server can be reached.
#define SKIP_WITHOUT_SERVER()                                                                                          \
    do {                                                                                                               \
        if (const QString why_ = teststore::unavailable(); !why_.isEmpty())                                            \
            QSKIP(qPrintable(why_));                                                                                   \
    } while (false)
