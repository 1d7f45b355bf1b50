#include "common/Fixture.h"

#include "common/TestStore.h"
#include "core/DefaultErrors.h"
#include "core/Globals.h"
#include "platform/runtime/Halt.h"

#include <QStandardPaths>

namespace {

// The message service with its table, its first details those of the thread given.
void startMessages(Thread &first)
{
    QStandardPaths::setTestModeEnabled(true);
    GlobalErrors.Init(first.GlobalErrorStatus, traspaso::DefaultErrors());
}

} // namespace

void initServices()
{
    QStandardPaths::setTestModeEnabled(true);
    teststore::useTestStore();
    static std::unique_ptr<Thread> owner;
    if (!GlobalErrors.isInitialised()) {
        // The message service needs a status of the first thread; the tests' threads bring their own.
        owner = std::make_unique<Thread>(0);
        startMessages(*owner);
    }
    rt::setHaltHandler([](int code, const QString &message) { throw Halted{code, message}; });
}

std::unique_ptr<Thread> newFirstThread()
{
    teststore::useTestStore();
    auto first = std::make_unique<Thread>(0);
    startMessages(*first);
    DctInit(*first);
    return first;
}

std::unique_ptr<Thread> newThread()
{
    auto t = std::make_unique<Thread>(0);
    if (!t->managers)
        DctInit(*t);
    return t;
}
