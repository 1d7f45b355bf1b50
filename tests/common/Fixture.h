#pragma once

// What the suites share. ScratchDir makes a temporary directory the current
// one, so the table files a test makes land there and go with it. BoxScript
// stands in for the user at the message box: it records what each box showed
// and answers with the buttons the test queued; FileChooserScript does the
// same at the file-open dialog. Db is a plain connection to a table file, as
// the sqlite3 tool would have, and RawQuery one statement run through it, to
// read back what landed on disk; Holder is a second program holding a lock on
// a file. OnScreen.h finds a window and its controls by their object names
// and types into an entry as the user does. Those lean on the
// platform alone (library tests_common), so the platform's own suites use
// them too, with TestThread.h: a logical thread with its own message details
// and the message service of a suite that loads its own entries. The rest of
// this header is for the suites above the platform (library tests_fixture):
// InitServices gives the process its message service and turns a halt into a
// thrown Halted, newFirstThread starts the program's own first thread for a
// suite that runs the frame, NewThread builds a logical thread with its table
// managers, as a thread start does, and the functions of
// TableRows.h write people and field-map rows into the table files before a
// test opens a window on them. To wait for something the event loop brings
// about, a suite uses QTest::qWaitFor or QTRY_VERIFY.

#include "common/BoxScript.h"
#include "common/Db.h"
#include "common/FileChooserScript.h"
#include "common/Holder.h"
#include "common/OnScreen.h"
#include "common/ScratchDir.h"
#include "common/TableRows.h"
#include "common/TestStore.h"
#include "common/TestThread.h"

#include "core/Thread.h"

#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>

namespace fw {
class FileManager;
class RelationManager;
} // namespace fw

// Thrown in place of ending the process, so a test sees a fatal end.
struct Halted {
    int exitCode;
    QString message;
};

// The message service with its table, and halts that throw Halted.
void initServices();

// A logical thread with its managers built, as the program body or a thread start builds them.
std::unique_ptr<Thread> newThread();

// In place of initServices, for a suite or a helper that runs the program
// body itself: the program's first thread as the body starts it, the message
// service on its details and its managers built. A halt is left as it is.
std::unique_ptr<Thread> newFirstThread();

// A table's file and relation managers on a thread. A case row that works on
// one of several tables carries the way to its managers as a ManagersOn.
struct Managers {
    fw::FileManager &file;
    fw::RelationManager &relate;
};
using ManagersOn = std::function<Managers(Thread &)>;
Q_DECLARE_METATYPE(ManagersOn)
