#pragma once

#include "platform/drivers/DriverTypes.h"

#include <cstdint>
#include <memory>

namespace drv {

class StoreChanges;

// Tells, cheaply, whether a table file has been written since the last
// look: by another thread of this program or by another program. Nothing is
// read and nothing stays locked between looks. (The SQLite store asks a
// read-only connection of its own whether the file changed, PRAGMA
// data_version.)
//
// It sees every commit, this thread's too: after writing, the writer calls
// forget() so that its own write is not taken for another's.
class TableChanges {
public:
    explicit TableChanges(const TableDef &def);
    ~TableChanges();
    TableChanges(const TableChanges &) = delete;
    TableChanges &operator=(const TableChanges &) = delete;

    // True when the file was committed to since the previous look (or since
    // forget()). A file that cannot be reached (missing, locked) reads as
    // unchanged until it can be.
    bool changed();
    // Takes the file as it is now as seen; false when it cannot be reached.
    bool forget();

private:
    std::unique_ptr<StoreChanges> d;
};

} // namespace drv
