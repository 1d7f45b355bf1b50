#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/Store.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace drv {

namespace {

// Sessions live on the thread that made them; the logical threads of the
// program are all on the GUI thread, so this is every session of the program.
// Freed by the last session that leaves it, not by the thread's end: a session
// that outlives the thread's own objects (one held by a static) must still
// find the list when it goes; a worker's thread ends with its list gone.
std::vector<KeyedSession *> *&sessionList()
{
    thread_local std::vector<KeyedSession *> *list = nullptr;
    return list;
}

void join(KeyedSession *session)
{
    std::vector<KeyedSession *> *&list = sessionList();
    if (!list)
        list = new std::vector<KeyedSession *>;
    list->push_back(session);
}

void leave(KeyedSession *session)
{
    std::vector<KeyedSession *> *&list = sessionList();
    if (!list)
        return;
    list->erase(std::remove(list->begin(), list->end(), session), list->end());
    if (list->empty()) {
        delete list;
        list = nullptr;
    }
}
thread_local QPointer<QAbstractEventDispatcher> t_hookedDispatcher;

} // namespace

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

KeyedSession::KeyedSession() : d(currentStore().newSession())
{
    join(this);
    closeReadsWhenIdle();
}

KeyedSession::~KeyedSession()
{
    leave(this);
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
    if (const std::vector<KeyedSession *> *list = sessionList()) {
        for (KeyedSession *session : *list)
            session->d->closeReads();
    }
}

} // namespace drv
