#include "platform/drivers/Store.h"

#include <atomic>

namespace drv {

namespace {

std::atomic<Store *> g_chosen{nullptr};

} // namespace

Store &currentStore()
{
    Store *chosen = g_chosen.load();
    return chosen ? *chosen : sqliteStore();
}

void chooseStore(Store &store)
{
    g_chosen.store(&store);
}

} // namespace drv
