#pragma once

#include "platform/drivers/postgres/PgClient.h"
#include "platform/drivers/postgres/PgServer.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace drv::pg {

// One connection of a session to the server: made on first use, made again
// on the next use after the server went away (never inside a transaction,
// which went with it), with the statements it has run prepared once.
class PgConnection {
public:
    explicit PgConnection(Server server);
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    const Server &server() const { return m_server; }
    // Throws Error when the server cannot be reached.
    PGconn *get();
    bool connected() const { return m_conn != nullptr; }
    // Incremented whenever a new connection replaces a lost one.
    unsigned generation() const { return m_generation; }

    // A statement without parameters (several, separated by ";").
    ResultPtr exec(const std::string &sql);
    // A statement with parameters, prepared on this connection the first time.
    ResultPtr run(const std::string &sql, const Params &params);

    // Transactions of ours: BEGIN ... COMMIT or ROLLBACK.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_transaction; }
    // How long a statement waits for a lock held elsewhere: for the
    // connection, and for the current transaction only.
    void setLockTimeout(int ms);
    void setTransactionLockTimeout(int ms);

    // Run once before the next statement of ours: a COPY in progress ends
    // there, since the connection takes no other statement during one.
    void setBeforeNextStatement(std::function<void()> before) { m_before = std::move(before); }

    // Hands a failure on after noting a lost connection.
    [[noreturn]] void fail(const PGresult *result);

private:
    ResultPtr checked(PGresult *raw);
    void runBefore();
    void applyLockTimeout();

    Server m_server;
    std::function<void()> m_before;
    ConnPtr m_conn;
    std::unordered_map<std::string, std::string> m_prepared; // SQL -> statement name
    unsigned m_generation = 0;
    bool m_transaction = false;
    bool m_transactionLost = false;
    int m_lockTimeoutMs = 5000;
    int m_appliedLockTimeoutMs = -1;
};

} // namespace drv::pg
