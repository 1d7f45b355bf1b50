#pragma once

#include "platform/drivers/DriverTypes.h"

#include <cstdint>
#include <memory>

namespace drv {

// Tells, cheaply, whether a table file has been written since the last
// look: by another thread of this program or by another program. It keeps a
// read-only connection of its own to the file and asks SQLite whether the
// file changed (PRAGMA data_version); nothing is read and nothing stays
// locked between looks.
//
// Its own connection sees every commit, this thread's too: after writing, the
// writer calls Forget() so that its own write is not taken for another's.
class TableChanges {
public:
    explicit TableChanges(const TableDef &def);
    ~TableChanges();
    TableChanges(const TableChanges &) = delete;
    TableChanges &operator=(const TableChanges &) = delete;

    // True when the file was committed to since the previous look (or since
    // Forget()). A file that cannot be reached (missing, locked) reads as
    // unchanged until it can be.
    bool Changed();
    // Takes the file as it is now as seen; false when it cannot be reached.
    bool Forget();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace drv
