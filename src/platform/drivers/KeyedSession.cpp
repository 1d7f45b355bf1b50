#include "platform/drivers/sqlite/KeyedErrors.h"
#include "platform/drivers/sqlite/KeyedImpl.h"
#include "platform/drivers/sqlite/KeyedSchema.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace drv {

namespace {

// Sessions live on the thread that made them; the logical threads of the
// program are all on the GUI thread, so this is every session of the program.
// Never freed: a session that outlives the thread's own objects (one held by
// a static) must still find the list when it goes.
std::vector<KeyedSession *> &sessions()
{
    thread_local auto *list = new std::vector<KeyedSession *>;
    return *list;
}
thread_local QPointer<QAbstractEventDispatcher> t_hookedDispatcher;

} // namespace

void CloseReadsWhenIdle()
{
    if (!QCoreApplication::instance())
        return;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || t_hookedDispatcher == dispatcher)
        return;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, &KeyedSession::CloseAllReads);
    t_hookedDispatcher = dispatcher;
}

void CloseReadsOfFile(const std::string &diskName)
{
    for (KeyedSession *session : sessions()) {
        for (auto &entry : session->d->connections) {
            if (entry.second->hasFile(diskName))
                entry.second->closeReads();
        }
    }
}

std::string KeyedSession::Impl::ConnectionKey(const TableDef &def)
{
    if (def.group && *def.group)
        return std::string("g:") + def.group;
    return std::string("f:") + def.diskName;
}

std::shared_ptr<KeyedConnection> KeyedSession::Impl::connectionFor(const TableDef &def, int waitMs,
                                                                   KeyedConnection::Reach reach)
{
    const std::string key = ConnectionKey(def);
    auto it = connections.find(key);
    if (it != connections.end())
        return it->second;
    auto connection = std::make_shared<KeyedConnection>(def, waitMs, reach);
    connections.emplace(key, connection);
    return connection;
}

void KeyedSession::Impl::dropIfIdle(const std::shared_ptr<KeyedConnection> &connection)
{
    if (!connection || !connection->idle() || connection == transaction)
        return;
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        if (it->second == connection) {
            connections.erase(it);
            return;
        }
    }
}

void KeyedSession::Impl::closeReads()
{
    for (auto &entry : connections)
        entry.second->closeReads();
}

KeyedSession::KeyedSession() : d(std::make_unique<Impl>())
{
    sessions().push_back(this);
    CloseReadsWhenIdle();
}

KeyedSession::~KeyedSession()
{
    if (d->transaction)
        rollback();
    const std::vector<KeyedFile *> files = d->files;
    for (KeyedFile *file : files) {
        file->close();
        file->d->session = nullptr;
    }
    sessions().erase(std::remove(sessions().begin(), sessions().end(), this), sessions().end());
}

void KeyedSession::setTimeouts(int accessCheckMs, int busyMs)
{
    d->accessCheckMs = accessCheckMs;
    d->busyMs = busyMs;
    for (auto &entry : d->connections)
        entry.second->setBusyTimeout(busyMs);
}

Result KeyedSession::begin(const std::vector<KeyedFile *> &files, int timeoutMs)
{
    if (d->transaction)
        return Fail(TransactionFailed, "a transaction is already active in this session");
    if (files.empty())
        return Fail(TransactionFailed, "a transaction needs at least one file");
    std::shared_ptr<KeyedConnection> connection;
    for (KeyedFile *file : files) {
        if (!file || !file->isOpen() || file->d->session != d.get())
            return Fail(FileNotOpen, "a file of the transaction is not open in this session");
        if (connection && file->d->connection != connection)
            return Fail(TransactionFailed, "the files of a transaction must belong to one group");
        connection = file->d->connection;
        if (file->isReadOnly())
            return Fail(AccessDenied, "a file of the transaction is open read-only");
    }
    sqlite3 *db = connection->db();
    // SQLite commits several files atomically only with rollback journals.
    if (connection->schemaCount() > 1) {
        for (const std::string &schema : connection->schemaNames()) {
            try {
                if (schema::IsWal(db, schema))
                    return Fail(TransactionFailed,
                                "file " + schema
                                    + " is in WAL mode: a transaction over several "
                                      "files is atomic only with rollback journals");
            } catch (const sql::Error &error) {
                return FromSqlite(error, TransactionFailed);
            }
        }
    }
    connection->closeReads();
    connection->setBusyTimeout(timeoutMs);
    try {
        sql::Exec(db, "BEGIN IMMEDIATE");
    } catch (const sql::Error &error) {
        connection->setBusyTimeout(d->busyMs);
        Result result = FromSqlite(error, TransactionFailed);
        result.code = TransactionFailed;
        result.text = CodeText(TransactionFailed);
        return result;
    }
    connection->setBusyTimeout(d->busyMs);
    d->transaction = connection;
    return {};
}

Result KeyedSession::commit()
{
    if (!d->transaction)
        return Fail(DriverError, "no transaction is active");
    std::shared_ptr<KeyedConnection> connection = std::move(d->transaction);
    d->transaction.reset();
    // A read of this thread on a rollback-journal file would keep the
    // commit waiting for itself.
    CloseAllReads();
    Result result;
    try {
        sql::Exec(connection->db(), "COMMIT");
    } catch (const sql::Error &error) {
        result = FromSqlite(error);
        if (connection->inTransaction())
            sqlite3_exec(connection->db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    d->dropIfIdle(connection);
    return result;
}

Result KeyedSession::rollback()
{
    if (!d->transaction)
        return Fail(DriverError, "no transaction is active");
    std::shared_ptr<KeyedConnection> connection = std::move(d->transaction);
    d->transaction.reset();
    connection->closeReads();
    Result result;
    if (connection->inTransaction()) {
        try {
            sql::Exec(connection->db(), "ROLLBACK");
        } catch (const sql::Error &error) {
            result = FromSqlite(error);
        }
    }
    d->dropIfIdle(connection);
    return result;
}

bool KeyedSession::inTransaction() const
{
    return d->transaction != nullptr;
}

void KeyedSession::CloseAllReads()
{
    for (KeyedSession *session : sessions())
        session->d->closeReads();
}

} // namespace drv
