/*
 * Forwards each look to the watcher that the current store makes when a TableChanges is
 * constructed.
 */
#include "platform/drivers/TableChanges.h"

#include "platform/drivers/Store.h"

namespace drv {

TableChanges::TableChanges(const TableDef &def) : d(currentStore().newChanges(def)) { }

TableChanges::~TableChanges() = default;

bool TableChanges::changed()
{
    return d->changed();
}

bool TableChanges::forget()
{
    return d->forget();
}

} // namespace drv
