#include "platform/drivers/Store.h"

namespace drv {

Store &currentStore()
{
    // The SQLite files: the program has no other store to be told of yet.
    return sqliteStore();
}

} // namespace drv
