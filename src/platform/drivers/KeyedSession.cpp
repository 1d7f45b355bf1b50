/*
 * Ties a thread's sessions to the event loop: constructing one registers it and hooks the thread's
 * dispatcher, whose signal before it blocks closes the open reads of the registered sessions.
 * Transactions are passed on to the store's session, with the file handles unwrapped first.
 */
#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/Store.h"
#include "platform/drivers/ThreadSessions.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>

namespace drv {

namespace {

using Sessions = ThreadSessions<KeyedSession>;

// A QPointer turns null when its dispatcher is destroyed, so a later dispatcher is hooked even if
// it gets the same address.
thread_local QPointer<QAbstractEventDispatcher> t_hookedDispatcher;

} // namespace

// Runs for each new session but connects once per dispatcher. With no application or dispatcher
// yet it does nothing, and a later call can still make the connection.
void closeReadsWhenIdle()
{
    if (!QCoreApplication::instance())
        return;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || t_hookedDispatcher == dispatcher)
        return;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, &KeyedSession::closeAllReads);
    t_hookedDispatcher = dispatcher;
}

// The store is picked here, so chooseStore() affects only sessions made after it. The session
// joins the list once d exists, since closeAllReads() uses d unchecked.
KeyedSession::KeyedSession() : d(currentStore().newSession())
{
    Sessions::join(this);
    closeReadsWhenIdle();
}

KeyedSession::~KeyedSession()
{
    // Leaving comes before d is reset, so that closeAllReads() does not find a session without its
    // store part.
    Sessions::leave(this);
    // The store's session closes the files that are still open, and rolls
    // back a transaction that was not committed.
    d.reset();
}

void KeyedSession::setTimeouts(int accessCheckMs, int busyMs)
{
    d->setTimeouts(accessCheckMs, busyMs);
}

Result KeyedSession::begin(const std::vector<KeyedFile *> &files, int timeoutMs)
{
    std::vector<StoreFile *> handles;
    handles.reserve(files.size());
    for (KeyedFile *file : files)
        handles.push_back(file ? file->d.get() : nullptr);
    return d->begin(handles, timeoutMs);
}

Result KeyedSession::commit()
{
    return d->commit();
}

Result KeyedSession::rollback()
{
    return d->rollback();
}

bool KeyedSession::inTransaction() const
{
    return d->inTransaction();
}

void KeyedSession::closeAllReads()
{
    for (KeyedSession *session : Sessions::all())
        session->d->closeReads();
}

} // namespace drv
