/*
 * Creates the process's one message service on first use, still unloaded.
 */
#include "common/TestThread.h"

fw::ErrorClass &suiteMessages()
{
    static fw::ErrorClass service;
    return service;
}
