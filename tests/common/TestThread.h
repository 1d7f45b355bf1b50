#pragma once

#include "platform/framework/messages/ErrorClass.h"
#include "platform/framework/messages/ErrorStatusClass.h"
#include "platform/runtime/LogicalThread.h"

// The message service of a suite that runs the framework without the
// program's dictionary: one per process, loaded by the suite (Init) with the
// entries it raises.
fw::ErrorClass &suiteMessages();

// A logical thread of such a suite, with its own details for the messages.
struct TestThread : rt::LogicalThread {
    TestThread() : LogicalThread(0) { }
    fw::ErrorStatusClass status{*this};
    // The thread's handle on suiteMessages().
    fw::Errors errors() { return fw::Errors(suiteMessages(), status); }
};
