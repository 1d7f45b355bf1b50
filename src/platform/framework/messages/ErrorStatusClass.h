#pragma once

#include "platform/framework/messages/Severity.h"

#include <QString>

namespace rt {
class LogicalThread;
}

namespace fw {

// One row of the message table.
struct ErrorEntry {
    MessageId id = 0;
    Level severity = Benign;
    QString title;
    QString text;
};

// The error details of one logical thread: the values that fill the
// placeholders, each kept until it is set again on the same thread.
class ErrorStatusClass {
public:
    explicit ErrorStatusClass(rt::LogicalThread &thread) : m_thread(thread) { }

    rt::LogicalThread &thread() const { return m_thread; }

    QString fieldName;
    QString fileName;
    QString keyName;
    QString messageText;
    int errorCode = 0;
    QString errorText;
    QString fileErrorCode;
    QString fileError;

    ErrorEntry current; // the entry raised last on this thread
    bool hasCurrent = false;
    MessageId previousId = 0; // the entry that was current before it
    bool hasPrevious = false;

private:
    rt::LogicalThread &m_thread;
};

} // namespace fw
