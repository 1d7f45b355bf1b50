#pragma once

#include "platform/drivers/KeyedFile.h"

#include <vector>

namespace fw {

// One transaction of a session, held for the length of a scope: what was
// not committed is rolled back when the scope is left, by a return, a
// failure or a thrown fatal end alike. A guard that never began does
// nothing, so a caller that joins a transaction already under way can hold
// one too. Never throws.
class Transaction {
public:
    explicit Transaction(drv::KeyedSession &session) : m_session(session) { }
    ~Transaction() { rollback(); }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Starts the transaction over the files, waiting at most timeoutMs for other writers.
    drv::Result begin(const std::vector<drv::KeyedFile *> &files, int timeoutMs);
    // Ends it, whether the commit succeeds or not: a failed commit leaves nothing behind.
    drv::Result commit();
    // Undoes it now, where what follows must see the tables as they were.
    void rollback();
    bool active() const { return m_active; }

private:
    drv::KeyedSession &m_session;
    bool m_active = false;
};

} // namespace fw
